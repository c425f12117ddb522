#pragma once

#include "controls/kest_data_control.h"

#include <QPlainTextEdit>

// The multi-line entry field bound to a text or memo field. Enter starts a
// new line; Tab moves on, so tabbing through a window passes the memo like
// any field. The focus marker stands by the memo's first line.
class TKestDBMemo : public QPlainTextEdit, public TKestDataControl
{
    Q_OBJECT

public:
    explicit TKestDBMemo(QWidget *parent = nullptr);
    ~TKestDBMemo() override;

    bool isReadOnly() const override { return QPlainTextEdit::isReadOnly(); }
    using QPlainTextEdit::setReadOnly;

protected:
    QString controlText() const override { return toPlainText(); }
    void setControlText(const QString &text) override;
    void showField(const Engine::Field *field) override;
    int markerOffset(int imageHeight) const override;

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
