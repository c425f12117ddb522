#pragma once

#include <QString>

#include <functional>
#include <optional>

class TCatalog;
namespace Engine {
class Dataset;
class Field;
} // namespace Engine

// What the Date Information drop-down decides, without its widgets: which
// of the work request's five dates the user may change, whether the texts
// of the open and close dates may be confirmed, and what Cancel puts back.
// The boxes write straight into the work request's fields; the work request
// saves them.
class TDateInfo
{
public:
    enum Box { DaysOpen, CreateDate, OpenDate, CloseDate, Updated, BoxCount };

    // A text that cannot be confirmed: the message to show and the box the
    // focus goes back to.
    struct TProblem
    {
        Box box;
        QString title;
        QString message;
    };

    // `mayEdit`: the user has the right to edit work requests; `isProtected`
    // tells whether a field's rule protects it from this user (none: nothing is).
    TDateInfo(Engine::Dataset &workRequest, const TCatalog &catalog, bool mayEdit,
              std::function<bool(const QString &fieldName)> isProtected = {});

    QString fieldName(Box box) const;
    // The bound field; null when the work request has no such field.
    Engine::Field *field(Box box) const;
    // The field's display label.
    QString label(Box box) const;
    // Create and Open Date with the right, unprotected and writable fields;
    // the close date the same and only when it holds a date. Days Open and
    // Last Update never.
    bool isEditable(Box box) const;

    // At opening: whether the work request was being edited, and the texts of
    // the open and close dates (Cancel puts them back).
    void remember();
    bool wasEditing() const { return m_wasEditing; }

    // The check on closing, given the texts of the open and close boxes: each
    // editable one must begin with a digit and read as a date; an open date
    // after a close date is refused. Nothing when both may be confirmed.
    std::optional<TProblem> check(const QString &openText, const QString &closeText) const;

    // Cancel: a work request that was being edited gets the remembered texts
    // back; otherwise its edit (which typing in a box started) is cancelled.
    // Errors are ignored: the window closes either way.
    void cancel();
    const QString &rememberedOpenText() const { return m_openText; }
    const QString &rememberedCloseText() const { return m_closeText; }

private:
    std::optional<double> readDate(Box box, const QString &text, std::optional<TProblem> &problem) const;

    Engine::Dataset &m_workRequest;
    const TCatalog &m_catalog;
    bool m_mayEdit;
    std::function<bool(const QString &)> m_isProtected;
    bool m_wasEditing = false;
    QString m_openText;
    QString m_closeText;
};
