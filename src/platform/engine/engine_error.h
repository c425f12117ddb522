#pragma once

#include "core/kest_error.h"

#include <QList>

namespace Engine {

// The engine's error codes. Callers react to the first code of an error; the
// backends map their native errors (SQLite result codes, PostgreSQL SQLSTATEs,
// a missing Qt SQL driver) onto these.
namespace ErrorCode {
constexpr int HeaderCorrupt = 0x2101;      // not a database, or its header is damaged
constexpr int FileCorrupt = 0x2102;        // the database file is damaged
constexpr int EngineNotInstalled = 0x2108; // a backend this build lacks
constexpr int DriverNotInstalled = 0x2109;
constexpr int RecordDeleted = 0x2204;      // the current record is no longer there
constexpr int RecordNotFound = 0x2205;
constexpr int KeyDeleted = 0x2206;
constexpr int KeyViolation = 0x2601;
constexpr int RequiredField = 0x2604;      // a required field is empty
constexpr int ConstraintViolation = 0x2605;
constexpr int InvalidDirectory = 0x2702;   // the database folder does not exist
constexpr int TableNotFound = 0x2728;
constexpr int TableExists = 0x2729;
constexpr int LockTimeout = 0x2801;        // another session held a lock past the busy time-out
constexpr int TableInUse = 0x2803;         // no exclusive access
// Another session changed the fields this edit changes since they were read
// ("Record Changed": the user may cancel or overwrite).
constexpr int RecordChanged = 0x2813;
// The record of an optimistic edit was deleted meanwhile: one more way of
// "the current record is no longer there", beside 0x2204..0x2206.
constexpr int LockedRecordDeleted = 0x2814;
constexpr int ControlFileFirst = 0x2C01;   // session registry (network control folder) trouble
constexpr int ControlFileLast = 0x2C06;
constexpr int NotSupported = 0x2E01;
constexpr int InvalidState = 0x2E02;       // the dataset is not in the state the call needs
constexpr int FieldNotFound = 0x2E03;
constexpr int IndexNotFound = 0x2E04;
constexpr int InvalidValue = 0x2E05;       // a value that does not fit its field
constexpr int EngineMissing = 0x2F01;
constexpr int IndexOutOfDate = 0x2F02;
constexpr int GeneralSql = 0x3303;         // a statement the server refused
constexpr int ConnectionFailed = 0x3E02;   // server unreachable, refused, or lost
constexpr int LoginRefused = 0x3E03;
constexpr int SqlClientMissing = 0x3E07;   // the SQL driver for the configured database is missing
constexpr int SqlClientMissing2 = 0x3E08;
} // namespace ErrorCode

// An engine error: a message and the list of codes, the first code first.
class EngineError : public KestError
{
public:
    EngineError(int code, const QString &message, QList<int> moreCodes = {});

    int code() const { return m_codes.value(0); }
    const QList<int> &codes() const { return m_codes; }
    bool hasCode(int code) const { return m_codes.contains(code); }
    // "0x2601" style, as the trace and the messages write codes.
    static QString codeText(int code);

private:
    QList<int> m_codes;
};

} // namespace Engine
