/*
 * Builds and runs the modal dialog that edits one filter condition, leaving every judgement about
 * values to the TFilterDefEditor in m_editor. The constructor calls build() to create and wire the
 * widgets, then fill() with the editor's initial input. input() reads the controls back into a
 * TFilterDefInput, and okClicked() passes it to m_editor.accept. That call either refuses, giving
 * a message and the range edit to focus, or yields the result kept in m_result. A process-wide map
 * keyed by lower-cased field name keeps up to 20 simple-mode values per field, newest first, which
 * feed the value box.
 */
#include "recordsets/ui/filter_def_form.h"

#include "core/message_box.h"
#include "recordsets/filter_values.h"

#include <QAction>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The value list always shows at least this many rows; fill() also adds two blank rows after the
// given values.
constexpr int MinimumListRows = 8;

// Cells of the value list pick from the field's values or take typed text.
class LookupDelegate : public QStyledItemDelegate
{
public:
    LookupDelegate(QStringList values, QObject *parent) : QStyledItemDelegate(parent), m_values(std::move(values)) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->setEditable(true);
        // The blank first entry lets a cell be set back to empty from the list.
        box->addItem(QString());
        box->addItems(m_values);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The cast relies on createEditor having made a QComboBox; because the box is editable,
        // currentText also carries text that is not in the list.
        static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }

private:
    QStringList m_values;
};

QHash<QString, QStringList> &histories()
{
    // A function-local static is created on first use, lives as long as the process and is shared
    // by every form; it stays empty until OK is pressed in simple mode.
    static QHash<QString, QStringList> values;
    return values;
}

} // namespace

TFilterDefForm::TFilterDefForm(TFilterDefRequest request, QWidget *parent)
    : QDialog(parent)
    , m_editor(std::move(request))
{
    setObjectName(QStringLiteral("FilterDefForm"));
    setModal(true);
    setWindowTitle(m_editor.caption());
    // build() must run before fill(), because fill() writes into the widgets it creates.
    build();
    fill(m_editor.initialInput());
}

std::optional<TFilterDefResult> TFilterDefForm::edit(TFilterDefRequest request, QWidget *parent)
{
    TFilterDefForm form(std::move(request), parent);
    // Cancel, Escape and closing the window all give no result.
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    // okClicked() sets the result before accepting, so an accepted form always carries one here.
    return form.result();
}

QStringList TFilterDefForm::history(const QString &fieldName)
{
    // Field names that differ only in case share one history; a field with no history gives an
    // empty list.
    return histories().value(fieldName.toLower());
}

