#include "mainview/ui/tim_form.h"

#include "core/changed_records_notice.h"
#include "core/startup_state.h"
#include "core/window_message.h"

TTimForm::TTimForm(const TMainViewEnvironment &environment, QWidget *parent)
    : QMainWindow(parent)
    , m_env(environment)
{
    setWindowTitle(QStringLiteral("- KestView"));
    KestWindows::add(this, KestWindows::Role::Main);
    m_ready = true;
}

TTimForm::~TTimForm()
{
    KestWindows::remove(this);
}

bool TTimForm::event(QEvent *event)
{
    if (event->type() == KestMessageEvent::eventType()) {
        handleMessage(static_cast<KestMessageEvent *>(event)->code());
        return true;
    }
    return QMainWindow::event(event);
}

void TTimForm::handleMessage(int code)
{
    if (code == 6)
        changedRecordsNotice().markTaken(KestWindows::Role::Main);
}
