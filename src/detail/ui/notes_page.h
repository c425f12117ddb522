#pragma once

#include "detail/ui/detail_page.h"
#include "detail/work_notes.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabBar;
class QToolButton;
class TAttentionForm;

// The Notes page of the detail window: one tab per note (the first note
// written first; the discussion and flag notes show their images), the note
// text with its author and date, and Show, Add, Delete and Clear. It also
// runs the window's Discuss and Flags commands through the "Attention"
// window. What it does is TWorkNotes'; the page shows it.
class TNotesPage : public TDetailPage
{
    Q_OBJECT

public:
    explicit TNotesPage(const TDetailPageContext &context, QWidget *parent = nullptr);
    ~TNotesPage() override;

    int showRequest(qint64 id, bool inserting) override;
    void updateCommands() override;
    void requestCancelled() override;
    void requestSaved() override;

    TWorkNotes &notes() const { return *m_notes; }
    QTabBar *tabBar() const { return m_tabs; }
    QPlainTextEdit *editor() const { return m_editor; }
    QLabel *noteLabel() const { return m_noteLabel; }
    QLineEdit *authorBox() const { return m_author; }
    QLineEdit *dateBox() const { return m_date; }
    QToolButton *button(const QString &objectName) const;
    // The note of the selected tab (0: none).
    qint64 currentNote() const;

    // --- commands
    void addNote();
    void deleteNote();
    void clearMarker();
    // The window's Discuss and Flags: the Attention window on this request.
    void discuss();
    void flag();
    // Selects the note with that number (message 8); false when it is not listed.
    bool selectNote(qint64 commentId);
    // The work request's edit was cancelled: the markers are derived again.
    void editCancelled(bool detailsChanged);

    // How the Attention window is shown (tests answer it): default exec().
    std::function<int(TAttentionForm &)> runAttention;

private:
    void tabSelected(int index);
    void textEdited();
    void showCurrent();
    void attention(TWorkNotes::Attention mode);
    void showMeOnTop();

    std::unique_ptr<TWorkNotes> m_notes;
    QTabBar *m_tabs = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QLabel *m_noteLabel = nullptr;
    QLineEdit *m_author = nullptr;
    QLineEdit *m_date = nullptr;
    QList<qint64> m_tabIds;
    qint64 m_current = 0;
    qint64 m_shownId = -1;
    bool m_filling = false;
};
