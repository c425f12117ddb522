#include "core/ini_memo.h"

#include "core/kest_error.h"
#include "core/memo_field.h"
#include "core/settings_file.h"
#include "core/settings_values.h"
#include "core/trace.h"

#include <QHash>

#include <cmath>
#include <optional>

namespace {

// ---- Reading the structure of a text -------------------------------------

bool isIgnoredLine(const QString &line)
{
    return line.isEmpty() || line.front() == u' ' || line.front() == u'\t';
}

// Any line beginning with "[" ends the section before it, even when it is not
// a well-formed header itself.
bool endsSection(const QString &line)
{
    return line.startsWith(u'[');
}

std::optional<QString> headerName(const QString &line)
{
    if (!line.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = line.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return line.mid(1, close - 1);
}

QString sectionKey(const QString &name)
{
    return name.toCaseFolded();
}

// The first header of that name: a later header of the same name is never searched.
qsizetype findSection(const QStringList &lines, const QString &section)
{
    const QString wanted = sectionKey(section);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> name = headerName(lines.at(i));
        if (name && sectionKey(*name) == wanted)
            return i;
    }
    return -1;
}

qsizetype sectionEnd(const QStringList &lines, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < lines.size() && !endsSection(lines.at(i)))
        ++i;
    return i;
}

bool keyMatches(const QString &line, const QString &key)
{
    const qsizetype equals = line.indexOf(u'=');
    return equals >= 0 && QStringView(line).left(equals).compare(key, Qt::CaseInsensitive) == 0;
}

qsizetype findEntry(const QStringList &lines, qsizetype header, qsizetype end, const QString &key)
{
    for (qsizetype i = header + 1; i < end; ++i) {
        const QString &line = lines.at(i);
        if (!isIgnoredLine(line) && keyMatches(line, key))
            return i;
    }
    return -1;
}

bool isQuoted(const QString &text)
{
    return text.size() >= 2 && text.front() == u'\'' && text.back() == u'\'';
}

QString unquoted(const QString &text)
{
    return isQuoted(text) ? text.mid(1, text.size() - 2) : text;
}

// A value that itself begins and ends with a quotation mark gets another pair,
// so that it reads back unchanged.
QString storedValue(const QString &value)
{
    return isQuoted(value) ? u'\'' + value + u'\'' : value;
}

bool isBlankLine(const QString &line)
{
    return line.trimmed().isEmpty();
}

// Lines break at CR LF, LF or CR; a final line break starts no new line.
QStringList splitText(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        lines.append(text.mid(start, end - start));
        if (end < size && text.at(end) == u'\r' && end + 1 < size && text.at(end + 1) == u'\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

QString joinText(const QStringList &lines, const QString &lineEnd)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += lineEnd;
    }
    return text;
}

// Texts held in memo fields drop blank lines at the start and runs of blank
// lines; the last line stays whatever it is.
void compactBlankLines(QStringList &lines)
{
    qsizetype i = 0;
    while (i < lines.size() - 1) {
        if (isBlankLine(lines.at(i)) && (i == 0 || isBlankLine(lines.at(i - 1))))
            lines.removeAt(i);
        else
            ++i;
    }
}

