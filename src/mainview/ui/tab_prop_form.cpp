/*
 * Provides the Tab Display Settings dialog and the static helpers that give a QTabBar its stored
 * look. The constructor reads TTabDisplaySettings from the settings store and shows them in an
 * exclusive group of style buttons and two check boxes. Each click updates m_settings, applies
 * them to the tab bar and writes them back at once, so OK only closes the dialog. apply() maps the
 * style to a shape, to scrolling or wrapping, and to wide tabs, and gives the Buttons style a
 * style sheet whose tab height is worked out from the font.
 */
#include "mainview/ui/tab_prop_form.h"

#include "core/settings_store.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Side tabs and buttons draw the current tab sunken, as a pressed button.
const QString ButtonsSheet = QStringLiteral(
    "QTabBar::tab { border: 2px outset palette(mid); padding: 2px 8px; margin: 1px; min-height: %1px; }"
    "QTabBar::tab:selected { border-style: inset; background: palette(midlight); }");

// Top, Buttons and any unknown style value all fall to the default, RoundedNorth.
QTabBar::Shape shapeOf(int style)
{
    switch (style) {
    case TTabDisplaySettings::Left:
        return QTabBar::RoundedWest;
    case TTabDisplaySettings::Right:
        return QTabBar::RoundedEast;
    case TTabDisplaySettings::Bottom:
        return QTabBar::RoundedSouth;
    default:
        return QTabBar::RoundedNorth;
    }
}

} // namespace

TTabPropForm::TTabPropForm(QTabBar *tabBar, TSettingsStore &registry, QWidget *parent)
    : QDialog(parent)
    , m_tabBar(tabBar)
    , m_registry(registry)
{
    setObjectName(QStringLiteral("TabPropForm"));
    setWindowTitle(QStringLiteral("Tab Display Settings"));
    m_settings.read(registry);

    auto *layout = new QVBoxLayout(this);
    auto *styles = new QHBoxLayout;
    m_styles = new QButtonGroup(this);
    // Each style's tag becomes its button id in the group, so m_styles->id(button) yields the
    // style directly.
    const std::pair<const char *, int> buttons[] = {
        {"Top", TTabDisplaySettings::Top},   {"Bottom", TTabDisplaySettings::Bottom},
        {"Left", TTabDisplaySettings::Left}, {"Right", TTabDisplaySettings::Right},
        {"Buttons", TTabDisplaySettings::Buttons},
    };
    for (const auto &[text, tag] : buttons) {
        auto *button = new QToolButton(this);
        button->setText(QString::fromLatin1(text));
        button->setCheckable(true);
        button->setAutoRaise(false);
        m_styles->addButton(button, tag);
        styles->addWidget(button);
    }
    layout->addLayout(styles);
    m_lines = new QCheckBox(QStringLiteral("&Multiple Lines"), this);
    m_wide = new QCheckBox(QStringLiteral("&Wide Tabs"), this);
    layout->addWidget(m_lines);
    layout->addWidget(m_wide);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    layout->addWidget(m_ok, 0, Qt::AlignRight);

    // If the stored style has no button, every button stays unchecked.
    if (QAbstractButton *current = m_styles->button(m_settings.style))
        current->setChecked(true);
    // The boxes are set before the signals are connected, so filling in the dialog does not apply
    // or write anything.
    m_lines->setChecked(m_settings.multipleLines);
    m_wide->setChecked(m_settings.wideTabs);
    updateState();

    connect(m_styles, &QButtonGroup::buttonClicked, this, &TTabPropForm::styleClicked);
    connect(m_lines, &QCheckBox::toggled, this, &TTabPropForm::optionsChanged);
    connect(m_wide, &QCheckBox::toggled, this, &TTabPropForm::optionsChanged);
    connect(m_ok, &QPushButton::clicked, this, &TTabPropForm::accept);
}

QToolButton *TTabPropForm::styleButton(int tag) const
{
    return qobject_cast<QToolButton *>(m_styles->button(tag));
}

void TTabPropForm::styleClicked(QAbstractButton *button)
{
    // The style is stored by button id, which matches the TTabDisplaySettings tag.
    m_settings.style = m_styles->id(button);
    changed();
}

void TTabPropForm::optionsChanged()
{
    m_settings.multipleLines = m_lines->isChecked();
    m_settings.wideTabs = m_wide->isChecked();
    changed();
}

void TTabPropForm::changed()
{
    updateState();
    apply(m_tabBar, m_settings);
    // Every change is written at once; the dialog has no Cancel, so nothing is rolled back.
    m_settings.write(m_registry);
}

void TTabPropForm::updateState()
{
    // When the style does not allow the options, both boxes are disabled, but their values stay in
    // m_settings.
    const bool lines = TTabDisplaySettings::linesApply(m_settings.style);
    m_lines->setEnabled(lines);
    m_wide->setEnabled(lines);
}

void TTabPropForm::edit(QTabBar *tabBar, TSettingsStore &registry, QWidget *parent)
{
    TTabPropForm form(tabBar, registry, parent);
    // The result is ignored, since every change has already been applied and stored.
    form.exec();
}

void TTabPropForm::apply(QTabBar *tabBar, TSettingsStore &registry)
{
    TTabDisplaySettings settings;
    settings.read(registry);
    apply(tabBar, settings);
}

void TTabPropForm::apply(QTabBar *tabBar, const TTabDisplaySettings &settings)
{
    // A null tab bar is skipped.
    if (!tabBar)
        return;
    const bool options = TTabDisplaySettings::linesApply(settings.style);
    tabBar->setShape(shapeOf(settings.style));
    // Qt's tab bar keeps one row: without multiple lines the tabs scroll,
    // with them every tab stays in view at its full text.
    const bool lines = options && settings.multipleLines;
    tabBar->setUsesScrollButtons(!lines);
    tabBar->setElideMode(Qt::ElideNone);
    tabBar->setExpanding(options && settings.wideTabs);
    // Tab height: the text height of "XWQ" + 6, doubled + 6 with multiple lines.
    const int textHeight = QFontMetrics(tabBar->font()).boundingRect(QStringLiteral("XWQ")).height();
    // For example, a text height of 16 gives 22 for a single line and 2 × 22 + 6 = 50 with
    // multiple lines.
    const int height = lines ? 2 * (textHeight + 6) + 6 : textHeight + 6;
    // Every other style clears the sheet, so the sunken button look does not stay after switching
    // away from Buttons.
    tabBar->setStyleSheet(settings.style == TTabDisplaySettings::Buttons ? ButtonsSheet.arg(height) : QString());
}
