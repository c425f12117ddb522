#pragma once

#include <QDialog>

#include <functional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Create Attachment" (captioned "New Attachment"): how to attach (copy and
// link, copy, link) and which file. OK is enabled while the path is not
// empty; a link to a file that is not on a shared drive is refused with
// "Cannot Link to Private File" and the dialog stays open.
class TAttachDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TAttachDialog(const QString &path = QString(), const QString &helpFile = QString(),
                           QWidget *parent = nullptr);

    // The kind chosen: TAttachments::CopyAndLink, Copy or Link.
    int kind() const;
    void setKind(int kind);
    // The path as stored (absolute and clean).
    QString path() const;
    void setPath(const QString &path);

    QLineEdit *pathBox() const { return m_path; }
    QLabel *fileIcon() const { return m_icon; }
    QPushButton *okButton() const;
    QPushButton *browseButton() const { return m_browse; }

    // The file dialog of Browse; tests answer it ("" for Cancel).
    std::function<QString(QWidget *parent)> chooseFile;

    void accept() override;

private:
    void browse();
    void pathChanged();

    QRadioButton *m_copyAndLink = nullptr;
    QRadioButton *m_copy = nullptr;
    QRadioButton *m_link = nullptr;
    QLineEdit *m_path = nullptr;
    QLabel *m_icon = nullptr;
    QPushButton *m_browse = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
