#pragma once

#include "controls/kest_data_control.h"

#include <QCheckBox>

// The check box bound to a yes/no field. A boolean field is ticked when
// true; any other field when its text is one of ValueChecked (";"-separated,
// any case), cleared when it is one of ValueUnchecked, and grey otherwise
// (an empty field). Ticking writes the first value of the list; the user
// toggles between ticked and cleared only. Like the other entry controls the
// value goes into the record on leaving and before a post.
class TKestDBCheckBox : public QCheckBox, public TKestDataControl
{
    Q_OBJECT

public:
    explicit TKestDBCheckBox(QWidget *parent = nullptr);
    explicit TKestDBCheckBox(const QString &caption, QWidget *parent = nullptr);
    ~TKestDBCheckBox() override;

    QString ValueChecked() const { return m_valueChecked; }
    void setValueChecked(const QString &values);
    QString ValueUnchecked() const { return m_valueUnchecked; }
    void setValueUnchecked(const QString &values);

    bool isReadOnly() const override { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // What a click on the box's label does: the dataset enters edit state
    // (unless it is editing already) and the field is toggled at once.
    void toggleField();

protected:
    QString controlText() const override;
    void setControlText(const QString &text) override;
    void showField(const Engine::Field *field) override;
    void writeField(Engine::Field &field) override;
    bool differsFromField(const Engine::Field &field) const override;
    void nextCheckState() override;

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Qt::CheckState fieldState(const Engine::Field &field) const;

    QString m_valueChecked = QStringLiteral("True");
    QString m_valueUnchecked = QStringLiteral("False");
    bool m_readOnly = false;
};
