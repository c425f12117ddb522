#pragma once

#include "core/trace.h"

#include <QWidget>

class QPlainTextEdit;

// The trace window: every traced line as stamp, tab, caption, tab, text, with
// "Save Trace" and "Clear Trace". A top-level window at the top left corner.
class TTraceForm : public QWidget, public TTraceWindowSink
{
    Q_OBJECT

public:
    explicit TTraceForm(QWidget *parent = nullptr);
    ~TTraceForm() override;

    void AppendTraceLine(const QString &line) override;
    bool IsBeingDestroyed() const override { return m_destroying; }

    QString Text() const;
    // Writes every line to the file; false with the reason in errorText when it fails.
    bool SaveToFile(const QString &fileName, QString *errorText = nullptr) const;

public slots:
    void SaveTraceClick();
    void ClearTraceClick();

private:
    QPlainTextEdit *m_text = nullptr;
    bool m_destroying = false;
};
