/*
 * Handles a work request's date boxes: which of them may be edited, whether typed open and close
 * dates are valid and in order, and how to undo on cancel. Field names come from the catalog and
 * are looked up in the dataset on each use. remember records the dataset state and the open and
 * close texts; it must run before cancel, which either restores those texts or cancels the
 * record's edit.
 */
#include "detail/date_info.h"

#include "database/catalog.h"
#include "platform/engine/dataset.h"
#include "platform/engine/date_edit_text.h"
#include "platform/engine/engine_error.h"
#include "platform/engine/field.h"

namespace {

const QString InvalidTitle = QStringLiteral("Invalid DateTime");

} // namespace

TDateInfo::TDateInfo(Engine::Dataset &workRequest, const TCatalog &catalog, bool mayEdit,
                     std::function<bool(const QString &)> isProtected)
    : m_workRequest(workRequest), m_catalog(catalog), m_mayEdit(mayEdit), m_isProtected(std::move(isProtected))
{
}

QString TDateInfo::fieldName(Box box) const
{
    const TFieldNames &f = m_catalog.fields();
    switch (box) {
    case DaysOpen: return f.daysOpen;
    case CreateDate: return f.createDate;
    case OpenDate: return f.openDate;
    case CloseDate: return f.closeDate;
    case Updated: return f.updated;
    case BoxCount: break;
    }
    return QString();
}

Engine::Field *TDateInfo::field(Box box) const
{
    return m_workRequest.findField(fieldName(box));
}

QString TDateInfo::label(Box box) const
{
    const Engine::Field *f = field(box);
    return f ? f->displayLabel() : fieldName(box);
}

bool TDateInfo::isEditable(Box box) const
{
    // Days open and the updated date are only ever shown, never edited.
    if (box != CreateDate && box != OpenDate && box != CloseDate)
        return false;
    const Engine::Field *f = field(box);
    if (!f || !m_mayEdit || f->isReadOnly() || !m_workRequest.canModify())
        return false;
    if (m_isProtected && m_isProtected(f->fieldName()))
        return false;
    // A close date can be changed only when the record already has one.
    return box != CloseDate || !f->isNull();
}

void TDateInfo::remember()
{
    const Engine::DatasetState state = m_workRequest.state();
    m_wasEditing = state == Engine::DatasetState::Edit || state == Engine::DatasetState::Insert;
    const Engine::Field *open = field(OpenDate);
    const Engine::Field *close = field(CloseDate);
    m_openText = open ? open->text() : QString();
    m_closeText = close ? close->text() : QString();
}

std::optional<double> TDateInfo::readDate(Box box, const QString &text, std::optional<TProblem> &problem) const
{
    const QString trimmed = text.trimmed();
    // Empty text, or text not starting with a digit, fails before any conversion, so "-1/2" is
    // rejected.
    if (trimmed.isEmpty() || !trimmed.at(0).isDigit()) {
        problem = TProblem{box, InvalidTitle, QStringLiteral("Invalid DateTime.")};
        return std::nullopt;
    }
    const Engine::Field *f = field(box);
    const std::optional<double> day =
        Engine::DateEditText::toDayNumber(QStringView(trimmed), f ? f->dataType() : Engine::FieldType::DateTime);
    if (!day) {
        // The conversion's own words, as the box would give them on leaving.
        problem = TProblem{box, InvalidTitle, QStringLiteral("'%1' is not a date.").arg(trimmed)};
        return std::nullopt;
    }
    // A conversion yielding day number zero is refused as well.
    if (*day == 0) {
        problem = TProblem{box, InvalidTitle, QStringLiteral("Invalid DateTime.")};
        return std::nullopt;
    }
    return day;
}

std::optional<TDateInfo::TProblem> TDateInfo::check(const QString &openText, const QString &closeText) const
{
    std::optional<TProblem> problem;
    std::optional<double> open;
    std::optional<double> close;
    // Only editable boxes are read, and the open date is checked first, so its problem is the one
    // reported.
    if (isEditable(OpenDate)) {
        open = readDate(OpenDate, openText, problem);
        if (problem)
            return problem;
    }
    if (isEditable(CloseDate)) {
        close = readDate(CloseDate, closeText, problem);
        if (problem)
            return problem;
    }
    // The order of the two dates holds whichever of them may be changed.
    const auto valueOf = [this](Box box, const std::optional<double> &typed) -> std::optional<double> {
        // A typed value is preferred; otherwise the stored value is used, and a null field skips
        // the order test.
        if (typed)
            return typed;
        const Engine::Field *f = field(box);
        if (!f || f->isNull())
            return std::nullopt;
        return f->asFloat();
    };
    const std::optional<double> openDay = valueOf(OpenDate, open);
    const std::optional<double> closeDay = valueOf(CloseDate, close);
    // Open 36000 with close 35999 fails; equal days pass.
    if (openDay && closeDay && *openDay > *closeDay)
        return TProblem{isEditable(OpenDate) ? OpenDate : CloseDate, InvalidTitle,
                        QStringLiteral("Invalid DateTime.\rThe Close date cannot be before the open date.")};
    return std::nullopt;
}

void TDateInfo::cancel()
{
    // The window closes whatever happens here; the save checks the record again.
    const auto ignoringErrors = [](auto step) {
        try {
            step();
        } catch (const Engine::EngineError &) {
        }
    };
    // The record was already being edited before the dialog, so only the two date texts are put
    // back instead of cancelling the whole record.
    if (m_wasEditing) {
        ignoringErrors([this] {
            if (Engine::Field *open = field(OpenDate))
                open->setText(m_openText);
        });
        ignoringErrors([this] {
            if (Engine::Field *close = field(CloseDate))
                close->setText(m_closeText);
        });
    } else if (m_workRequest.state() == Engine::DatasetState::Edit
               || m_workRequest.state() == Engine::DatasetState::Insert) {
        ignoringErrors([this] { m_workRequest.cancel(); });
    }
}
