#pragma once

#include <QString>
#include <QStringList>

class TFormDefinition;
namespace Engine {
class Dataset;
}

// The custom-fields block of a printed or mailed work request: the fields of
// the work-request form laid out in columns as plain text, RTF or HTML, each
// field as a "[F!Label]" / "[F]" pair of placeholders that the template
// engine fills with the field's label and value.
//
// The tag's parameter lines are its options ([Options] of a private text):
//   BlankLines   leading spacer line, and rows whose cells are all empty kept (default on)
//   ColCount     output columns: text 1, RTF 1..2, HTML 1..4 (out of range: text 1, RTF/HTML 2)
//   Col1..Col4   the fields of each column, ";"-separated (default: the form's
//                columns, each field followed by its partner)
//   Label.size/color/face, Value.size/color/face   HTML font attributes
// Names are only matched against the dataset's fields; a name the dataset
// lacks is skipped.
class TQuilFormDetail
{
public:
    enum class Format { Text = 0, Rtf = 1, Html = 2 };

    // Rows per output column; longer columns are cut.
    static constexpr int MaxRows = 101;

    explicit TQuilFormDetail(const TFormDefinition &form);

    // The block's lines.
    QStringList render(const QStringList &options, Format format, const Engine::Dataset &workRequests) const;

private:
    const TFormDefinition &m_form;
};
