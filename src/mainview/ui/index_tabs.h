#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QList>
#include <QStringList>

// One button of the index bar: drawn raised, sunk while pressed, flat until
// the mouse is over it when the bar is flat, and with hot tracking its
// caption in the hot-track colour while the mouse is over it. It never takes
// the focus, so the value list keeps it.
class TIndexTabButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit TIndexTabButton(QWidget *parent = nullptr);

    bool isFlat() const { return m_flat; }
    void setFlat(bool flat);
    bool isHotTracked() const { return m_hotTrack; }
    void setHotTrack(bool hotTrack, const QColor &colour);
    // Whether the mouse is over the button.
    bool isHot() const { return m_hot; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_flat = false;
    bool m_hotTrack = false;
    bool m_hot = false;
    QColor m_hotColour;
};

// The lookup editor's index bar: a vertical strip of buttons beside the
// value list, "123" first and the alphabet split over the others (see
// IndexTabGroups). As many buttons as the height holds are shown; each is
// as high as the text "w" and 4 pixels. A click on a button tells its index
// and caption, and the text the value list moves to ("1" or the group's
// first letter in upper case).
class TIndexTabs : public QFrame
{
    Q_OBJECT

public:
    explicit TIndexTabs(QWidget *parent = nullptr);

    bool LowerCase() const { return m_lowerCase; }
    void setLowerCase(bool lowerCase);
    bool Flat() const { return m_flat; }
    void setFlat(bool flat);
    bool HotTrack() const { return m_hotTrack; }
    void setHotTrack(bool hotTrack);
    QColor HotTrackColor() const { return m_hotTrackColor; }
    void setHotTrackColor(const QColor &colour);
    // Pixels between two buttons, and around them all.
    int Gap() const { return m_gap; }
    void setGap(int gap);
    int BorderWidth() const { return m_border; }
    void setBorderWidth(int width);

    // The lookup editor's bar: lower-case captions, flat buttons with hot
    // tracking, a gap of 2 pixels, no border.
    void UseLookupEditorSettings();

    int buttonHeight() const;
    int ButtonCount() const { return int(m_buttons.size()); }
    TIndexTabButton *Button(int index) const;
    QStringList Captions() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void ButtonClick(int index, const QString &caption);
    // The text the value list moves to: "1" for "123", else the first letter
    // of the group in upper case.
    void SearchStart(const QString &start);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Makes the buttons the height holds, with their captions, and places them.
    void arrange();

    QList<TIndexTabButton *> m_buttons;
    bool m_lowerCase = false;
    bool m_flat = false;
    bool m_hotTrack = false;
    QColor m_hotTrackColor = Qt::blue;
    int m_gap = 2;
    int m_border = 1;
};
