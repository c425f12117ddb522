/*
 * Loads and saves the user's tab list, and the shared column list kept in the user settings. load
 * picks its source by profile type: the default file, the user's private text in the people table,
 * or a named file. It falls back to the default file, and at last to a single "My Work" tab. save
 * writes to the named file; for a default or private profile, or one whose file is the default, it
 * writes the private text, which turns the profile private. Catalog, login info, permission and
 * people table come from the environment, else from catalog(), loginInfo(), quilPermission() and a
 * table opened on demand.
 */
#include "mainview/tab_settings_store.h"

#include "access/login_info.h"
#include "access/permission.h"
#include "access/user_profile.h"
#include "core/ini_memo.h"
#include "core/kest_error.h"
#include "core/message_box.h"
#include "core/settings_file.h"
#include "core/trace.h"
#include "database/catalog.h"
#include "platform/engine/field.h"
#include "platform/engine/table.h"
#include "recordsets/filter_table.h"
#include "recordsets/grid_cells.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString LoadCaption = QStringLiteral("Cannot Load Tab Settings");
const QString SaveCaption = QStringLiteral("Cannot Save Tab Settings");
const QString SharedColumnsSection = QStringLiteral("Log:DefaultColumns");
const QString FirstTabLabel = QStringLiteral("My Work");

// Compares after cleaning, so "a//b/./c" equals "a/b/c"; an empty path matches nothing.
bool samePath(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

} // namespace

TTabSettingsStore::TTabSettingsStore(const TTabSettingsEnvironment &environment)
    : m_env(environment)
    , m_catalog(environment.catalog ? environment.catalog : &catalog())
    , m_info(environment.info ? environment.info : &loginInfo())
    , m_permission(environment.permission ? environment.permission : &quilPermission())
{
}

TTabSettingsStore::~TTabSettingsStore() = default;

void TTabSettingsStore::load(TQuilTabList &tabs)
{
    // Options are reset before reading, so with no user settings they stay at their defaults, and
    // the private column list set below is the default one.
    m_options = TKestUserOptions();
    if (m_env.userSettings) {
        m_options.read(*m_env.userSettings, m_permission->hasRight(RightEditRecords));
        tabs.setSharedColumns(readSharedColumns(*m_env.userSettings));
    }
    tabs.setPrivateColumns(m_options.privateColumns);

    tabs.Clear();
    const TUserProfile &profile = m_info->profile;
    const QString &defaultFile = m_env.defaultTabSettingsFile;
    bool changed = false;
    bool read = false;
    QString tried;
    if (profile.type == ProfileDefault) {
        tried = defaultFile;
        read = loadFile(tabs, tried);
    } else if (profile.type == ProfilePrivate) {
        bool empty = false;
        read = loadPrivate(tabs, empty);
        if (empty) {
            // A private profile without data starts from the chosen file or the
            // default, and asks to be saved.
            tried = profile.file.isEmpty() ? defaultFile : profile.file;
            read = loadFile(tabs, tried);
        }
        // A private profile asks to be saved when its own text was missing or could not be read,
        // even if a file then loaded.
        changed = !read || empty;
    } else {
        tried = profile.file.isEmpty() ? defaultFile : profile.file;
        read = loadFile(tabs, tried);
    }
    // A failed profile file is followed by the default file, unless that is the same path just
    // tried.
    if (!read && !samePath(tried, defaultFile))
        read = loadFile(tabs, defaultFile);
    if (!read) {
        tabs.Clear();
        // With nothing readable, the list holds one tab whose label and description are both "My
        // Work".
        tabs.AddTab(FirstTabLabel, 0).SetTitle(FirstTabLabel);
    }
    m_changedOnLoad = changed;
    if (changed)
        tabs.SetModified();
    tabs.SetCurrent(0);
}

bool TTabSettingsStore::loadFile(TQuilTabList &tabs, const QString &path)
{
    if (path.isEmpty())
        return false;
    // An empty path fails without a message; a missing file shows one.
    if (!QFileInfo(path).isFile()) {
        messageBox(LoadCaption, QStringLiteral("Cannot find tab settings file. \r\rCannot find: ") + path, MsgIconStop);
        return false;
    }
    try {
        TIniMemo ini;
        // Read through TSettingsFile as lines and joined back with newlines for the INI parser.
        ini.SetText(TSettingsFile(path).read().lines.join(u'\n'));
        // LoadTabs may return false without throwing, which also counts as not read.
        return tabs.LoadTabs(ini);
    } catch (const KestError &error) {
        trace(QStringLiteral("LoadTabs"), error.message());
        messageBox(LoadCaption, QStringLiteral("Corrupt tab settings file. \r\rCannot read: ") + path, MsgIconStop);
        return false;
    }
}