QString rightTrimmed(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// ---- Checking what is written ------------------------------------------------

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

[[noreturn]] void rejectWrite(const QString &section, const QString &key, const QString &reason)
{
    throw KestError(QStringLiteral("Cannot write the setting \"%1\" in section [%2]: %3.").arg(key, section, reason));
}

void checkSectionName(const QString &section, const QString &key)
{
    if (hasLineBreak(section))
        rejectWrite(section, key, QStringLiteral("a section name cannot hold a line break"));
    if (section.contains(u']'))
        rejectWrite(section, key, QStringLiteral("a section name cannot hold \"]\""));
}

void checkEntry(const QString &section, const QString &key, const QString &value)
{
    checkSectionName(section, key);
    if (hasLineBreak(key))
        rejectWrite(section, key, QStringLiteral("a key cannot hold a line break"));
    if (key.contains(u'='))
        rejectWrite(section, key, QStringLiteral("a key cannot hold \"=\""));
    if (!key.isEmpty() && (key.front() == u' ' || key.front() == u'\t'))
        rejectWrite(section, key, QStringLiteral("a key cannot begin with a blank"));
    if (key.startsWith(u'['))
        rejectWrite(section, key, QStringLiteral("a key cannot begin with \"[\""));
    if (hasLineBreak(value))
        rejectWrite(section, key, QStringLiteral("the value holds a line break (multi-line values are written as lines)"));
}

// ---- Editing a text; the same edits serve texts in memory and files --------

void appendSectionHeader(QStringList &lines, const QString &section)
{
    // A blank line separates the new section from the text before it; a text
    // that already ends in a blank line needs no second one.
    if (!lines.isEmpty() && !isBlankLine(lines.constLast()))
        lines.append(QString());
    lines.append(u'[' + section + u']');
}

bool writeEntry(QStringList &lines, const QString &section, const QString &key, const QString &value)
{
    const QString entry = key + u'=' + storedValue(value);
    const qsizetype header = findSection(lines, section);
    if (header < 0) {
        appendSectionHeader(lines, section);
        lines.append(entry);
        return true;
    }
    const qsizetype end = sectionEnd(lines, header);
    const qsizetype existing = findEntry(lines, header, end, key);
    if (existing >= 0) {
        if (lines.at(existing) == entry)
            return false;
        lines[existing] = entry;
        return true;
    }
    // New entries go after the section's last line, not after the blank lines
    // that set the next header apart.
    qsizetype position = end;
    if (end < lines.size()) {
        while (position > header + 1 && isBlankLine(lines.at(position - 1)))
            --position;
    }
    lines.insert(position, entry);
    return true;
}

bool eraseSection(QStringList &lines, const QString &section)
{
    const qsizetype header = findSection(lines, section);
    if (header < 0)
        return false;
    lines.remove(header, sectionEnd(lines, header) - header);
    return true;
}

bool writeLines(QStringList &lines, const QString &section, const QStringList &values)
{
    bool changed = eraseSection(lines, section);
    if (values.isEmpty())
        return changed;
    if (findSection(lines, section) < 0) {
        appendSectionHeader(lines, section);
        lines.append(QStringLiteral("Lines=") + QString::number(values.size()));
        for (qsizetype i = 0; i < values.size(); ++i)
            lines.append(QString::number(i) + u'=' + storedValue(values.at(i)));
        return true;
    }
    // A second header of the same name has become the first: write into it.
    changed |= writeEntry(lines, section, QStringLiteral("Lines"), QString::number(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i)
        changed |= writeEntry(lines, section, QString::number(i), values.at(i));
    return changed;
}

} // namespace

struct TIniMemo::Private
{
    std::optional<TSettingsFile> file;
    QStringList lines;
    // Case-folded section name to the line of its first header.
    QHash<QString, qsizetype> sections;
    TMemoField *memoField = nullptr;
    bool reloadNeeded = true;
    bool fieldLoadPending = false;
    // A batch is being edited on a copy of this text.
    bool batchOpen = false;
    // The copy a batch edits writes booleans as its file does.
    bool fileBooleans = false;

    SettingsValues::BoolStyle boolStyle() const
    {
        return file || fileBooleans ? SettingsValues::BoolStyle::File : SettingsValues::BoolStyle::Memo;
    }

    // A write to this text from inside its own batch would be lost under the
    // batch's result (or, for a file, wait for the lock the batch holds).
    void refuseWriteDuringBatch() const
    {
        if (batchOpen) {
            throw KestError(QStringLiteral("Cannot write the settings text%1 while a batch of edits to it is open.")
                                .arg(file ? QStringLiteral(" ") + file->path() : QString()));
        }
    }

    void rebuildIndex()
    {
        sections.clear();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (const std::optional<QString> name = headerName(lines.at(i))) {
                const QString key = sectionKey(*name);
                // The first header of a name wins; later ones are never searched.
                if (!sections.contains(key))
                    sections.insert(key, i);
            }
        }
    }

    // The lines of a section (header excluded) as [first, end).
    std::optional<std::pair<qsizetype, qsizetype>> sectionRange(const QString &section) const
    {
        const auto it = sections.constFind(sectionKey(section));
        if (it == sections.constEnd())
            return std::nullopt;
        return std::make_pair(*it + 1, sectionEnd(lines, *it));
    }

    std::optional<QString> value(const QString &section, const QString &key) const
    {
        const auto range = sectionRange(section);
        if (!range)
            return std::nullopt;
        const qsizetype entry = findEntry(lines, range->first - 1, range->second, key);
        if (entry < 0)
            return std::nullopt;
        const QString &line = lines.at(entry);
        return unquoted(line.mid(line.indexOf(u'=') + 1));
    }

    void setLines(QStringList newLines)
    {
        lines = std::move(newLines);
        rebuildIndex();
    }

    void loadFromField()
    {
        if (!memoField)
            throw KestError(QStringLiteral("Memo field is not assigned."));
        if (memoField->isBrowsedTable())
            memoField->refreshDataset();
        QStringList loaded = splitText(memoField->text());
        compactBlankLines(loaded);
        setLines(std::move(loaded));
        fieldLoadPending = false;
    }

    // Brings the lines up to date before a lookup or an in-memory edit.
    void ensureCurrent()
    {
        if (file) {
            if (!reloadNeeded)
                return;
            TSettingsFile::Content content = file->read();
            setLines(std::move(content.lines));
            reloadNeeded = false;
            trace(QStringLiteral("IniMemo"), QStringLiteral("Lines Loaded: ") + QString::number(lines.size()));
        } else if (fieldLoadPending) {
            loadFromField();
        }
    }

    // A file-backed text edits the file itself and reads it again on the next
    // lookup; an in-memory text edits its lines.
    void edit(const TSettingsFile::Editor &editor)
    {
        refuseWriteDuringBatch();
        if (file) {
            file->edit(editor);
            reloadNeeded = true;
            return;
        }
        ensureCurrent();
        if (editor(lines))
            rebuildIndex();
    }
};

