#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace Engine {
class Dataset;
class DataSource;
class Field;
} // namespace Engine

// What the entry controls share (the edit, the combos, the memo and the
// check box): the field they show through the engine's data links, the text
// the user changed, the linked label, the focus marker, the extra button that
// sits inside the focused box, and the hint a field rule replaced.
//
// A control shows the field's display text while it is not focused and its
// edit text while the user works in it. Only text the user (or the owner)
// changed is written back, on leaving the control and before every post, so
// a date or a number the user did not touch is never rewritten in the
// coarser form a control shows. Nothing here posts: leaving a control puts
// the text into the record buffer, and the owner saves the record.
//
// A control without DataSource and DataField is a plain box: it keeps its
// text and only takes part in the focus marker, label and buttons.
class TKestDataControl
{
public:
    virtual ~TKestDataControl();

    TKestDataControl(const TKestDataControl &) = delete;
    TKestDataControl &operator=(const TKestDataControl &) = delete;

    // --- the field
    Engine::DataSource *DataSource() const;
    void setDataSource(Engine::DataSource *source);
    const QString &DataField() const { return m_fieldName; }
    void setDataField(const QString &name);
    bool isBound() const;
    // The bound field of the open dataset; null while unbound or closed.
    Engine::Field *field() const;
    Engine::Dataset *dataset() const;

    // The control's own read-only setting (rules, the owner).
    virtual bool isReadOnly() const = 0;
    // Whether the user may change the value: the control is not read-only
    // and, when bound, the dataset is open and modifiable and the field writable.
    bool canModify() const;
    // Whether the text was changed since the field last gave it.
    bool isTextModified() const { return m_modified; }
    // The text for editing: what the user typed once changed, else the
    // field's edit text (a plain box: its text).
    QString editText() const;
    // Puts the text in as if the user had typed it and writes it into the
    // record buffer: the dataset enters edit state and the field takes the
    // text (nothing is posted). False, leaving everything as it was, when the
    // control may not be changed. A text the field refuses throws its error.
    bool enterText(const QString &text);
    // Writes what the user changed into the field; nothing when unchanged.
    // Throws the field's error for a text it refuses.
    void updateRecord();
    // Shows the field's value again, dropping what was typed.
    void reset();

    // --- label, focus marker, extra button
    // The field's label; a TKestLabel learns this control as its focus control.
    QLabel *DisplayLabel() const { return m_label; }
    void setDisplayLabel(QLabel *label);
    // 0: the label stays where it is; 1: it stands above the control (its
    // top one pixel above the height of a line of its font); 2: its top is
    // the control's top. The label follows when the control moves.
    int AlignLabel() const { return m_alignLabel; }
    void setAlignLabel(int align);
    // The image beside the focused field. One image serves every control of
    // a window: entering a control moves it onto the control's parent, two
    // pixels left of the control, and shows it; leaving hides it.
    QWidget *CursorImage() const { return m_cursorImage; }
    void setCursorImage(QWidget *image);
    // A small button shown inside the control's right edge while it has the
    // focus (a calendar button, an ellipsis); it never takes the focus itself.
    // Between entries it lives hidden on the control's parent.
    QWidget *ExtraButton() const { return m_extraButton; }
    void setExtraButton(QWidget *button);

    // --- hints
    // Sets the hint a field rule gives; the first call remembers the hint the
    // control had before, so that rules can be applied again.
    void setRuleHint(const QString &hint);
    // The hint from before the first rule hint, or the current hint when
    // no rule set one.
    QString rememberedHint() const;

    QWidget *control() const { return m_control; }
    // Whether the user is working in the control (entered and not yet left;
    // a pop-up or another window taking the focus for a while does not leave).
    bool isEntered() const { return m_entered; }
    // The entry control a widget is, or the box that holds it (a button
    // inside a box means the box); null for any other widget.
    static TKestDataControl *fromWidget(QWidget *widget);

protected:
    explicit TKestDataControl(QWidget *control);

    // --- each control's own way
    virtual QString controlText() const = 0;
    virtual void setControlText(const QString &text) = 0;
    // Shows the field's value: by default the edit text while entered and
    // changeable, else the display text.
    virtual void showField(const Engine::Field *field);
    // Writes the control's value into the field (the dataset is editing).
    virtual void writeField(Engine::Field &field);
    // Whether the control's value differs from the field's.
    virtual bool differsFromField(const Engine::Field &field) const;
    // The marker's top relative to the control's top: centred by default.
    virtual int markerOffset(int imageHeight) const;
    // Places the extra button inside the control and keeps the text clear of it.
    virtual void attachExtraButton(QWidget *button);
    virtual void detachExtraButton(QWidget *button);
    // What the control does on entering and leaving beyond the shared steps.
    virtual void entering() {}
    virtual void leaving() {}

    // --- for the subclasses' event handlers
    // On focus in: true when the control is entered (not when the focus only
    // comes back from a pop-up or another window).
    bool enterControl(int focusReason);
    // On focus out: writes the changed text back and leaves. A text the field
    // refuses is reported, and the focus comes back to the control; false then.
    bool leaveControl(int focusReason);
    // The shown text changed: it counts as the user's unless the field put it
    // there, and while the control has the focus the record enters edit state
    // (a control that may not be changed gets the field's text back).
    void controlTextChanged();
    // The control moved or was resized: the label and the marker follow.
    void controlGeometryChanged();
    // While set, text changes are the field's, not the user's.
    bool isLoading() const { return m_loading > 0; }
    // Runs f with text changes counted as the field's.
    template<typename F>
    void loading(F &&f)
    {
        ++m_loading;
        try {
            f();
        } catch (...) {
            --m_loading;
            throw;
        }
        --m_loading;
    }
    // Puts the dataset into edit state when the control may change; false
    // (with any error reported) otherwise.
    bool beginEdit();
    // The width of the extra button while it is inside the control, else 0.
    int extraButtonWidth() const;
    bool extraButtonAttached() const;
    // Reports an error the way the application reports errors.
    static void reportError(const QString &message);

private:
    class Link;
    friend class Link;

    void linkNotice(const Engine::Field *changed, bool wholeRecord);
    void placeMarker();
    void hideMarker();
    void alignLabel();

    QWidget *m_control;
    std::unique_ptr<Link> m_link;
    QString m_fieldName;
    bool m_modified = false;
    bool m_entered = false;
    bool m_destroying = false;
    bool m_startingEdit = false; // the control's own typing is starting an edit
    int m_loading = 0;
    QPointer<QLabel> m_label;
    int m_alignLabel = 0;
    QPointer<QWidget> m_cursorImage;
    QPointer<QWidget> m_extraButton;
    bool m_hintRemembered = false;
    QString m_rememberedHint;
};
