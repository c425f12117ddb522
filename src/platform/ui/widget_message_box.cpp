#include "platform/ui/widget_message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::Icon iconFor(int kind)
{
    switch (kind) {
    case MsgIconStop:
        return QMessageBox::Critical;
    case MsgIconInformation:
        return QMessageBox::Information;
    case MsgIconQuestion:
        return QMessageBox::Question;
    case MsgIconWarning:
        return QMessageBox::Warning;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsFor(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return QMessageBox::Ok;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

int resultFor(int button, const MessageBoxRequest &request)
{
    switch (button) {
    case QMessageBox::Ok:
        return IdOk;
    case QMessageBox::Cancel:
        return IdCancel;
    case QMessageBox::Yes:
        return IdYes;
    case QMessageBox::No:
        return IdNo;
    }
    // Closed with Escape or the title bar: Cancel where there is one, else the only answer.
    if (request.buttons == MsgButtons::OkCancel || request.buttons == MsgButtons::YesNoCancel)
        return IdCancel;
    return request.buttons == MsgButtons::YesNo ? IdNo : IdOk;
}

} // namespace

int showWidgetMessageBox(const MessageBoxRequest &request)
{
    QString text = request.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QMessageBox box(iconFor(request.icon), request.caption, text, buttonsFor(request.buttons),
                    QApplication::activeWindow());
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setDefaultButton(request.defaultAnswer() == IdYes ? QMessageBox::Yes : QMessageBox::Ok);
    box.show();
    box.raise();
    box.activateWindow();
    return resultFor(box.exec(), request);
}

void installWidgetMessageBoxes()
{
    setMessageBoxPresenter(&showWidgetMessageBox);
}
