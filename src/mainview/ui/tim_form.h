#pragma once

#include "mainview/main_view_environment.h"

#include <QMainWindow>

// The main window: the record-set tabs of the work-request table, the paged
// grid of the current tab, the toolbar and the status bar.
class TTimForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TTimForm(const TMainViewEnvironment &environment, QWidget *parent = nullptr);
    ~TTimForm() override;

    // True once the first tab is shown and the window takes change notices.
    bool isReady() const { return m_ready; }

signals:
    void ready();

protected:
    bool event(QEvent *event) override;

private:
    void handleMessage(int code);

    TMainViewEnvironment m_env;
    bool m_ready = false;
};
