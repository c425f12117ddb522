/*
 * Keeps a Qt table model in step with a TGridPage. The page's Changed callback and setTable both
 * end in sync(), which compares freshly read columns and rows with the copies the views were last
 * told about (m_columns, m_rows, m_current). It then emits the narrowest notifications that
 * describe the difference: a different field set resets the model; otherwise header changes, rows
 * that shifted, rows whose content changed and a moved record mark are each announced on their
 * own. data() and headerData() answer only from those copies, deriving colours, fonts and combined
 * first-column images from each row's marks.
 */
#include "recordsets/filter_grid_model.h"

#include "platform/engine/field.h"
#include "recordsets/filter_table.h"

#include <QFont>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>
#include <map>
#include <set>

namespace {

const QString PlainTextMime = QStringLiteral("text/plain");
const QString HtmlMime = QStringLiteral("text/html");

// Identity is decided by TGridPage::sameRecord in shiftRows; this decides whether a row that is
// still the same record must be repainted, so every shown part has to match.
bool sameContent(const TGridPage::Row &a, const TGridPage::Row &b)
{
    return a.texts == b.texts && a.id == b.id && a.marks == b.marks && a.position == b.position
        && a.bookmark == b.bookmark;
}

// A cell's text on one line of tab-separated text.
QString flatCell(QString text)
{
    // A tab or line break inside a cell would split it into extra columns or rows of the
    // tab-separated text, so each becomes a space.
    for (QChar &c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

} // namespace

TFilterGridModel::TFilterGridModel(QObject *parent) : QAbstractTableModel(parent)
{
    // The page calls this after it reads itself again, for example when the table changes; the
    // model catches up first so that tableChanged handlers already see the new rows.
    m_page.Changed = [this] {
        sync();
        emit tableChanged();
    };
}

TFilterGridModel::~TFilterGridModel()
{
    // The page is a member and outlives this body, so the callback is cleared to keep it from
    // calling sync() on a model whose members are being destroyed.
    m_page.Changed = nullptr;
}

void TFilterGridModel::setTable(TFilterTable *table)
{
    // The guard runs sync() as the function returns, after the page has shown the new table's
    // first page, whether or not the page also fired Changed; a second sync() then finds nothing
    // to announce.
    const auto synced = qScopeGuard([this] { sync(); });
    m_page.setTable(table);
}

// ---------------------------------------------------------------- following the page

std::vector<TFilterGridModel::Column> TFilterGridModel::readColumns() const
{
    std::vector<Column> columns;
    const TFilterTable *table = m_page.table();
    for (int c = 0; c < m_page.columnCount(); ++c) {
        const Engine::Field *field = m_page.columnField(c);
        Column column;
        column.fieldName = field->fieldName();
        column.label = field->displayLabel();
        column.alignment = field->alignment() & Qt::AlignHorizontal_Mask;
        if (table) {
            // The loop stops at the first name that matches case-insensitively, so a field listed
            // twice takes its earlier place; with Sorts "Name", "Date" the Date column gets 2.
            // Without a table the place stays 0 and filtered stays false.
            for (int s = 0; s < table->Sorts.size() && column.sortPlace == 0; ++s) {
                if (table->Sorts.at(s).compare(column.fieldName, Qt::CaseInsensitive) == 0)
                    column.sortPlace = s + 1;
            }
            column.filtered = table->HasFieldCondition(column.fieldName);
        }
        columns.push_back(column);
    }
    return columns;
}

void TFilterGridModel::sync()
{
    // The flag stays true through every notification below, including the early return, and gets
    // its old value back on each way out.
    const QScopedValueRollback syncing(m_syncing, true);
    std::vector<Column> columns = readColumns();
    // Only the field names, in order, are compared, and the four-iterator std::equal is false when
    // the counts differ. When the fields change, the old row and column indexes mean nothing, so
    // the model is reset.
    const bool sameFields = std::equal(columns.begin(), columns.end(), m_columns.begin(), m_columns.end(),
                                       [](const Column &a, const Column &b) { return a.fieldName == b.fieldName; });
    if (!sameFields) {
        beginResetModel();
        m_columns = std::move(columns);
        m_rows = m_page.rows();
        m_current = m_page.currentRow();
        endResetModel();
        return;
    }
    // The fields are the same but a label, alignment, sort place or filter mark differs, so only
    // the horizontal header is repainted.
    if (columns != m_columns) {
        m_columns = std::move(columns);
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
    }
    const std::vector<TGridPage::Row> &fresh = m_page.rows();
    // After shiftRows succeeds, m_rows holds the same records at the same positions as fresh,
    // which lets announceChangedRows compare them index by index. With no overlap the model is
    // reset.
    if (shiftRows(fresh))
        announceChangedRows(fresh);
    else
        resetRows();
    // The record mark moves with the current row.
    const int current = m_page.currentRow();
    // The record mark lives only in the vertical header, so a move repaints the row headers and no
    // cells.
    if (current != m_current) {
        m_current = current;
        if (!m_rows.empty())
            emit headerDataChanged(Qt::Vertical, 0, int(m_rows.size()) - 1);
    }
}

// Tells the views which rows left and which came, when the page shows some of
// the records it showed before in the same order (it scrolled or grew);
// false when it shows other records altogether.
bool TFilterGridModel::shiftRows(const std::vector<TGridPage::Row> &fresh)
{
    const int n = int(m_rows.size());
    const int m = int(fresh.size());
    if (n == 0 && m == 0)
        return true;
    if (n == 0) {
        beginInsertRows(QModelIndex(), 0, m - 1);
        m_rows = fresh;
        endInsertRows();
        return true;
    }
    if (m == 0) {
        beginRemoveRows(QModelIndex(), 0, n - 1);
        m_rows.clear();
        endRemoveRows();
        return true;
    }
    // Both bounds are inclusive: fresh[from..to] becomes rows at..at + to - from.
    const auto insert = [&](int at, int from, int to) { // fresh[from..to] at row `at`
        beginInsertRows(QModelIndex(), at, at + to - from);
        m_rows.insert(m_rows.begin() + at, fresh.begin() + from, fresh.begin() + to + 1);
        endInsertRows();
    };
    const auto remove = [&](int from, int to) {
        beginRemoveRows(QModelIndex(), from, to);
        m_rows.erase(m_rows.begin() + from, m_rows.begin() + to + 1);
        endRemoveRows();
    };
    // Counts the consecutive rows that are the same record, starting at the two positions and
    // stopping at the end of either list.
    const auto runLength = [&](int oldFrom, int freshFrom) {
        int k = 0;
        while (oldFrom + k < n && freshFrom + k < m
               && TGridPage::sameRecord(m_rows.at(size_t(oldFrom + k)), fresh.at(size_t(freshFrom + k))))
            ++k;
        return k;
    };
    // The page moved down (or stayed): its first record was on the old page.
    for (int i = 0; i < n; ++i) {
        if (!TGridPage::sameRecord(m_rows.at(size_t(i)), fresh.front()))
            continue;
        const int k = runLength(i, 0);
        // The tail is removed before the head so that the indexes of the matched run are still
        // valid; removing the head afterwards moves the run to row 0.
        if (i + k < n)
            remove(i + k, n - 1);
        if (i > 0)
            remove(0, i - 1);
        if (k < m)
            insert(k, k, m - 1);
        return true;
    }
    // The page moved up: the old first record is further down the new page.
    for (int j = 1; j < m; ++j) {
        if (!TGridPage::sameRecord(m_rows.front(), fresh.at(size_t(j))))
            continue;
        const int k = runLength(0, j);
        if (k < n)
            remove(k, n - 1);
        // j is at least 1 here, so there is always at least one row to insert above the run.
        insert(0, 0, j - 1);
        if (j + k < m)
            insert(j + k, j + k, m - 1);
        return true;
    }
    // Neither end of the old page appears on the new one: the caller resets the model.
    return false;
}

void TFilterGridModel::announceChangedRows(const std::vector<TGridPage::Row> &fresh)
{
    int first = -1;
    int last = -1;
    // One dataChanged covers the first through the last changed row, unchanged rows between them
    // included.
    for (size_t i = 0; i < fresh.size(); ++i) {
        if (sameContent(m_rows.at(i), fresh.at(i)))
            continue;
        m_rows[i] = fresh.at(i);
        if (first < 0)
            first = int(i);
        last = int(i);
    }
    if (first >= 0 && !m_columns.empty())
        emit dataChanged(index(first, 0), index(last, int(m_columns.size()) - 1));
}

void TFilterGridModel::resetRows()
{
    beginResetModel();
    m_rows = m_page.rows();
    m_current = m_page.currentRow();
    endResetModel();
}

// ---------------------------------------------------------------- looks

void TFilterGridModel::setAttentionColor(const QColor &color)
{
    if (color == m_attentionColor)
        return;
    m_attentionColor = color;
    if (!m_rows.empty() && !m_columns.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void TFilterGridModel::setImages(TGridImage list, const QList<QPixmap> &images)
{
    m_images[int(list)] = images;
    // Cache keys name list and index pairs, and their pixmaps may now differ, so every combined
    // image is dropped.
    m_imageCache.clear();
    // The record mark is drawn only in the vertical header; the other lists decorate column 0.
    if (list == TGridImage::RecordMark) {
        if (!m_rows.empty())
            emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    } else if (!m_rows.empty() && !m_columns.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
    }
}

TGridRowLook TFilterGridModel::lookOf(const TGridPage::Row &row) const
{
    // Colours do not depend on the current row: the view draws the selection over them.
    TGridLookInputs inputs;
    inputs.attentionColor = m_attentionColor;
    inputs.checkImageCount = int(m_images[int(TGridImage::Check)].size());
    // Check images count as available only when the Check list is not empty.
    inputs.checkImages = inputs.checkImageCount > 0;
    return gridRowLook(row.marks, false, inputs);
}

// The first column's images side by side, made once for each combination.
QPixmap TFilterGridModel::firstColumnImage(const TGridRowLook &look) const
{
    QList<QPixmap> parts;
    QString key;
    // Indexes that are missing from a list yield null pixmaps and are skipped. The key names each
    // image that is kept, such as "0.2;3.0;", so the same combination is reused.
    for (const TGridImageRef &ref : look.firstColumnImages) {
        const QPixmap image = m_images[int(ref.list)].value(ref.index);
        if (image.isNull())
            continue;
        parts << image;
        key += QStringLiteral("%1.%2;").arg(int(ref.list)).arg(ref.index);
    }
    // With no image or one image there is nothing to put together: a null pixmap or the image
    // itself is returned, and neither is cached.
    if (parts.size() <= 1)
        return parts.value(0);
    if (const auto made = m_imageCache.constFind(key); made != m_imageCache.constEnd())
        return *made;
    // Each part adds its width plus a one-pixel gap, and the last gap is dropped: widths 16 and 12
    // give a canvas 29 wide, with the second image at x = 17.
    int width = 0;
    int height = 0;
    for (const QPixmap &part : parts) {
        width += part.width() + 1;
        height = std::max(height, part.height());
    }
    QPixmap combined(width - 1, height);
    combined.fill(Qt::transparent);
    QPainter painter(&combined);
    int left = 0;
    for (const QPixmap &part : parts) {
        // Shorter images are centred vertically within the tallest one.
        painter.drawPixmap(left, (height - part.height()) / 2, part);
        left += part.width() + 1;
    }
    // Painting is ended before the pixmap is copied into the cache and returned.
    painter.end();
    m_imageCache.insert(key, combined);
    return combined;
}

// ---------------------------------------------------------------- QAbstractItemModel

int TFilterGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TFilterGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TFilterGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const TGridPage::Row &row = m_rows.at(size_t(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        // If a row holds fewer texts than there are columns, value() gives an empty cell.
        return row.texts.value(index.column());
    case Qt::TextAlignmentRole:
        // Cells keep the field's horizontal alignment, as masked in readColumns, and are always
        // centred vertically.
        return int(m_columns.at(size_t(index.column())).alignment | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        const QColor colour = lookOf(row).background;
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor colour = lookOf(row).text;
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::FontRole: {
        if (!lookOf(row).strikeOut)
            return QVariant();
        // Only the strike-out is set: the view's own font supplies the rest.
        QFont font;
        font.setStrikeOut(true);
        return font;
    }
    case Qt::DecorationRole: {
        if (index.column() != 0)
            return QVariant();
        const QPixmap image = firstColumnImage(lookOf(row));
        return image.isNull() ? QVariant() : QVariant(image);
    }
    case MarksRole:
        return QVariant::fromValue(row.marks);
    case RowIdRole:
        return row.id;
    default:
        return QVariant();
    }
}

QVariant TFilterGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount())
            return QVariant();
        const Column &column = m_columns.at(size_t(section));
        switch (role) {
        case Qt::DisplayRole: return column.label;
        // Header text is left-aligned whatever the field's own alignment.
        case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignVCenter);
        case FieldNameRole: return column.fieldName;
        case SortPlaceRole: return column.sortPlace;
        case FilteredRole: return column.filtered;
        default: return QVariant();
        }
    }
    if (section < 0 || section >= rowCount())
        return QVariant();
    switch (role) {
    case Qt::DecorationRole: {
        // Only the current row shows a mark, and only the first image of the RecordMark list;
        // m_current of -1 or an empty list shows none.
        const QPixmap mark = section == m_current ? m_images[int(TGridImage::RecordMark)].value(0) : QPixmap();
        return mark.isNull() ? QVariant() : QVariant(mark);
    }
    case CurrentRowRole:
        return section == m_current;
    default:
        return QVariant();
    }
}

Qt::ItemFlags TFilterGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QStringList TFilterGridModel::mimeTypes() const
{
    return {PlainTextMime, HtmlMime};
}

QMimeData *TFilterGridModel::mimeData(const QModelIndexList &indexes) const
{
    // The maps sort rows and columns in ascending order, whatever order the indexes come in. Every
    // line gets one cell for each selected column: selecting (0,1) and (2,3) gives the lines "x\t"
    // and "\ty".
    std::map<int, std::map<int, QString>> cells;
    std::set<int> columns;
    for (const QModelIndex &index : indexes) {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            continue;
        cells[index.row()][index.column()] = data(index).toString();
        columns.insert(index.column());
    }
    // When no index is valid, no mime object is made.
    if (cells.empty())
        return nullptr;
    QList<QStringList> rows;
    for (const auto &[row, texts] : cells) {
        QStringList line;
        for (int column : columns) {
            const auto text = texts.find(column);
            line << (text == texts.end() ? QString() : text->second);
        }
        rows << line;
    }
    // Under the QAbstractItemModel convention, the caller takes ownership of the returned object.
    auto *mime = new QMimeData;
    mime->setText(tabSeparated(rows));
    mime->setHtml(htmlTable(rows));
    return mime;
}

QString TFilterGridModel::tabSeparated(const QList<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &cell : row)
            cells << flatCell(cell);
        lines << cells.join(u'\t');
    }
    // Lines are joined with "\n" and have no trailing line break.
    return lines.join(u'\n');
}

QString TFilterGridModel::htmlTable(const QList<QStringList> &rows)
{
    QString html = QStringLiteral("<table>\n");
    for (const QStringList &row : rows) {
        html += QStringLiteral("<tr>");
        for (const QString &cell : row) {
            QString escaped = cell.toHtmlEscaped();
            // "\r\n" is replaced before a lone "\n", so a Windows line end becomes one <br> with
            // no stray "\r". Escaping happens first, so the <br> tags themselves are not escaped.
            escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
            escaped.replace(u'\n', QStringLiteral("<br>"));
            html += QStringLiteral("<td>") + escaped + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n");
    return html;
}
