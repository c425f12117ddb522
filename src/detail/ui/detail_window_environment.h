#pragma once

#include <QList>
#include <QString>

#include <functional>

class QMenu;
class QWidget;
class TCatalog;
class TFilterTable;
class TFormDefinition;
class TIniMemo;
class TQuilLookupCache;
class TQuilPermission;
class TSettingsStore;
namespace Engine {
class Database;
}

// What the detail window works with, handed over by the client once the
// user is logged in. Everything here outlives the window.
struct TDetailWindowEnvironment
{
    Engine::Database *database = nullptr;
    const TCatalog *catalog = nullptr;
    TSettingsStore *registry = nullptr;    // the per-user key ("DetailView")
    TIniMemo *userSettings = nullptr;      // [Settings] ConfirmWorkSave, CloseWorkOnSave
    TIniMemo *systemSettings = nullptr;    // the form definition's stamp
    TQuilPermission *permission = nullptr;
    TQuilLookupCache *lookupCache = nullptr;
    TFormDefinition *form = nullptr;
    QString helpFile;
    // The attachment folder ("Attach" in the server directory) where copies
    // of attached files are kept.
    QString attachmentDirectory;
    // Log in as another user (the login dialog's result, 1 OK).
    std::function<int()> changeUser;
    // The Changes window on a work request (show: open it; else only follow).
    std::function<void(QWidget *parent, qint64 id, bool show)> showChangeHistory;
    // The lookup editor on a lookup ("Setup" of a value check).
    std::function<void(const QString &lookupName)> openLookupEditor;
    // The program's Admin, Window and Help menus (the main window's), shown
    // in the detail window's menu bar too.
    std::function<QList<QMenu *>()> standardMenus;
    // The watch timer's mark that the work requests changed here.
    std::function<void()> recordSetChanged;
};