bool TTabSettingsStore::loadPrivate(TQuilTabList &tabs, bool &empty)
{
    // empty stays true on every failure before the text is read (no user id, no user row, a read
    // error), so load then tries a file; only a non-blank text clears it.
    empty = true;
    QString text;
    try {
        if (!findUser())
            return false;
        text = people().fieldByName(m_catalog->fields().profileInfo)->asString();
    } catch (const KestError &error) {
        trace(QStringLiteral("LoadTabs"), error.message());
        return false;
    }
    if (text.trimmed().isEmpty())
        return false;
    empty = false;
    try {
        TIniMemo ini;
        ini.SetText(text);
        return tabs.LoadTabs(ini);
    } catch (const KestError &error) {
        trace(QStringLiteral("LoadTabs"), error.message());
        messageBox(LoadCaption,
                   QStringLiteral("Corrupt tab settings file. \r\rCannot read: ") + m_info->userId + QStringLiteral(" in ")
                       + m_catalog->tableName(CatalogTable::People),
                   MsgIconStop);
        return false;
    }
}

Engine::Table &TTabSettingsStore::people() const
{
    // Uses the table the environment supplies, else the one findUser opened; call findUser first,
    // since m_ownPeople is null until then.
    return m_env.people ? *m_env.people : *m_ownPeople;
}

bool TTabSettingsStore::findUser()
{
    // A blank user id finds nothing without touching the database.
    if (m_info->userId.trimmed().isEmpty())
        return false;
    if (!m_env.people && !m_ownPeople) {
        if (!m_env.database)
            throw KestError(QStringLiteral("The tab settings have no user table."));
        m_ownPeople = std::make_unique<Engine::Table>(m_env.database, m_catalog->tableName(CatalogTable::People));
    }
    Engine::Table &table = people();
    // A table already open is refreshed, so the row is read again before locating.
    if (!table.isActive())
        table.open();
    else
        table.refresh();
    // A successful locate leaves the table on the user's row, matched without regard to case;
    // callers then read or edit that row.
    return table.locate({m_catalog->fields().person}, {m_info->userId.trimmed()}, Engine::LocateCaseInsensitive);
}

bool TTabSettingsStore::labelsInHints() const
{
    return m_info->longHints;
}

QString TTabSettingsStore::sourceFile() const
{
    const TUserProfile &profile = m_info->profile;
    // Default and private profiles save into the user's row, shown by the empty result.
    if (profile.type == ProfileDefault || profile.type == ProfilePrivate)
        return QString();
    // A named profile that is the installation's shared file is the default
    // profile: its tabs are saved as the user's own, never over the shared file.
    if (UserProfile::isDefaultFile(profile.file, m_env.defaultTabSettingsFile))
        return QString();
    return profile.file;
}

bool TTabSettingsStore::canSave() const
{
    // Any permission level of 0 or more may save; a negative level may not.
    return m_permission->level() >= 0;
}

bool TTabSettingsStore::save(TQuilTabList &tabs, bool explicitSave)
{
    if (!canSave())
        return false;
    const QString file = sourceFile();
    // An empty source file means the private text in the people table.
    const bool saved = file.isEmpty() ? savePrivate(tabs) : writeFile(tabs, file);
    if (saved)
        m_changedOnLoad = false;
    // The tab list's modified mark is cleared only on a save the user asked for; other saves leave
    // it set.
    if (saved && explicitSave)
        tabs.ClearModified();
    return saved;
}

bool TTabSettingsStore::saveToFile(TQuilTabList &tabs, const QString &path)
{
    return canSave() && writeFile(tabs, path);
}

