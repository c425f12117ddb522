#pragma once

#include "detail/date_info.h"

#include <QDialog>

#include <array>

class QLabel;
class TKestDBEdit;
namespace Engine {
class DataSource;
}

// The "Date Information" drop-down of the detail window: the work request's
// five dates in boxes bound to its fields, opened modal below the Days Open
// box. The dates the user may change are typed or picked in the calendar;
// OK keeps them in the record (the work request saves them), Cancel puts
// back what they were.
class TDateInfoForm : public QDialog
{
    Q_OBJECT

public:
    // `source`: the detail window's data source of the work request.
    TDateInfoForm(Engine::DataSource *source, const TCatalog &catalog, bool mayEdit,
                  std::function<bool(const QString &fieldName)> isProtected, QWidget *parent = nullptr);

    // Places the window with its right edge on the anchor's and its top just below it.
    void placeBelow(const QWidget *anchor);

    TKestDBEdit *box(TDateInfo::Box box) const { return m_boxes.at(size_t(box)); }
    QLabel *label(TDateInfo::Box box) const { return m_labels.at(size_t(box)); }
    const TDateInfo &info() const { return m_info; }

    // OK: the checks, then the texts go into the record. False (the window
    // stays open, the focus on the box at fault) when a check fails.
    bool confirm();
    // Cancel: the remembered texts back, or the edit cancelled.
    void cancelDates();

    void accept() override;
    void reject() override;

private:
    TDateInfo m_info;
    std::array<TKestDBEdit *, TDateInfo::BoxCount> m_boxes{};
    std::array<QLabel *, TDateInfo::BoxCount> m_labels{};
};
