#pragma once

// The state and steps of TWorkRequestSave, shared by its source files.

#include "database/work_request_number.h"
#include "detail/work_request_save.h"

#include <QString>

#include <functional>
#include <memory>

namespace Engine {
class EngineError;
class Field;
} // namespace Engine

struct TWorkRequestSave::Private : std::enable_shared_from_this<TWorkRequestSave::Private>
{
    Private(Engine::Dataset &dataset, TEnvironment environment, TView view);

    Engine::Dataset &ds;
    TEnvironment env;
    TView view;
    TWorkRequestNumber number;
    // The post-error handler the dataset had before (errors the save leaves alone).
    Engine::Dataset::ErrorEvent earlierPostError;

    TPendingRelation pending;
    TQuilChangeHistory::Values beforeEdit;
    bool wasClosed = false; // the record had a close date when editing began
    bool detail[3] = {false, false, false};
    bool inSave = false;
    // The field stamped last (stampingAtOnce computes the calculated fields after it).
    Engine::Field *lastStamped = nullptr;
    bool savePressed = false;
    bool suppressChecks = false;
    // The post whose row this write carries has been written (its after-post
    // ran); the commit then runs the steps after the save.
    bool postWritten = false;
    // The write began a transaction of its own (false: it joined the caller's).
    bool ownWrite = false;
    // The handlers act only while the object lives.
    bool alive = true;

    // --- environment with defaults
    QString login() const;
    int level() const;
    QDateTime now() const;
    bool isClosedStatus(const QString &status) const;
    bool isOnForm(const QString &field) const;
    QString caption() const;
    void setStatusText(const QString &text) const;

    Engine::Field *field(const QString &name) const; // null when the table lacks it
    QString text(const QString &name) const;
    void stamp(const QString &name, const QVariant &value); // noted as the program's

    // --- handlers
    void install();
    void newRecord();
    // Runs stamps with the calculated fields computed once at the end rather than after each.
    void stampingAtOnce(const std::function<void()> &stamping);
    // The stamps of a new record (open date, author, project, yes/no fields 0).
    void stampNewRecord(const QDateTime &stampTime);
    void editing();
    void beforePost();
    void afterPost();
    void afterCommit() noexcept;
    void afterCancel();
    Engine::DataAction postError(const Engine::EngineError &error);

    // --- the steps of the save
    // Every check before the stamps; true when the record is closing.
    bool checks(bool inserting);
    void stamps(const QDateTime &now, bool inserting, bool closing);
    // Whether the first field holds work-request numbers (integer or BCD).
    bool idIsNumber() const;
    // After "Record Deleted" or the user's "cancel my changes".
    void cancelAfterError();
    void createPendingRelation(qint64 id);
    // Shows the box, restores the toolbar and ends the post silently.
    [[noreturn]] void abort(const QString &caption, const QString &text, int icon);
    [[noreturn]] void abortQuietly();
    void saveEnded();
    void clearDetail();
};