void TFilterDefForm::build()
{
    const TFilterDefRequest &request = m_editor.request();

    m_changePanel = new QWidget(this);
    m_conditionAndChanged = new QRadioButton(QStringLiteral("Match Condition and Changed "), m_changePanel);
    m_conditionOnly = new QRadioButton(QStringLiteral("Match Condition"), m_changePanel);
    m_changedOnly = new QRadioButton(QStringLiteral("Match Changed"), m_changePanel);
    auto *changeLayout = new QHBoxLayout(m_changePanel);
    changeLayout->setContentsMargins(0, 0, 0, 0);
    changeLayout->addWidget(m_conditionAndChanged);
    changeLayout->addWidget(m_conditionOnly);
    changeLayout->addWidget(m_changedOnly);
    // The change radios are built and read by input() even while the panel is hidden.
    m_changePanel->setVisible(request.changeMatching);

    // Simple mode.
    auto *simplePage = new QWidget(this);
    m_valueBox = new QComboBox(simplePage);
    m_valueBox->setObjectName(QStringLiteral("ValueBox"));
    m_valueBox->setEditable(true);
    m_valueBox->addItem(QString()); // a blank entry: filter for empty fields
    // History comes before lookup values, and exact, case-sensitive duplicates are skipped:
    // history ["b","a"] and lookup ["a","c"] give "", b, a, c. An empty lookup value matches the
    // blank entry and is also skipped.
    for (const QString &value : history(request.fieldName) + request.lookupValues) {
        if (m_valueBox->findText(value, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            m_valueBox->addItem(value);
    }
    auto *valueLabel = new QLabel(QStringLiteral("Filter Value:"), simplePage);
    valueLabel->setBuddy(m_valueBox);
    auto *simpleLayout = new QVBoxLayout(simplePage);
    simpleLayout->addWidget(valueLabel);
    simpleLayout->addWidget(m_valueBox);
    simpleLayout->addStretch();

    // Advanced mode.
    auto *advancedPage = new QWidget(this);
    m_useList = new QRadioButton(QStringLiteral(" Use &List:"), advancedPage);
    // The row count set here is replaced by fill().
    m_valueList = new QTableWidget(MinimumListRows, 1, advancedPage);
    m_valueList->setObjectName(QStringLiteral("ValueList"));
    m_valueList->horizontalHeader()->setVisible(false);
    m_valueList->horizontalHeader()->setStretchLastSection(true);
    m_valueList->verticalHeader()->setVisible(false);
    m_valueList->setItemDelegate(new LookupDelegate(request.lookupValues, m_valueList));
    m_useRange = new QRadioButton(QStringLiteral(" Use &Range:"), advancedPage);
    // The group makes the list and range choices mutually exclusive.
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(m_useList);
    kinds->addButton(m_useRange);
    m_start = new QLineEdit(advancedPage);
    m_start->setObjectName(QStringLiteral("StartValue"));
    m_end = new QLineEdit(advancedPage);
    m_end->setObjectName(QStringLiteral("EndValue"));
    m_startLabel = new QLabel(QStringLiteral("&Start Value:"), advancedPage);
    m_startLabel->setBuddy(m_start);
    m_endLabel = new QLabel(QStringLiteral("&End Value:"), advancedPage);
    m_endLabel->setBuddy(m_end);
    m_excludeStart = new QCheckBox(QStringLiteral("Exclude"), advancedPage);
    m_excludeStart->setObjectName(QStringLiteral("ExcludeStart"));
    m_excludeEnd = new QCheckBox(QStringLiteral("Exclude"), advancedPage);
    m_excludeEnd->setObjectName(QStringLiteral("ExcludeEnd"));
    m_matchCase = new QCheckBox(QStringLiteral(" Match &Case"), advancedPage);
    m_matchWhole = new QCheckBox(QStringLiteral(" Match Co&mplete String"), advancedPage);
    m_matchNot = new QCheckBox(QStringLiteral(" Match &Not Equal To"), advancedPage);
    // Only date fields get calendar buttons. The event filter is installed only here, so
    // eventFilter() never reaches the null calendar actions of other fields.
    if (m_editor.isDateField()) {
        const QIcon icon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
        m_startCalendar = m_start->addAction(icon, QLineEdit::TrailingPosition);
        m_endCalendar = m_end->addAction(icon, QLineEdit::TrailingPosition);
        // Both buttons start hidden; the event filter shows the one in the focused edit.
        m_startCalendar->setVisible(false);
        m_endCalendar->setVisible(false);
        connect(m_startCalendar, &QAction::triggered, this, [this] { pickDate(m_start); });
        connect(m_endCalendar, &QAction::triggered, this, [this] { pickDate(m_end); });
        m_start->installEventFilter(this);
        m_end->installEventFilter(this);
    }
    auto *range = new QGridLayout;
    range->addWidget(m_startLabel, 0, 0);
    range->addWidget(m_start, 0, 1);
    range->addWidget(m_excludeStart, 0, 2);
    range->addWidget(m_endLabel, 1, 0);
    range->addWidget(m_end, 1, 1);
    range->addWidget(m_excludeEnd, 1, 2);
    auto *advancedLayout = new QVBoxLayout(advancedPage);
    advancedLayout->addWidget(m_useList);
    advancedLayout->addWidget(m_valueList, 1);
    advancedLayout->addWidget(m_useRange);
    advancedLayout->addLayout(range);
    advancedLayout->addWidget(m_matchCase);
    advancedLayout->addWidget(m_matchWhole);
    advancedLayout->addWidget(m_matchNot);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(simplePage);
    m_pages->addWidget(advancedPage);

    // Where the condition goes.
    m_partner = new QComboBox(this);
    m_partner->setObjectName(QStringLiteral("AndOrList"));
    for (const TFilterDefEditor::Partner &partner : m_editor.partners())
        m_partner->addItem(partner.text, partner.index);
    m_and = new QRadioButton(QStringLiteral("AND"), this);
    m_or = new QRadioButton(QStringLiteral("OR"), this);
    auto *andOr = new QHBoxLayout;
    andOr->addWidget(m_partner, 1);
    andOr->addWidget(m_and);
    andOr->addWidget(m_or);

    m_mode = new QPushButton(this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_help = new QPushButton(QStringLiteral("Help"), this);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);
    buttons->addStretch();
    buttons->addWidget(m_mode);

    auto *body = new QVBoxLayout;
    body->addWidget(m_changePanel);
    body->addWidget(m_pages, 1);
    body->addLayout(andOr);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // The editor decides once whether these options apply; fill() then leaves disabled boxes
    // unchecked.
    m_matchWhole->setEnabled(m_editor.matchWholeEnabled());
    m_matchCase->setEnabled(m_editor.matchCaseEnabled());

    connect(m_mode, &QPushButton::clicked, this, [this] { setAdvanced(!m_advanced); });
    connect(m_ok, &QPushButton::clicked, this, &TFilterDefForm::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &TFilterDefForm::reject);
    connect(m_help, &QPushButton::clicked, this, [this] { emit helpRequested(helpContext()); });
    // The enabled states are worked out again whenever the partner, the "Match Changed" choice or
    // the list/range choice changes.
    connect(m_partner, &QComboBox::currentIndexChanged, this, &TFilterDefForm::updateEnabled);
    connect(m_changedOnly, &QRadioButton::toggled, this, &TFilterDefForm::updateEnabled);
    connect(m_useRange, &QRadioButton::toggled, this, &TFilterDefForm::updateEnabled);
}

void TFilterDefForm::fill(const TFilterDefInput &input)
{
    m_valueBox->setCurrentText(input.simpleValue);
    // For example, 3 list values give max(8, 5) = 8 rows, and 10 values give 12 rows, two of them
    // blank.
    const int rows = std::max<int>(MinimumListRows, int(input.listValues.size()) + 2);
    m_valueList->setRowCount(rows);
    for (int row = 0; row < rows; ++row)
        m_valueList->setItem(row, 0, new QTableWidgetItem(input.listValues.value(row)));
    (input.useRange ? m_useRange : m_useList)->setChecked(true);
    m_start->setText(input.rangeStart);
    m_end->setText(input.rangeEnd);
    m_excludeStart->setChecked(input.excludeStart);
    m_excludeEnd->setChecked(input.excludeEnd);
    // A match option is only checked if the editor left its box enabled.
    m_matchCase->setChecked(input.matchCase && m_matchCase->isEnabled());
    m_matchWhole->setChecked(input.matchWhole && m_matchWhole->isEnabled());
    m_matchNot->setChecked(input.matchNot);
    switch (input.changed) {
    case TFilteritem::MatchConditionAndChanged: m_conditionAndChanged->setChecked(true); break;
    case TFilteritem::MatchCondition: m_conditionOnly->setChecked(true); break;
    case TFilteritem::MatchChanged: m_changedOnly->setChecked(true); break;
    }
    // If the input's partner is not listed, findData gives -1 and the first entry is chosen.
    m_partner->setCurrentIndex(std::max(0, m_partner->findData(input.partner)));
    (input.useOr ? m_or : m_and)->setChecked(true);
    m_advanced = !input.advanced; // so that setAdvanced applies the mode
    setAdvanced(input.advanced);
    // Called last so the enabled states match the values just set, whatever the signals did
    // earlier in fill().
    updateEnabled();
}

void TFilterDefForm::setAdvanced(bool advanced)
{
    // Switching to the current mode does nothing, so the value copying below happens only on a
    // real switch.
    if (advanced == m_advanced)
        return;
    // The value moves along between the two modes.
    if (advanced && m_valueList->item(0, 0) && m_valueList->item(0, 0)->text().isEmpty() && !m_useRange->isChecked())
        m_valueList->item(0, 0)->setText(m_valueBox->currentText());
    // Going back to simple fills an empty box from the range start or the first list row,
    // depending on which choice is checked.
    if (!advanced && m_valueBox->currentText().isEmpty()) {
        const QString first = m_useRange->isChecked() ? m_start->text() : input().listValues.value(0);
        m_valueBox->setCurrentText(first);
    }
    m_advanced = advanced;
    // Page 0 is simple and page 1 advanced; the button names the mode it switches to.
    m_pages->setCurrentIndex(advanced ? 1 : 0);
    m_mode->setText(advanced ? QStringLiteral("<< Simple") : QStringLiteral("Advanced >>"));
}

TFilterDefInput TFilterDefForm::input() const
{
    TFilterDefInput input;
    input.advanced = m_advanced;
    input.simpleValue = m_valueBox->currentText();
    input.useRange = m_useRange->isChecked();
    for (int row = 0; row < m_valueList->rowCount(); ++row)
        input.listValues << (m_valueList->item(row, 0) ? m_valueList->item(row, 0)->text() : QString());
    input.rangeStart = m_start->text();
    input.rangeEnd = m_end->text();
    input.excludeStart = m_excludeStart->isChecked();
    input.excludeEnd = m_excludeEnd->isChecked();
    input.matchCase = m_matchCase->isChecked();
    input.matchWhole = m_matchWhole->isChecked();
    input.matchNot = m_matchNot->isChecked();
    // When neither of the other two is checked, including while the panel is hidden, this reads as
    // condition and changed.
    input.changed = m_changedOnly->isChecked()     ? TFilteritem::MatchChanged
                    : m_conditionOnly->isChecked() ? TFilteritem::MatchCondition
                                                   : TFilteritem::MatchConditionAndChanged;
    // Each entry's data is the partner index stored in build().
    input.partner = m_partner->currentData().toInt();
    input.useOr = m_or->isChecked();
    return input;
}

QAction *TFilterDefForm::calendarAction(QLineEdit *edit) const
{
    return edit == m_start ? m_startCalendar : edit == m_end ? m_endCalendar : nullptr;
}

void TFilterDefForm::updateEnabled()
{
    // The editor decides from the partner index whether AND and OR are enabled.
    const bool partnered = TFilterDefEditor::andOrEnabled(m_partner->currentData().toInt());
    m_and->setEnabled(partnered);
    m_or->setEnabled(partnered);
    // "Match Changed" ignores the values.
    m_pages->setEnabled(!(m_editor.request().changeMatching && m_changedOnly->isChecked()));
}

bool TFilterDefForm::eventFilter(QObject *watched, QEvent *event)
{
    // Focusing a range edit shows only that edit's calendar button; focus moving elsewhere leaves
    // the last one showing.
    if (event->type() == QEvent::FocusIn && (watched == m_start || watched == m_end)) {
        m_startCalendar->setVisible(watched == m_start);
        m_endCalendar->setVisible(watched == m_end);
    }
    // The event is always passed on, so the edits still get their focus.
    return QDialog::eventFilter(watched, event);
}

void TFilterDefForm::pickDate(QLineEdit *edit)
{
    // The calendar is a popup deleted on close, so each pick creates a new one.
    auto *calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    if (const std::optional<double> day = FilterValues::readDateTime(edit->text()))
        calendar->setSelectedDate(QDate(1899, 12, 30).addDays(qint64(std::floor(*day))));
    // A clicked day is written back as its whole day count from the same base date, and closing
    // the calendar also deletes it.
    connect(calendar, &QCalendarWidget::clicked, edit, [edit, calendar](QDate date) {
        edit->setText(FilterValues::dateValueText(double(QDate(1899, 12, 30).daysTo(date))));
        calendar->close();
    });
    // The calendar opens just below the edit's lower left corner.
    calendar->move(edit->mapToGlobal(QPoint(0, edit->height())));
    calendar->show();
}

void TFilterDefForm::okClicked()
{
    const auto outcome = m_editor.accept(input());
    if (const auto *refusal = std::get_if<TFilterDefRefusal>(&outcome)) {
        messageBox(QStringLiteral("Invalid Value"), refusal->message, MsgIconWarning);
        // A refusal that does not name the range start focuses the end edit; its text is selected
        // so it can be retyped.
        QLineEdit *edit = refusal->edit == TFilterDefRefusal::RangeStart ? m_start : m_end;
        edit->setFocus();
        edit->selectAll();
        return;
    }
    // The result is stored before accepting so edit() can return it.
    m_result = std::get<TFilterDefResult>(outcome);
    // Only a non-empty simple-mode value enters the history. It moves to the front without
    // duplicates and the list is cut to 20: ["a","b"] with "b" accepted gives ["b","a"].
    if (!m_advanced && !input().simpleValue.isEmpty()) {
        QStringList &values = histories()[m_editor.request().fieldName.toLower()];
        values.removeAll(input().simpleValue);
        values.prepend(input().simpleValue);
        while (values.size() > 20)
            values.removeLast();
    }
    accept();
}
