#pragma once

#include "access/user_options.h"
#include "mainview/quil_tab_list.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TCatalog;
class TIniMemo;
class TQuilPermission;
struct TLoginInfo;
namespace Engine {
class Database;
class Dataset;
class Table;
} // namespace Engine

// What loading and saving a user's tabs works with.
struct TTabSettingsEnvironment
{
    Engine::Database *database = nullptr;
    // The user table (the login's); when null the store opens its own on the database.
    Engine::Table *people = nullptr;
    const TCatalog *catalog = nullptr;     // null: the program's catalog
    TLoginInfo *info = nullptr;            // null: the program's login; a save may make the profile private
    const TQuilPermission *permission = nullptr; // null: the program's permission
    // The user's settings text: the options (column mode, automatic saving)
    // and the shared column list. Null: the defaults, no shared columns.
    TIniMemo *userSettings = nullptr;
    QString defaultTabSettingsFile;        // the installation's shared tabs; empty when none
    // Writes the user's settings text back into the user's row (the login's
    // store); null: the text is only changed in memory.
    std::function<bool()> storeUserSettings;
};

// Where a user's record-set tabs live and how they get there. The profile
// type decides: 1 the installation's default tab file, 2 the user's private
// copy in the People row (_Profile_Info), anything else a tab file of the
// user's choice. Loading always ends with at least one tab; saving a default
// profile turns the user's profile private.
class TTabSettingsStore
{
public:
    explicit TTabSettingsStore(const TTabSettingsEnvironment &environment);
    ~TTabSettingsStore();

    TTabSettingsStore(const TTabSettingsStore &) = delete;
    TTabSettingsStore &operator=(const TTabSettingsStore &) = delete;

    // Replaces the tabs by the user's (re-reading the user's options and shared
    // columns first); problems are told in a message and the next source is
    // tried. Nothing read leaves the one tab "My Work", tab 0 is made current.
    void load(TQuilTabList &tabs);
    // The tabs did not come from where they are saved (a private profile
    // without data): they count as changed until saved.
    bool changedOnLoad() const { return m_changedOnLoad; }

    // Users of a group below level 0 (guests) keep no tab settings.
    bool canSave() const;
    // Writes the tabs where the profile says; false (after a message) when
    // that failed or the user may not save. An explicit save clears the change flags.
    bool save(TQuilTabList &tabs, bool explicitSave = true);
    // Writes the tabs to a tab file of the user's choice, leaving the profile as it is.
    bool saveToFile(TQuilTabList &tabs, const QString &path);
    // The file a save writes; empty when the tabs go into the user's row.
    QString sourceFile() const;

    // The user's options as the last load read them.
    const TKestUserOptions &options() const { return m_options; }
    bool autoSave() const { return m_options.autoSaveTabs; }
    // Tab hints show the label too when the user's long hints are on.
    bool labelsInHints() const;

    // The tab strip's hint for tab k: label + "|" + description with long hints, else the description.
    static QString tabHint(const TQuilTabList &tabs, int k, bool longHints);

    // The shared column list of the user settings (section "Log:DefaultColumns":
    // one key per visible field, value its display width); the installation's
    // default columns in the system settings have the same form. Names are
    // read as stored field names, so logical names ("_Title") name their fields.
    static QList<TTabColumn> readSharedColumns(TIniMemo &userSettings);
    // Rewrites that section from the visible fields of the main table, in their order.
    static void writeSharedColumns(TIniMemo &userSettings, const Engine::Dataset &mainTable);
    // The user's shared column list from the main table, rewritten and stored
    // with the user's settings; false (after a message) when it could not be stored.
    bool saveSharedColumns(const Engine::Dataset &mainTable);

private:
    bool loadFile(TQuilTabList &tabs, const QString &path);
    bool loadPrivate(TQuilTabList &tabs, bool &empty);
    bool findUser();
    Engine::Table &people() const;
    bool savePrivate(TQuilTabList &tabs);
    bool writeFile(TQuilTabList &tabs, const QString &path);
    void cannotSave(const QString &place, const QString &error);

    TTabSettingsEnvironment m_env;
    const TCatalog *m_catalog;
    TLoginInfo *m_info;
    const TQuilPermission *m_permission;
    std::unique_ptr<Engine::Table> m_ownPeople;
    TKestUserOptions m_options;
    bool m_changedOnLoad = false;
};