TIniMemo::TIniMemo(const QString &filePath)
    : d(std::make_unique<Private>())
{
    if (!filePath.isEmpty())
        d->file.emplace(filePath);
}

TIniMemo::~TIniMemo() = default;

QString TIniMemo::FileName() const
{
    return d->file ? d->file->path() : QString();
}

bool TIniMemo::IsFileBacked() const
{
    return d->file.has_value();
}

void TIniMemo::MarkForReload()
{
    // Each load opens and reads the file afresh, so nothing cached by this
    // process outlives the reload.
    if (d->file)
        d->reloadNeeded = true;
}

void TIniMemo::setLockTimeout(std::chrono::milliseconds timeout)
{
    if (d->file)
        d->file->setLockTimeout(timeout);
}

QString TIniMemo::ReadString(const QString &section, const QString &key, const QString &defaultValue)
{
    d->ensureCurrent();
    return d->value(section, key).value_or(defaultValue);
}

int TIniMemo::ReadInteger(const QString &section, const QString &key, int defaultValue)
{
    d->ensureCurrent();
    const std::optional<QString> text = d->value(section, key);
    return text ? SettingsValues::toInteger(*text, defaultValue) : defaultValue;
}

bool TIniMemo::ReadBool(const QString &section, const QString &key, bool defaultValue)
{
    d->ensureCurrent();
    const std::optional<QString> text = d->value(section, key);
    return text ? SettingsValues::toBool(*text, defaultValue) : defaultValue;
}

double TIniMemo::ReadDateTime(const QString &section, const QString &key, double defaultValue)
{
    d->ensureCurrent();
    const std::optional<QString> text = d->value(section, key);
    return text ? SettingsValues::textToDayNumber(*text) : defaultValue;
}

QString TIniMemo::ReadFloatText(const QString &section, const QString &key, const QString &defaultValue)
{
    d->ensureCurrent();
    const std::optional<QString> text = d->value(section, key);
    return text ? SettingsValues::floatTextForReading(*text) : defaultValue;
}

double TIniMemo::ReadFloat(const QString &section, const QString &key, double defaultValue)
{
    d->ensureCurrent();
    const std::optional<QString> text = d->value(section, key);
    return text ? SettingsValues::toFloat(*text, defaultValue) : defaultValue;
}

void TIniMemo::ReadSectionKeys(const QString &section, QStringList &keys)
{
    keys.clear();
    d->ensureCurrent();
    const auto range = d->sectionRange(section);
    if (!range)
        return;
    for (qsizetype i = range->first; i < range->second; ++i) {
        const QString &line = d->lines.at(i);
        if (isIgnoredLine(line))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        keys.append(equals < 0 ? QString() : unquoted(line.left(equals)));
    }
}

void TIniMemo::ReadSectionLines(const QString &section, QStringList &lines)
{
    lines.clear();
    d->ensureCurrent();
    const auto range = d->sectionRange(section);
    if (!range)
        return;
    for (qsizetype i = range->first; i < range->second; ++i) {
        if (!isIgnoredLine(d->lines.at(i)))
            lines.append(d->lines.at(i));
    }
}

void TIniMemo::ReadLines(const QString &section, QStringList &lines)
{
    lines.clear();
    d->ensureCurrent();
    const auto range = d->sectionRange(section);
    if (!range)
        return;
    // A count beyond the lines the section holds is damage: the missing lines
    // would all read empty, so the surplus is not built at all.
    const qsizetype available = range->second - range->first;
    const qsizetype count = qBound(qsizetype(0), qsizetype(ReadInteger(section, QStringLiteral("Lines"), 0)), available);

    // One pass over the section; the first entry of each number wins, as in a lookup.
    QList<bool> found(count, false);
    lines.resize(count);
    for (qsizetype i = range->first; i < range->second; ++i) {
        const QString &line = d->lines.at(i);
        const qsizetype equals = line.indexOf(u'=');
        if (isIgnoredLine(line) || equals < 0)
            continue;
        const QString key = line.left(equals);
        bool isNumber = false;
        const int index = key.toInt(&isNumber);
        if (!isNumber || index < 0 || index >= count || key != QString::number(index) || found.at(index))
            continue;
        found[index] = true;
        lines[index] = unquoted(line.mid(equals + 1));
    }
}

