/*
 * Decides whether the read-me window opens and which acknowledged read-me number is written to the
 * per-user store when it closes. The decision compares the installation's number with the user's
 * stored one, and then the state of the box.
 */
#include "startup/readme_decision.h"

#include "core/ini_memo.h"
#include "core/settings_store.h"

namespace {
const QString Section = QStringLiteral("Settings");
const QString Key = QStringLiteral("ReadMe");
} // namespace

TReadmeDecision::TReadmeDecision(int readmeNumber, int acknowledged, bool atStartup)
    : m_readmeNumber(readmeNumber)
    , m_acknowledged(acknowledged)
    , m_atStartup(atStartup)
    , m_showAgain(acknowledged < readmeNumber)
{
}

TReadmeDecision TReadmeDecision::read(TIniMemo &systemSettings, TSettingsStore &registry, bool atStartup)
{
    return TReadmeDecision(systemSettings.ReadInteger(Section, Key, 0), registry.ReadInteger(Section, Key, 0), atStartup);
}

void TReadmeDecision::boxClicked(bool checked)
{
    m_clicked = true;
    m_showAgain = checked;
}

int TReadmeDecision::valueToStore() const
{
    // Opened from a menu, an untouched box leaves the stored number alone. At start-up a value is
    // always stored.
    if (!m_atStartup && !m_clicked)
        return -1;
    // A ticked box stores 0, which any positive read-me number exceeds, so the window keeps coming
    // back. Otherwise the number is stored and counts as acknowledged.
    return m_showAgain ? 0 : m_readmeNumber;
}

void TReadmeDecision::store(TSettingsStore &registry) const
{
    const int value = valueToStore();
    if (value >= 0)
        registry.WriteInteger(Section, Key, value);
}
