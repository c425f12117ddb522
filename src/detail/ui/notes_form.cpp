/*
 * Shows the usage notes of one table field in a read-only memo window. Its context menu offers
 * font, bold, stay on top and close. The memo font is read from the registry when the window is
 * built. The window geometry is restored only on the first showNotes. Both are written back on
 * close and again on destruction. showNotes loads the text through TUsageNotes, sets the title,
 * and then shows, raises and activates the window.
 */
#include "detail/ui/notes_form.h"

#include "core/font_settings.h"
#include "core/message_box.h"
#include "platform/engine/dataset.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"
#include "platform/ui/window_geometry.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Placement and the memo font share this registry section; the font's keys carry the "Memo"
// prefix.
const QString PlacementSection = QStringLiteral("NotesView");
const QString FontPrefix = QStringLiteral("Memo");

} // namespace

TNotesForm::TNotesForm(Engine::Database *database, const TCatalog &catalog, TSettingsStore *registry, QWidget *parent)
    : QWidget(parent, Qt::Window), m_notes(database, catalog), m_registry(registry)
{
    setObjectName(QStringLiteral("NotesForm"));
    setWindowTitle(QStringLiteral("Usage Notes"));
    resize(360, 240);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("NotesMemo"));
    m_memo->setReadOnly(true);
    // With ActionsContextMenu, the actions added by `item` become the memo's right-click menu.
    m_memo->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);

    // Each action is named and parented to the window, so action() can find it by its object name.
    const auto item = [this](const char *name, const QString &text, auto slot) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        m_memo->addAction(action);
        return action;
    };
    item("FontItem", QStringLiteral("Font"), [this] {
        bool ok = false;
        // Cancelling the dialog keeps the current font.
        const QFont font = QFontDialog::getFont(&ok, m_memo->font(), this);
        if (ok)
            m_memo->setFont(font);
    });
    QAction *bold = item("BoldFontItem", QStringLiteral("Bold Font"), [this](bool checked) { setBoldFont(checked); });
    bold->setCheckable(true);
    QAction *top = item("StayOnTopItem", QStringLiteral("Stay on Top"), [this](bool checked) { setStaysOnTop(checked); });
    top->setCheckable(true);
    item("CloseItem", QStringLiteral("Close"), [this] { close(); });

    if (m_registry) {
        // Only the stored font is used from the result. The Bold item is checked to match it, so
        // the menu starts in step with the memo.
        const TStoredFont stored = TStoredFont::read(*m_registry, PlacementSection, FontPrefix, m_memo->font(), Qt::black);
        m_memo->setFont(stored.font);
        bold->setChecked(stored.font.bold());
    }
}

TNotesForm::~TNotesForm()
{
    // Saving here as well covers a window destroyed without ever getting a close event.
    savePlacement();
}

QAction *TNotesForm::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

bool TNotesForm::staysOnTop() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TNotesForm::setStaysOnTop(bool onTop)
{
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown)
        show(); // changing the flags hides the window
    // setChecked emits toggled, not triggered, so keeping the menu item in step does not call this
    // method again.
    if (QAction *top = action(QStringLiteral("StayOnTopItem")))
        top->setChecked(onTop);
}

void TNotesForm::setBoldFont(bool bold)
{
    QFont font = m_memo->font();
    font.setBold(bold);
    m_memo->setFont(font);
    if (QAction *item = action(QStringLiteral("BoldFontItem")))
        item->setChecked(bold);
}

void TNotesForm::showNotes(const Engine::Dataset *dataset, const QString &fieldName)
{
    // With no dataset, or no field of that name, the field name itself becomes the label.
    const Engine::Field *field = dataset ? dataset->findField(fieldName) : nullptr;
    showNotes(TUsageNotes::tableNameOf(dataset), fieldName, field ? field->displayLabel() : fieldName);
}

void TNotesForm::showNotes(const QString &tableName, const QString &fieldName, const QString &label)
{
    QString text;
    // If the engine throws, the memo is cleared because the text stays empty, and the window is
    // still shown.
    try {
        m_notes.show(tableName, fieldName);
        text = m_notes.help();
    } catch (const Engine::EngineError &error) {
        // Shown, not hidden behind an empty memo that would read as "no notes".
        messageBox(QStringLiteral("Usage Notes"), error.message(), MsgIconStop);
    }
    m_memo->setPlainText(text);
    setWindowTitle(TUsageNotes::caption(label));
    // Geometry is restored only once, so a later showNotes keeps the place the user moved the
    // window to.
    if (!m_placed && m_registry) {
        restoreWindowGeometry(this, *m_registry, PlacementSection, true);
        m_placed = true;
    }
    // A minimized window is restored first; show() alone would leave it minimized.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TNotesForm::closeEvent(QCloseEvent *event)
{
    savePlacement();
    QWidget::closeEvent(event);
}

void TNotesForm::savePlacement()
{
    if (!m_registry)
        return;
    // Geometry is written only after it was restored once; the font is always written.
    if (m_placed)
        saveWindowGeometry(this, *m_registry, PlacementSection, true);
    TStoredFont stored;
    stored.font = m_memo->font();
    stored.write(*m_registry, PlacementSection, FontPrefix);
}
