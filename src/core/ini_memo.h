#pragma once

#include "core/settings_store.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class TMemoField;

// The one reader and writer of sectioned key=value settings text, backed by a
// settings file or held in memory (optionally bound to a memo field).
//
// Reading rules: section names and keys compare without regard to case, the
// first of two equal section headers wins, keys and values are not trimmed,
// a value in single quotation marks reads without them, lines that are empty
// or start with a blank are ignored.
//
// A file-backed text writes through to the file at once (under a lock file,
// via a temporary file renamed over the original, so a reader never sees half
// a file and two writers of different keys both land) and reloads the whole
// file on the next lookup. A section rewritten key by key would be seen half
// written by other clients meanwhile, so such rewrites go through writeBatch.
class TIniMemo : public TSettingsStore
{
public:
    // File-backed when a path is given; an empty in-memory text otherwise.
    explicit TIniMemo(const QString &filePath = QString());
    ~TIniMemo() override;

    TIniMemo(const TIniMemo &) = delete;
    TIniMemo &operator=(const TIniMemo &) = delete;

    QString FileName() const;
    bool IsFileBacked() const;

    // Forces a reload on the next lookup (a file changed by another process is seen).
    void MarkForReload();
    // How long a write to the file waits for another writer's lock (default 10 s).
    void setLockTimeout(std::chrono::milliseconds timeout);

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) override;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) override;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) override;
    // Day number (days since 30 December 1899, fraction = time of day); 0 when unreadable.
    double ReadDateTime(const QString &section, const QString &key, double defaultValue);
    // The stored number with "," and "." turned into the locale's decimal separator.
    QString ReadFloatText(const QString &section, const QString &key, const QString &defaultValue);
    double ReadFloat(const QString &section, const QString &key, double defaultValue);
    void ReadSectionKeys(const QString &section, QStringList &keys);
    void ReadSectionLines(const QString &section, QStringList &lines);
    // A multi-line value kept as its own section: "Lines" = n, then "0" .. "n-1".
    QString ReadLines(const QString &section);
    void ReadLines(const QString &section, QStringList &lines);
    bool SectionExists(const QString &section);

    // Throws KestError for a name or value that would break the text's structure
    // (a line break anywhere, "]" in a section name, "=" in a key, a key that
    // starts with a blank or "[").
    void WriteString(const QString &section, const QString &key, const QString &value) override;
    void WriteInteger(const QString &section, const QString &key, int value) override;
    // "1"/"0" in a file, "-1"/"0" in memory.
    void WriteBool(const QString &section, const QString &key, bool value) override;
    void WriteDateTime(const QString &section, const QString &key, double dayNumber);
    void WriteFloat(const QString &section, const QString &key, double value);
    void WriteFloatText(const QString &section, const QString &key, const QString &value);
    void WriteLines(const QString &section, const QString &text);
    void EraseSection(const QString &section);

    // Several edits as one: the callback edits a copy of the current text (a
    // file is read afresh under the writers' lock, which is held throughout)
    // and everything it changed is written at once, in a single replacement
    // of the file. Readers see the text as it was before the batch or after
    // it, never a section half rewritten. When the callback throws, or the
    // write fails, nothing is changed and the error goes to the caller.
    //
    // The copy reads and writes like this text (booleans in this text's
    // style); this text itself takes no writes until the callback returns.
    using BatchEdits = std::function<void(TIniMemo &batch)>;
    void writeBatch(const BatchEdits &edits);

    // The whole text (loading it when needed) and replacing it; a file-backed
    // text replaces the file's contents.
    QStringList Lines();
    QString Text();
    void SetText(const QString &text);

    // Memo field binding; the field must outlive the binding.
    void SetMemoField(TMemoField *field);
    TMemoField *MemoField() const;
    // Throw KestError("Memo field is not assigned.") when none is bound.
    void LoadFromMemoField();
    void StoreToMemoField();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