QString TIniMemo::ReadLines(const QString &section)
{
    QStringList lines;
    ReadLines(section, lines);
    return lines.join(u'\n');
}

bool TIniMemo::SectionExists(const QString &section)
{
    d->ensureCurrent();
    return d->sectionRange(section).has_value();
}

void TIniMemo::WriteString(const QString &section, const QString &key, const QString &value)
{
    checkEntry(section, key, value);
    d->edit([&](QStringList &lines) { return writeEntry(lines, section, key, value); });
}

void TIniMemo::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniMemo::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, SettingsValues::boolText(value, d->boolStyle()));
}

void TIniMemo::WriteDateTime(const QString &section, const QString &key, double dayNumber)
{
    WriteString(section, key, SettingsValues::dayNumberToText(dayNumber));
}

void TIniMemo::WriteFloat(const QString &section, const QString &key, double value)
{
    if (!std::isfinite(value))
        rejectWrite(section, key, QStringLiteral("the value is not a finite number"));
    WriteString(section, key, SettingsValues::floatToText(value));
}

void TIniMemo::WriteFloatText(const QString &section, const QString &key, const QString &value)
{
    WriteString(section, key, SettingsValues::floatTextForStoring(value));
}

void TIniMemo::WriteLines(const QString &section, const QString &text)
{
    checkSectionName(section, QStringLiteral("Lines"));
    const QString trimmed = rightTrimmed(text);
    const QStringList values = trimmed.isEmpty() ? QStringList() : splitText(trimmed);
    d->edit([&](QStringList &lines) { return writeLines(lines, section, values); });
}

void TIniMemo::EraseSection(const QString &section)
{
    d->edit([&](QStringList &lines) { return eraseSection(lines, section); });
}

void TIniMemo::writeBatch(const BatchEdits &edits)
{
    d->refuseWriteDuringBatch();
    d->batchOpen = true;
    struct BatchClose
    {
        Private *d;
        ~BatchClose() { d->batchOpen = false; }
    } close{d.get()};

    // The edits run on a copy, so a failure midway leaves the text untouched.
    const auto applyTo = [&](QStringList &lines) {
        TIniMemo batch;
        batch.d->fileBooleans = d->boolStyle() == SettingsValues::BoolStyle::File;
        batch.d->setLines(lines);
        edits(batch);
        if (batch.d->lines == lines)
            return false;
        lines = std::move(batch.d->lines);
        return true;
    };

    if (d->file) {
        d->file->edit(applyTo);
        d->reloadNeeded = true;
        return;
    }
    d->ensureCurrent();
    QStringList lines = d->lines;
    if (applyTo(lines))
        d->setLines(std::move(lines));
}

QStringList TIniMemo::Lines()
{
    d->ensureCurrent();
    return d->lines;
}

QString TIniMemo::Text()
{
    d->ensureCurrent();
    return joinText(d->lines, QStringLiteral("\n"));
}

void TIniMemo::SetText(const QString &text)
{
    d->refuseWriteDuringBatch();
    QStringList newLines = splitText(text);
    if (d->file) {
        d->file->edit([&](QStringList &lines) {
            if (lines == newLines)
                return false;
            lines = newLines;
            return true;
        });
        d->reloadNeeded = true;
        return;
    }
    d->setLines(std::move(newLines));
    d->fieldLoadPending = false;
}

void TIniMemo::SetMemoField(TMemoField *field)
{
    d->memoField = field;
    // An empty text bound to a field takes the field's text on first use.
    d->fieldLoadPending = field && !d->file && d->lines.isEmpty();
}

TMemoField *TIniMemo::MemoField() const
{
    return d->memoField;
}

void TIniMemo::LoadFromMemoField()
{
    d->loadFromField();
}

void TIniMemo::StoreToMemoField()
{
    if (!d->memoField)
        throw KestError(QStringLiteral("Memo field is not assigned."));
    d->ensureCurrent();
    compactBlankLines(d->lines);
    d->rebuildIndex();
    // Memo texts keep the CR LF line ends they have always had in the shared tables.
    if (d->memoField->isEditing())
        d->memoField->setText(joinText(d->lines, QStringLiteral("\r\n")));
}
