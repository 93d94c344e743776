/*
 * Builds the about dialog: a raised panel holding a painted picture, the program name in a larger
 * bold font, the version from kProgramVersion and a one-line description, above a centred OK
 * button. The picture is painted once, during construction. The layout fixes the dialog's size,
 * and the dialog centres itself on the screen whenever the program shows it.
 */
#include "AboutBox.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "DialogFrame.h"
#include "DialogPlacement.h"
#include "Icons.h"

namespace vantorel {

namespace {

constexpr int kPictureWidth = 265;
constexpr int kPictureHeight = 161;

// The program's picture filling the box's picture area: the phone on a soft backdrop, so the
// wide area is covered without distorting the phone.
QPixmap AboutPicture()
{
    // Painted at exactly the label's fixed size, so the label's scaled contents never stretch it.
    QPixmap picture(kPictureWidth, kPictureHeight);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A vertical gradient from a light blue at the top to near white at the bottom, behind the
    // phone.
    QLinearGradient backdrop(0, 0, 0, kPictureHeight);
    backdrop.setColorAt(0, QColor(0xdd, 0xec, 0xfb));
    backdrop.setColorAt(1, QColor(0xfa, 0xfc, 0xff));
    p.fillRect(picture.rect(), backdrop);
    // Leaves 4 pixels above and below the phone: 161 - 8 = 153.
    const int side = kPictureHeight - 8;
    // The 256-pixel icon is shrunk to fit 153 by 153, keeping its aspect; a square icon then sits
    // at x = (265 - 153) / 2 = 56, y = (161 - 153) / 2 = 4.
    const QPixmap phone = ProgramIcon().pixmap(256).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.drawPixmap((kPictureWidth - phone.width()) / 2, (kPictureHeight - phone.height()) / 2, phone);
    return picture;
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setLineWidth(2);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setFixedSize(kPictureWidth, kPictureHeight);
    ProgramIcon->setFrameShape(QFrame::Panel);
    ProgramIcon->setFrameShadow(QFrame::Sunken);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(AboutPicture());

    ProductName = new QLabel(QStringLiteral("Vantorel"), panel);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont nameFont = ProductName->font();
    nameFont.setBold(true);
    // Scales the inherited size, so a 10-point dialog font gives a 16-point name.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.6);
    ProductName->setFont(nameFont);

    Version = new QLabel(QStringLiteral("Version: %1").arg(QString::fromLatin1(kProgramVersion)), panel);
    Version->setObjectName(QStringLiteral("Version"));

    Comments = new QLabel(QStringLiteral("Logos and wallpapers for mobile phones"), panel);
    Comments->setObjectName(QStringLiteral("Comments"));
    // Wraps so a long description grows the fixed dialog in height rather than in width.
    Comments->setWordWrap(true);

    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(10, 10, 10, 10);
    panelLayout->setSpacing(6);
    panelLayout->addWidget(ProgramIcon, 0, Qt::AlignHCenter);
    panelLayout->addSpacing(4);
    panelLayout->addWidget(ProductName);
    panelLayout->addWidget(Version);
    panelLayout->addWidget(Comments);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    // The only button; closing the window instead rejects the dialog.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(panel);
    layout->addLayout(buttons);
    // A fixed dialog: the layout's size is the window's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FitCaption(*this);
}

void TAboutBox::showEvent(QShowEvent *event)
{
    // Centred on the screen, not on the main window that owns it.
    if (!event->spontaneous())
        CentreOnScreen(*this);
    QDialog::showEvent(event);
}

} // namespace vantorel