bool TTabSettingsStore::savePrivate(TQuilTabList &tabs)
{
    const TFieldNames &f = m_catalog->fields();
    Engine::Table *table = nullptr;
    try {
        if (!findUser()) {
            messageBox(SaveCaption, QStringLiteral("The user is not found: ") + m_info->userId + u'.', MsgIconStop);
            return false;
        }
        table = &people();
        // The tabs go over the private text as it is now, so that other
        // sections kept there survive.
        TIniMemo ini;
        ini.SetText(table->fieldByName(f.profileInfo)->asString());
        tabs.SaveTabs(ini);
        table->edit();
        table->fieldByName(f.profileInfo)->setValue(ini.Text());
        Engine::Field *type = table->fieldByName(f.profileType);
        // The profile type field is set from its current value and ProfilePrivate through
        // UserProfile::storedType.
        type->setValue(UserProfile::storedType(int(type->asInteger()), ProfilePrivate));
        table->post();
    } catch (const KestError &error) {
        // A failed edit is cancelled so the table is not left in edit state for its next use.
        if (table && table->isEditing())
            table->cancel();
        cannotSave(m_info->userId + QStringLiteral(" in ") + m_catalog->tableName(CatalogTable::People), error.message());
        return false;
    }
    // A user of the default tabs now has a private copy.
    m_info->profile.type = ProfilePrivate;
    return true;
}

bool TTabSettingsStore::writeFile(TQuilTabList &tabs, const QString &path)
{
    try {
        // Locked, on a fresh read, replaced whole: a failure leaves the old file.
        TSettingsFile(path).edit([&tabs](QStringList &lines) {
            TIniMemo ini;
            ini.SetText(lines.join(u'\n'));
            tabs.SaveTabs(ini);
            lines = ini.Lines();
            return true;
        });
    } catch (const KestError &error) {
        cannotSave(path, error.message());
        return false;
    }
    return true;
}

void TTabSettingsStore::cannotSave(const QString &place, const QString &error)
{
    trace(QStringLiteral("SaveTabs"), error);
    messageBox(SaveCaption, QStringLiteral("Cannot save tab settings to file: \r") + place + QStringLiteral("\r\r") + error,
               MsgIconStop);
}

QString TTabSettingsStore::tabHint(const TQuilTabList &tabs, int k, bool longHints)
{
    const TFilterTable *table = tabs.TableAt(k);
    const QString description = table ? table->Title() : QString();
    // Long hints give "label|description"; otherwise the description alone, which is empty for an
    // index with no tab.
    return longHints ? tabs.LabelAt(k) + u'|' + description : description;
}

QList<TTabColumn> TTabSettingsStore::readSharedColumns(TIniMemo &userSettings)
{
    QStringList lines;
    userSettings.ReadSectionLines(SharedColumnsSection, lines);
    QList<TTabColumn> columns;
    for (const QString &line : std::as_const(lines)) {
        // Each line is name=width; a line without '=' is a name alone with width 0.
        const qsizetype equals = line.indexOf(u'=');
        // Stored names may be in the logical form ("_Title") an installation's settings use.
        const QString name = CatalogNames::storedFieldName(equals < 0 ? line : line.left(equals));
        // Lines whose name maps to an empty stored name are skipped.
        if (name.isEmpty())
            continue;
        bool ok = false;
        // A width that is missing, not a number, or 0 or less is kept as 0.
        const int width = equals < 0 ? 0 : line.mid(equals + 1).trimmed().toInt(&ok);
        // A width out of all proportion is taken as the widest a column shows.
        columns.append({name, ok && width > 0 ? GridCells::boundedDisplayWidth(width) : 0});
    }
    return columns;
}

bool TTabSettingsStore::saveSharedColumns(const Engine::Dataset &mainTable)
{
    // Without user settings nothing is written and false is returned; otherwise the result is the
    // store callback's, or true when none is set.
    if (!m_env.userSettings)
        return false;
    writeSharedColumns(*m_env.userSettings, mainTable);
    // The list travels with the user: it goes into the user's row at once, not at the end of the session only.
    return !m_env.storeUserSettings || m_env.storeUserSettings();
}

void TTabSettingsStore::writeSharedColumns(TIniMemo &userSettings, const Engine::Dataset &mainTable)
{
    QList<const Engine::Field *> shown;
    for (const auto &field : mainTable.fields()) {
        if (field->isVisible())
            shown << field.get();
    }
    // Ordered by position(); stable_sort keeps the fields' own order for equal positions.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Engine::Field *a, const Engine::Field *b) { return a->position() < b->position(); });
    // Built aside: a name the text cannot hold leaves the old section in place.
    userSettings.writeBatch([&](TIniMemo &scratch) {
        // The section is erased and rewritten in full, one entry of field name and display width
        // for each shown field.
        scratch.EraseSection(SharedColumnsSection);
        for (const Engine::Field *field : std::as_const(shown))
            scratch.WriteInteger(SharedColumnsSection, field->fieldName(), field->displayWidth());
    });
}
