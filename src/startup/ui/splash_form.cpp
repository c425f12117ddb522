/*
 * Builds the start-up window entirely from code. It holds a badge painted into a pixmap, the title
 * with an "-SQL" label shown only in SQL mode, the product line, the version, and a status line
 * that start-up steps rewrite through setStatus(). Its window flags decide whether it floats above
 * other windows. dropTopMost() clears that hint and shows the window again, because changing flags
 * hides it.
 */
#include "startup/ui/splash_form.h"

#include "core/startup_state.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// The product picture: a drawn badge, so the window needs no image files.
QPixmap productPicture()
{
    // The rounded square is inset 4 pixels on each side (96 − 2 × 4 = 88), leaving a transparent
    // margin around the antialiased edge.
    QPixmap picture(96, 96);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x4e, 0x79));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(4, 4, 88, 88), 16, 16);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(56);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(4, 4, 88, 88), Qt::AlignCenter, QStringLiteral("K"));
    return picture;
}

} // namespace

TSplashForm::TSplashForm(bool sqlMode, bool keepOnTop, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | (keepOnTop ? Qt::WindowStaysOnTopHint : Qt::Widget))
{
    setWindowTitle(KestTitles::Application);
    setObjectName(QStringLiteral("SplashForm"));

    auto *picture = new QLabel(this);
    picture->setPixmap(productPicture());

    m_title = new QLabel(KestTitles::Long, this);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    m_sql = new QLabel(QStringLiteral("-SQL"), this);
    QFont sqlFont = m_sql->font();
    sqlFont.setPointSize(20);
    sqlFont.setBold(true);
    m_sql->setFont(sqlFont);
    m_sql->setVisible(sqlMode);

    auto *product = new QLabel(productLine(), this);
    const QString version = QCoreApplication::applicationVersion();
    // An empty application version shows as "Version ?".
    m_version = new QLabel(QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("?") : version), this);
    auto *vendor = new QLabel(QStringLiteral("Morvane work-request tracking for teams that share one database."), this);
    vendor->setWordWrap(true);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText); // start-up steps name folders and files

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_sql);
    titleRow->addStretch();

    auto *texts = new QVBoxLayout;
    texts->addLayout(titleRow);
    texts->addWidget(product);
    texts->addWidget(m_version);
    texts->addStretch();
    texts->addWidget(vendor);
    texts->addWidget(m_status);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(18);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    setFixedSize(480, 200);
}

void TSplashForm::setStatus(const QString &text)
{
    m_status->setText(text);
    // repaint() draws at once, whereas update() would wait for the event loop, which start-up work
    // may not return to between steps; a hidden window needs no drawing.
    if (isVisible())
        m_status->repaint();
}

void TSplashForm::dropTopMost()
{
    if (!(windowFlags() & Qt::WindowStaysOnTopHint))
        return;
    const bool visible = isVisible();
    // Changing window flags hides a shown widget, so a visible splash is shown again afterwards.
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (visible)
        show();
}
