/*
 * A top-level widget that shows trace lines and acts as the trace routine's window sink. The
 * constructor builds a tool bar and a read-only fixed-pitch text view, with tab stops that line up
 * the stamp, caption and text columns. It then registers the form with TraceLog. The destructor
 * marks the form as being destroyed before unregistering it, so a trace call in between drops its
 * line. The two slots save the shown text to a file the user picks, or clear it.
 */
#include "core/ui/trace_form.h"

#include "core/message_box.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QToolBar>
#include <QVBoxLayout>

TTraceForm::TTraceForm(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Trace"));
    // Closing deletes the form, and its destructor unregisters it; a closed but living form would
    // otherwise still receive every line.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *tools = new QToolBar(this);
    tools->addAction(QStringLiteral("Save Trace"), this, &TTraceForm::SaveTraceClick);
    tools->addAction(QStringLiteral("Clear Trace"), this, &TTraceForm::ClearTraceClick);

    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    if (!QFontDatabase::hasFamily(font.family()))
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_text->setFont(font);
    // Tab stops at 87 and 150 dialog units (a dialog unit is a quarter of the average character width).
    const qreal unit = m_text->fontMetrics().averageCharWidth() / 4.0;
    QTextOption option = m_text->document()->defaultTextOption();
    option.setTabs({QTextOption::Tab(87 * unit, QTextOption::LeftTab),
                    QTextOption::Tab(150 * unit, QTextOption::LeftTab)});
    m_text->document()->setDefaultTextOption(option);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_text);

    resize(640, 360);
    move(0, 0);
    // Registered last, because AppendTraceLine needs m_text to exist.
    TraceLog::setWindow(this);
}

TTraceForm::~TTraceForm()
{
    // Set before unregistering so any trace call that still finds this form skips it.
    m_destroying = true;
    TraceLog::setWindow(nullptr);
}

void TTraceForm::AppendTraceLine(const QString &line)
{
    m_text->appendPlainText(line);
    // Paints at once, so lines show even while the traced work keeps the event loop from running.
    m_text->repaint();
}

QString TTraceForm::Text() const
{
    return m_text->toPlainText();
}

bool TTraceForm::SaveToFile(const QString &fileName, QString *errorText) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file unchanged.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    file.write(Text().toUtf8());
    // toPlainText has no line feed after the last line, so one is added here.
    file.write("\n");
    if (!file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    return true;
}

void TTraceForm::SaveTraceClick()
{
    QFileDialog dialog(this, QStringLiteral("Save File"), QString(), QStringLiteral("Text Files (*.txt)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // A cancelled dialog, or one with no file chosen, saves nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();
    QString error;
    if (!SaveToFile(fileName, &error))
        messageBox(QStringLiteral("Save Trace"), QStringLiteral("Cannot save %1:\r%2").arg(fileName, error),
                   MsgIconStop);
}

void TTraceForm::ClearTraceClick()
{
    m_text->clear();
}
