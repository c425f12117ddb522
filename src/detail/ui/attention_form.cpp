/*
 * A dialog that edits a work request's flag note or discussion note through the shared TWorkNotes
 * object. The constructor asks startAttention for the note, fills the widgets from it and decides
 * whether the note counts as new. OK calls finishAttention with the memo and, in flag mode, the
 * typed names. Cancel calls cancelAttention, and m_finished keeps it from running after a finish.
 * In flag mode each edit of the names rewrites the memo through withFlagHeader. For a new flag, OK
 * depends on the names; otherwise it depends on the memo text.
 */
#include "detail/ui/attention_form.h"

#include "core/message_box.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TAttentionForm::TAttentionForm(TWorkNotes &notes, TWorkNotes::Attention mode, QWidget *parent)
    : QDialog(parent), m_notes(notes), m_mode(mode)
{
    setObjectName(QStringLiteral("AttentionForm"));
    const bool flag = mode == TWorkNotes::Attention::Flag;
    const qint64 marker = flag ? notes.flagMarker() : notes.discussMarker();
    // The returned note is read only inside this constructor. Later steps go through m_notes.
    const TWorkNotes::TNote &note = notes.startAttention(mode);
    // A note is new when it is unsaved and its comment id differs from the mode's marker. This
    // picks the window title and, for flags, whether OK needs names.
    m_newNote = note.unsaved && note.commentId != marker;
    // Kept for the header rewrites in namesChanged.
    m_author = note.author;
    if (flag)
        setWindowTitle(m_newNote ? QStringLiteral(" New Flag") : QStringLiteral(" Edit Flag"));
    else
        setWindowTitle(m_newNote ? QStringLiteral(" New Discuss Note") : QStringLiteral(" Edit Discuss Note"));
    setMinimumSize(455, flag ? 300 : 250);

    auto *layout = new QVBoxLayout(this);
    if (flag) {
        auto *panel = new QHBoxLayout;
        // "Select Names" arrives with the mail windows.
        m_selectNames = new QPushButton(QStringLiteral("Select Names&..."), this);
        m_selectNames->setObjectName(QStringLiteral("SelectNamesButton"));
        m_selectNames->setEnabled(false);
        m_names = new QLineEdit(this);
        m_names->setObjectName(QStringLiteral("NamesEdit"));
        QStringList shown;
        // Each stored recipient is checked on its own. A known name is shown in the form
        // checkNames returns, and an unknown one is shown as stored.
        for (const QString &name : note.recipients) {
            const TWorkNotes::TNames checked = notes.checkNames({name});
            shown << (checked.known.isEmpty() ? name : checked.known.first());
        }
        m_names->setText(shown.join(QStringLiteral("; ")));
        panel->addWidget(m_selectNames);
        panel->addWidget(m_names, 1);
        layout->addLayout(panel);
        // textEdited fires only on the user's edits, not on the setText above, so filling the box
        // does not rewrite the memo.
        connect(m_names, &QLineEdit::textEdited, this, &TAttentionForm::namesChanged);
    }
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("NoteMemo"));
    m_memo->setPlainText(note.text);
    layout->addWidget(m_memo, 1);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &TAttentionForm::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &TAttentionForm::reject);
    // Memo changes, including the ones namesChanged makes, recheck OK.
    connect(m_memo, &QPlainTextEdit::textChanged, this, &TAttentionForm::updateOk);
    updateOk();
}

QPushButton *TAttentionForm::okButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

void TAttentionForm::namesChanged()
{
    const TWorkNotes::TNames checked = m_notes.checkNames(TWorkNotes::splitNames(m_names->text()));
    const QString text = m_memo->toPlainText();
    const QString rewritten = TWorkNotes::withFlagHeader(text, checked.known, m_author);
    // The memo is replaced only on a real change, since setPlainText clears its undo history.
    if (rewritten != text)
        m_memo->setPlainText(rewritten);
    updateOk();
}

void TAttentionForm::updateOk()
{
    bool enabled = !m_memo->toPlainText().isEmpty();
    // For a new flag only the names count: names with an empty memo enable OK, and memo text
    // without names does not.
    if (m_mode == TWorkNotes::Attention::Flag && m_newNote)
        enabled = !TWorkNotes::splitNames(m_names->text()).isEmpty();
    okButton()->setEnabled(enabled);
}

void TAttentionForm::accept()
{
    // accept is public and also reached by Enter, so the disabled button is checked here as well.
    if (!okButton()->isEnabled())
        return;
    QStringList names;
    if (m_mode == TWorkNotes::Attention::Flag) {
        names = TWorkNotes::splitNames(m_names->text());
        const TWorkNotes::TNames checked = m_notes.checkNames(names);
        // Cancel in the warning returns without finishing, so the dialog stays open. On OK the
        // unknown names are still passed on in names.
        if (!checked.unknown.isEmpty()
            && messageBox(QStringLiteral("Unknown Recipients"),
                          QStringLiteral("The following names are not valid users:\r\r")
                              + checked.unknown.join(QStringLiteral(", "))
                              + QStringLiteral("\r\rThese users will not be included.\r\r"),
                          MsgIconWarning, MsgButtons::OkCancel)
                != IdOk)
            return;
    }
    // In discuss mode names stays empty.
    m_flagged = m_notes.finishAttention(m_mode, m_memo->toPlainText(), names);
    m_finished = true;
    QDialog::accept();
}

void TAttentionForm::reject()
{
    // Makes cancelAttention run at most once, and never after finishAttention.
    if (!m_finished) {
        m_notes.cancelAttention();
        m_finished = true;
    }
    QDialog::reject();
}
