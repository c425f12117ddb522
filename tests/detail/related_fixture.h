#pragma once

// Requests 10, 12, 14 and 16 on a fresh database, the detail window's record
// set on 12, and the save, editor and Related page commands over them.

#include "detail/related_commands.h"
#include "work_request_fixture.h"

namespace RelatedFixture {

using namespace Engine;

// Requests 10, 12, 14 and 16 with their titles, the window's record set on
// 12, and the save, editor and commands the Related page would have.
struct Fixture : WorkRequestWindow
{
    explicit Fixture(const TestDatabase &db) : WorkRequestWindow(db)
    {
        for (const auto &[id, title] :
             QList<QPair<int, const char *>>{{10, "Ten"}, {12, "Twelve"}, {14, "Fourteen"}, {16, "Sixteen"}})
            addOpenRequest(id, QString::fromLatin1(title));

        tabLog = std::make_unique<TFilterTable>(database, table(CatalogTable::Log));
        tabLog->open();
        save = std::make_unique<TWorkRequestSave>(*tabLog, saveEnvironment());
        TWorkRequestEditor::TEnvironment environment = editorEnvironment();
        environment.level = [] { return 1; };
        environment.canEditRecords = [this] { return canEdit; };
        editor = std::make_unique<TWorkRequestEditor>(*tabLog, *save, environment);
        TRelatedCommands::TEnvironment page;
        page.editor = editor.get();
        page.save = save.get();
        page.workData = &data;
        page.beep = [this] { ++beeps; };
        commands = std::make_unique<TRelatedCommands>(page);
        QVERIFY(tabLog->LocateID(12));
    }

    std::unique_ptr<TRelatedCommands> commands;
    bool canEdit = true;
    int beeps = 0;
};

} // namespace RelatedFixture
