#pragma once

#include "detail/work_notes.h"

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The "Attention" window of the detail window's Discuss and Flags commands:
// it edits the work request's discussion note or flag note (or starts one)
// through TWorkNotes. In flag mode the upper panel holds the flagged users;
// each change of the names rewrites the note's first line when it is the
// "--- [... flagged by ...] ---" header. OK asks about names that are no
// users (OK keeps them out of the header but stores them as typed, Cancel
// keeps the window open); Cancel drops the window's edits.
class TAttentionForm : public QDialog
{
    Q_OBJECT

public:
    TAttentionForm(TWorkNotes &notes, TWorkNotes::Attention mode, QWidget *parent = nullptr);

    // After OK in flag mode: whether the user is among the flagged names.
    bool flagged() const { return m_flagged; }

    QPlainTextEdit *memo() const { return m_memo; }
    QLineEdit *namesBox() const { return m_names; }
    QPushButton *selectNamesButton() const { return m_selectNames; }
    QPushButton *okButton() const;

    void accept() override;
    void reject() override;

private:
    void namesChanged();
    void updateOk();

    TWorkNotes &m_notes;
    TWorkNotes::Attention m_mode;
    bool m_newNote = false;
    QString m_author;
    QLineEdit *m_names = nullptr;
    QPushButton *m_selectNames = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    bool m_flagged = false;
    bool m_finished = false;
};
