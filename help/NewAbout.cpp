// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/NewAbout.h"

#include "components/widgets/AccessibleDecor.h"
#include "help/HelpCore.h"
#include "help/SkEasterEgg.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QTextEdit>

// Resources of a static library are registered by name, outside any namespace.
static void InitHelpResources() {
    Q_INIT_RESOURCE(lectavo_help);
}

namespace lectavo {

namespace {

// The box is laid out in fixed pixel coordinates inside this 360 by 400 area, and the geometry of
// every control below depends on these two numbers.
constexpr int kFormWidth = 360;
constexpr int kFormHeight = 400;
// The logo's pixel size: the SVG is drawn scaled into exactly this rectangle, whatever size the
// drawing itself declares.
constexpr int kLogoWidth = 191;
constexpr int kLogoHeight = 175;
const QColor kSilver(0xC0, 0xC0, 0xC0);
// Light cyan: red 0xCA, green and blue 0xFF.
const QColor kLightCyan(0xCA, 0xFF, 0xFF);

// Sets both Window, which an ordinary widget fills, and Base, which text editors fill, with black
// text, so the colour and its contrast hold whatever palette the desktop supplies.
// autoFillBackground makes the widget paint the Window colour at all.
void SetBackground(QWidget *w, const QColor &color) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::WindowText, Qt::black);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QPixmap Logo() {
    // Registers the library's resources before the ":/help/" path is read. Without this the
    // renderer finds no file, draws nothing, and the label shows an empty transparent picture.
    InitHelpResources();
    // Premultiplied ARGB filled with transparent, so the parts the drawing leaves empty let the
    // silver background show through.
    QImage image(kLogoWidth, kLogoHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/help/logo.svg"));
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, kLogoWidth, kLogoHeight));
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

QString TfrmAbout::HiddenWord() {
    return QStringLiteral("ECHO");
}

QString TfrmAbout::CopyrightText() {
    // Six short lines, so that none wraps: the program's notice and address, a blank line, and
    // the speech engine's credit with its own notice.
    return QStringLiteral("Copyright \u00A9 2026 the Lectavo developers.\n"
                          "Free software: GNU GPL version 3 or later.\n"
                          "%1\n"
                          "\n"
                          "Speaks through eSpeak NG, the open speech engine,\n"
                          "\u00A9 J. Duddington, R. H. Dunn et al., GPL-3.0-or-later.")
        .arg(QString::fromLatin1(kWebSiteAddress));
}

QString TfrmAbout::CreditsText() {
    return QStringLiteral(
        "Lectavo was made by the Lectavo team.\n"
        "\n"
        "Reading aloud, voices and faces; the window and its editor; documents, editing and "
        "search; printing; the display and the tray; options; help, samples and this box: each "
        "was built, tested and listened to by the team.\n"
        "\n"
        "With thanks to:\n"
        "the eSpeak NG contributors, whose voices read every word;\n"
        "the Qt Project, for the toolkit the window is made of;\n"
        "the Debian packagers, who keep it all within reach;\n"
        "and every listener who wrote to tell us what to make better.");
}

TfrmAbout::TfrmAbout(QWidget *owner) : QDialog(owner) {
    // A tool window: a slim title bar with the close box only.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("frmAbout"));
    setAccessibleName(QStringLiteral("About Lectavo"));
    setAccessibleDescription(
        QStringLiteral("The program's version, rights notices and web address"));
    // Fixed size, so the absolute coordinates below stay right: nothing lays the controls out
    // again, so a resizable box would leave them in place.
    setFixedSize(kFormWidth, kFormHeight);
    SetBackground(this, kSilver);

    // The controls stack top to bottom: logo at y 8 to 183, upper line at 188, version 196 to 226,
    // notice 230 to 340, lower line at 346, OK button 358 to 388. That leaves 12 pixels under OK
    // in the 400-pixel box.
    Image1 = new QLabel(this);
    NameControl(Image1, "Image1", QStringLiteral("Lectavo logo"),
                QStringLiteral("An open book with sound waves rising from it"));
    Image1->setPixmap(Logo());
    // Centred across: (360 - 191) / 2 = 84 in integer division, so the logo spans x 84 to 275.
    Image1->setGeometry((kFormWidth - kLogoWidth) / 2, 8, kLogoWidth, kLogoHeight);

    bevTopLine = new QFrame(this);
    NameControl(bevTopLine, "bevTopLine", QStringLiteral("Upper divider"),
                QStringLiteral("A line under the logo"));
    bevTopLine->setFrameShape(QFrame::HLine);
    bevTopLine->setFrameShadow(QFrame::Sunken);
    // Each full-width control runs from x 8 to 352, 344 pixels wide, leaving an 8-pixel margin on
    // both sides.
    bevTopLine->setGeometry(8, 188, kFormWidth - 16, 4);

    // A label's text is what a screen reader reads for it: no accessible name hides it.
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    // Plain text, so a title set by whoever shows the box is never taken as rich-text markup.
    lblVersion->setTextFormat(Qt::PlainText);
    lblVersion->setAccessibleDescription(QStringLiteral("The program's title and version"));
    lblVersion->setAlignment(Qt::AlignCenter);
    // Arial at 13 points, bold; a system without that family gets Qt's nearest match.
    QFont big(QStringLiteral("Arial"));
    big.setPointSize(13);
    big.setBold(true);
    lblVersion->setFont(big);
    lblVersion->setGeometry(8, 196, kFormWidth - 16, 30);

    memCopyright = new QTextEdit(this);
    NameControl(
        memCopyright, "memCopyright", QStringLiteral("Rights notice"),
        QStringLiteral("Copyright of the program, its web address and the speech engine's notice"));
    memCopyright->setFrameShape(QFrame::NoFrame);
    memCopyright->setReadOnly(true);
    // Read-only but selectable by mouse and keyboard, so the notice can be walked through with the
    // cursor keys and copied, yet never changed.
    memCopyright->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Both scroll bars are off, so the notice shows only as much as its 110-pixel area holds.
    memCopyright->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memCopyright->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetBackground(memCopyright, kSilver);
    // The viewport paints no fill of its own, so the silver the edit paints shows behind the text.
    memCopyright->viewport()->setAutoFillBackground(false);
    memCopyright->setPlainText(CopyrightText());
    // Centres every paragraph: the cursor selects the whole document, and mergeBlockFormat sets
    // the alignment in each block while keeping its other block settings.
    QTextCursor all(memCopyright->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
    QFont small = memCopyright->font();
    small.setPointSize(8);
    memCopyright->setFont(small);
    memCopyright->setGeometry(8, 230, kFormWidth - 16, 110);

    // The credits cover the version line and the notice when they are shown.
    memCredits = new QPlainTextEdit(this);
    NameControl(memCredits, "memCredits", QStringLiteral("Credits"),
                QStringLiteral("The people who made the program and those it thanks"));
    memCredits->setReadOnly(true);
    // A scroll bar always shows, whether or not the credits overflow their area.
    memCredits->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetBackground(memCredits, kLightCyan);
    memCredits->setPlainText(CreditsText());
    // y 196 to 340 covers the version line (196 to 226) and the notice (230 to 340) exactly.
    memCredits->setGeometry(8, 196, kFormWidth - 16, 144);
    // Stays hidden until SkEasterEgg1Egg shows it.
    memCredits->hide();

    bevBottomLine = new QFrame(this);
    NameControl(bevBottomLine, "bevBottomLine", QStringLiteral("Lower divider"),
                QStringLiteral("A line above the OK button"));
    bevBottomLine->setFrameShape(QFrame::HLine);
    bevBottomLine->setFrameShadow(QFrame::Sunken);
    bevBottomLine->setGeometry(8, 346, kFormWidth - 16, 4);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    NameControl(OKButton, "OKButton", QStringLiteral("OK"), QStringLiteral("Closes the About box"));
    // Default and auto-default, so Return or Enter presses OK.
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    OKButton->setGeometry((kFormWidth - 90) / 2, 358, 90, 30);
    connect(OKButton, &QPushButton::clicked, this, &TfrmAbout::OKButtonClick);

    // Parented to the box, so it goes with it. It watches keys that reach the box or any of its
    // controls and signals once the hidden word is typed with Alt held.
    SkEasterEgg1 = new TSkEasterEgg(this, HiddenWord());
    SkEasterEgg1->setObjectName(QStringLiteral("SkEasterEgg1"));
    connect(SkEasterEgg1, &TSkEasterEgg::OnEgg, this, &TfrmAbout::SkEasterEgg1Egg);

    // Fills the version line before the first show; whoever shows the box may set it again.
    FormCreate();
    // Focus starts on OK, so Enter closes the box at once and the typed keys reach the box through
    // a control of it.
    OKButton->setFocus();
}

void TfrmAbout::FormCreate() {
    // A placeholder: whoever shows the box sets the title and version of the running program.
    lblVersion->setText(QStringLiteral("Lectavo 2002v1.10.06"));
}

void TfrmAbout::OKButtonClick() {
    // Closing with OK, Enter or Esc gives the same result: the box has nothing to apply.
    reject();
}

void TfrmAbout::SkEasterEgg1Egg() {
    // The notice is hidden but the version line is not. Both start at y 196, and raise puts the
    // credits above the version line.
    memCopyright->hide();
    memCredits->show();
    memCredits->raise();
}

void TfrmAbout::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Centred on the screen the owner is on.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : nullptr;
    // The owner's screen comes first, then the primary screen when there is no owner or it has no
    // screen. With neither, the box keeps the place Qt gave it.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Puts the box's centre on the area's centre. On a 1920 by 1080 area at 0,0 the centre is
        // (959, 539), so the 360 by 400 box moves to (779, 339).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

} // namespace lectavo
