#pragma once

#include <QString>

class TIniMemo;
class TSettingsStore;

// The read-me of an installation: ReadMe.HTM in the server directory with a
// number, [Settings] ReadMe of KestSys.ini. Each user acknowledges a number
// (per-user [Settings] ReadMe); the window opens at start-up while the
// acknowledged number is lower. Its box "Show this window again at startup"
// decides what is stored when it closes: 0 (show again) or the read-me number.
class TReadmeDecision
{
public:
    TReadmeDecision(int readmeNumber, int acknowledged, bool atStartup);
    // Reads both numbers.
    static TReadmeDecision read(TIniMemo &systemSettings, TSettingsStore &registry, bool atStartup);

    static QString fileName() { return QStringLiteral("ReadMe.HTM"); }

    // At start-up the window opens only for a read-me the user has not acknowledged.
    bool opens() const { return !m_atStartup || m_readmeNumber > m_acknowledged; }
    bool showAgainInitially() const { return m_acknowledged < m_readmeNumber; }

    void boxClicked(bool checked);
    // The acknowledged number to store when the window closes; none (-1) when
    // the window was opened from a menu and the box was left alone.
    int valueToStore() const;
    void store(TSettingsStore &registry) const;

private:
    int m_readmeNumber;
    int m_acknowledged;
    bool m_atStartup;
    bool m_clicked = false;
    bool m_showAgain;
};
