#include "platform/ui/widget_message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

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

QMessageBox::StandardButton standardButtonFor(int code)
{
    switch (code) {
    case IdOk:
        return QMessageBox::Ok;
    case IdCancel:
        return QMessageBox::Cancel;
    case IdYes:
        return QMessageBox::Yes;
    case IdNo:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

// The standard sets keep the platform's own buttons (translated texts, the
// platform's order); named buttons are shown in the caller's order. The
// buttons come back in the order of the request's shown buttons.
QList<QAbstractButton *> addButtons(QMessageBox &box, const MessageBoxRequest &request)
{
    QList<QAbstractButton *> added;
    for (const MessageBoxButton &button : request.shownButtons()) {
        added << (request.hasNamedButtons() ? box.addButton(button.text, QMessageBox::ActionRole)
                                            : box.addButton(standardButtonFor(button.code)));
    }
    box.setDefaultButton(qobject_cast<QPushButton *>(added.at(request.defaultIndex())));
    // Without an escape button Qt picks one of its own; a box that has to be
    // answered with a button gets none, so Escape and closing do nothing.
    const std::optional<qsizetype> escape = request.escapeIndex();
    box.setEscapeButton(escape ? added.at(*escape) : nullptr);
    return added;
}

} // namespace

MessageBoxResult showWidgetMessageBox(const MessageBoxRequest &request)
{
    QString text = request.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QMessageBox box(iconFor(request.icon), request.caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Texts carry data (titles, values, file names, server errors): shown as
    // written, never as rich text that could load an image or change the look.
    box.setTextFormat(Qt::PlainText);
    const QList<QAbstractButton *> buttons = addButtons(box, request);

    QCheckBox *checkBox = nullptr;
    if (request.hasCheckBox()) {
        checkBox = new QCheckBox(request.checkBoxText);
        checkBox->setChecked(request.checkBoxChecked);
        box.setCheckBox(checkBox);
    }

    box.show();
    box.raise();
    box.activateWindow();
    box.exec();

    MessageBoxResult result{request.defaultAnswer(), checkBox ? checkBox->isChecked() : request.checkBoxChecked};
    if (const qsizetype clicked = buttons.indexOf(box.clickedButton()); clicked >= 0)
        result.code = request.shownButtons().at(clicked).code;
    else if (const std::optional<int> escape = request.escapeAnswer())
        result.code = *escape;
    return result;
}

void installWidgetMessageBoxes()
{
    setMessageBoxPresenter(&showWidgetMessageBox);
}
