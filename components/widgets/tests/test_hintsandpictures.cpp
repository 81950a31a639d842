// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/widgets/ButtonImages.h"
#include "components/widgets/TExplorerButton.h"
#include "components/widgets/THTMLHint.h"
#include "components/widgets/TSpeedButton.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>

using lectavo::ButtonImages;
using lectavo::TExplorerButton;
using lectavo::THTMLHint;
using lectavo::TSpeedButton;

namespace {
// Shows text as a tooltip and returns the picture of the tooltip window.
QImage RenderTooltip(const QString &text) {
    // Hides any tip left from an earlier call, so the search below finds the tip showing this
    // text.
    QToolTip::hideText();
    QToolTip::showText(QPoint(200, 200), text);
    // The tooltip window is a top-level widget of class QTipLabel. It is found by that class name
    // among the visible top-level widgets.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return widget->grab().toImage();
    }
    // Returns a null image when no tip is visible; callers check isNull().
    return {};
}

// Fixed thresholds on 0..255 channels: strong red with weak green and blue counts as red.
bool IsRed(const QColor &c) {
    return c.red() > 180 && c.green() < 90 && c.blue() < 90;
}
// All three channels under 90 count as dark, which is how the title text is found on the tooltip's
// background.
bool IsDark(const QColor &c) {
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}

// Bounding box of the pixels inside the tooltip's frame that pass the test.
template <typename Test> QRect Find(const QImage &image, Test test) {
    // The box starts null. OR-ing in a 1 × 1 rect for each match grows it to the bounding box, and
    // it stays empty when nothing matches.
    QRect box;
    // A 2-pixel margin on every side keeps the tooltip's frame out of the search.
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            if (test(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Renders the icon at 24 × 24 and returns the highest alpha found. 255 means at least one pixel is
// fully opaque, and 0 means every pixel is transparent.
int MaxAlpha(const QIcon &icon) {
    const QImage image = icon.pixmap(QSize(24, 24)).toImage();
    int alpha = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            alpha = qMax(alpha, image.pixelColor(x, y).alpha());
    return alpha;
}
} // namespace

// Tests the rich-text hints of THTMLHint, the button pictures of ButtonImages, the faded picture
// of TExplorerButton and the plain text that TSpeedButton gives to assistive tools.
class TestHintsAndPictures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stopHint();
    void noteIsRightAlignedOnSecondLine_data();
    void noteIsRightAlignedOnSecondLine();
    void hintTextIsEscaped();
    void pictureHintCarriesItsImage();
    void everyPictureIsDrawn();
    void themePicturesOnlyFromADesktopTheme_data();
    void themePicturesOnlyFromADesktopTheme();
    void pastePlayPictures();
    void explorerButtonFadesPictureWhenMouseIsAway();
    void plainTextOfHints_data();
    void plainTextOfHints();
    void speedButtonDescribesItselfInPlainText();
};

void TestHintsAndPictures::stopHint() {
    // Stop() must be rich text with the title and the key note on two lines.
    const QString hint = THTMLHint::Stop();
    QVERIFY(Qt::mightBeRichText(hint));
    QTextDocument doc;
    doc.setHtml(hint);
    // trimmed() drops the white space that the document may add around the text.
    QCOMPARE(doc.toPlainText().trimmed(), QStringLiteral("Stop\n[Esc]"));
    // find() returns a cursor on "[Esc]". Its block is the note's line, whose alignment and colour
    // are checked.
    const QTextBlock note = doc.find(QStringLiteral("[Esc]")).block();
    QVERIFY(note.blockFormat().alignment() & Qt::AlignRight);
    QCOMPARE(note.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
}

// Every row pairs a title with a note. The bold row checks that a bold title keeps the layout.
void TestHintsAndPictures::noteIsRightAlignedOnSecondLine_data() {
    QTest::addColumn<QString>("hint");
    QTest::newRow("Stop") << THTMLHint::Stop();
    QTest::newRow("long title") << THTMLHint::TitleWithNote(
        QStringLiteral("A rather long first line of hint"), QStringLiteral("[Esc]"));
    QTest::newRow("bold title") << THTMLHint::TitleWithNote(
        QStringLiteral("Fast forward"), QStringLiteral("[Right]"), QColor(Qt::red), true);
}

void TestHintsAndPictures::noteIsRightAlignedOnSecondLine() {
    QFETCH(QString, hint);
    const QImage image = RenderTooltip(hint);
    QVERIFY(!image.isNull());
    // Red pixels are the note and dark pixels are the title. The test assumes dark text on a light
    // tooltip background.
    const QRect red = Find(image, IsRed);
    const QRect dark = Find(image, IsDark);
    QVERIFY(!red.isEmpty());
    QVERIFY(!dark.isEmpty());
    // The note is on a line of its own, below the title, and stands to the right of it.
    QVERIFY(red.top() > dark.bottom());
    QVERIFY(red.left() > dark.right());
}

// Markup characters given as text must come back as the same characters, not be read as tags.
void TestHintsAndPictures::hintTextIsEscaped() {
    QTextDocument doc;
    doc.setHtml(THTMLHint::TitleWithNote(QStringLiteral("a <b> & c"), QStringLiteral("<Esc>")));
    QCOMPARE(doc.toPlainText().trimmed(), QStringLiteral("a <b> & c\n<Esc>"));
    doc.setHtml(THTMLHint::Title(QStringLiteral("Bold"), true));
    // The first fragment of the first block carries the title's format, and bold was asked for.
    QVERIFY(doc.begin().begin().fragment().charFormat().font().bold());
}

void TestHintsAndPictures::pictureHintCarriesItsImage() {
    // Count is one past the last picture, so it yields no tag. A valid picture is inlined as a PNG
    // data URI, so the hint needs no file.
    QVERIFY(THTMLHint::ImageTag(ButtonImages::Count).isEmpty());
    QVERIFY(THTMLHint::ImageTag(ButtonImages::biPlay).startsWith("<img src=\"data:image/png"));

    const QImage plain = RenderTooltip(THTMLHint::Title(QStringLiteral("Play")));
    const QImage withPicture =
        RenderTooltip(THTMLHint::PictureWithTitle(ButtonImages::biPlay, QStringLiteral("Play")));
    // The inline picture must widen the tip by at least 16 pixels beyond the plain title.
    QVERIFY(withPicture.width() >= plain.width() + 16);
    // The picture is drawn: the strip in front of the text is not all background.
    const QColor background =
        withPicture.pixelColor(withPicture.width() - 2, withPicture.height() / 2);
    // Counts the pixels in columns 2..19 that differ from the sampled background. More than 20
    // means a picture was drawn there, and a failure prints the count.
    int drawn = 0;
    for (int y = 2; y < withPicture.height() - 2; ++y)
        for (int x = 2; x < 20; ++x)
            drawn += withPicture.pixelColor(x, y) != background ? 1 : 0;
    QVERIFY2(drawn > 20, qPrintable(QString::number(drawn)));
}

// Checks every picture index, and the two indices just outside the range at both ends.
void TestHintsAndPictures::everyPictureIsDrawn() {
    for (int i = 0; i < ButtonImages::Count; ++i) {
        // Each built-in picture has at least one fully opaque pixel. A failure prints the index.
        QVERIFY2(MaxAlpha(ButtonImages::OwnIcon(i)) == 255, qPrintable(QString::number(i)));
        QVERIFY(!ButtonImages::Icon(i).isNull());
        QCOMPARE(ButtonImages::Image(i, 16).size(), QSize(16, 16));
    }
    // −1 and Count are both out of range. Each getter returns null or empty for them.
    for (int i : {-1, int(ButtonImages::Count)}) {
        QVERIFY(ButtonImages::Icon(i).isNull());
        QVERIFY(ButtonImages::ResourcePath(i).isEmpty());
        QVERIFY(ButtonImages::Image(i, 16).isNull());
    }
}

// Only a theme name that the desktop set counts. An empty name, or the fallback theme, leaves the
// built-in picture in use.
void TestHintsAndPictures::themePicturesOnlyFromADesktopTheme_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("themed");
    QTest::newRow("a desktop theme") << QStringLiteral("Desk") << true;
    // The fallback theme Qt names when the desktop chose none is not searched, even when it
    // holds the picture.
    QTest::newRow("fallback theme") << QStringLiteral("hicolor") << false;
    QTest::newRow("no theme") << QString() << false;
}

void TestHintsAndPictures::themePicturesOnlyFromADesktopTheme() {
    QFETCH(QString, theme);
    QFETCH(bool, themed);
    // A small theme folder of each name, holding the Play picture.
    QTemporaryDir dir;
    // Both theme folders are made for every row, so the rows differ only in which name is set.
    for (const char *name8 : {"Desk", "hicolor"}) {
        const QString name = QString::fromLatin1(name8);
        const QString actions = dir.filePath(name + QStringLiteral("/16x16/actions"));
        QVERIFY(QDir().mkpath(actions));
        QFile index(dir.filePath(name + QStringLiteral("/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // A minimal index.theme in the freedesktop icon-theme format. It declares one fixed
        // 16-pixel folder of actions.
        index.write("[Icon Theme]\nName=" + name.toUtf8() +
                    "\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n");
        index.close();
        // A plain green 16 × 16 file under the standard media-playback-start name stands for the
        // themed Play picture.
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(actions + QStringLiteral("/media-playback-start.png")));
    }
    // The process-wide theme settings are saved here and put back below.
    const QStringList oldPaths = QIcon::themeSearchPaths();
    const QString oldTheme = QIcon::themeName();
    QIcon::setThemeSearchPaths({dir.path()});
    QIcon::setThemeName(theme);
    // A themed picture follows the theme that is set: the checks run before it is set back.
    const QIcon icon = ButtonImages::Icon(ButtonImages::biPlay);
    // name() is non-empty only for an icon loaded from a theme, which is how a themed result is
    // told apart from the built-in one.
    const QString iconName = icon.name();
    const bool isNull = icon.isNull();
    // The settings are restored before any QCOMPARE. A failing comparison returns from the test
    // and would otherwise leave the theme changed.
    QIcon::setThemeName(oldTheme);
    QIcon::setThemeSearchPaths(oldPaths);

    QCOMPARE(ButtonImages::IsDesktopIconTheme(theme), themed);
    QCOMPARE(iconName, themed ? QStringLiteral("media-playback-start") : QString());
    // With or without a theme, Play always has a picture.
    QVERIFY(!isNull);
}

// Indices below PastePlayModeCount are the full pictures. Adding PastePlayModeCount gives the
// faded form of the same mode.
void TestHintsAndPictures::pastePlayPictures() {
    for (int i = 0; i < ButtonImages::PastePlayModeCount; ++i) {
        const int full = MaxAlpha(ButtonImages::PastePlayIcon(i));
        const int faded =
            MaxAlpha(ButtonImages::PastePlayIcon(i + ButtonImages::PastePlayModeCount));
        QCOMPARE(full, 255);
        // A faded picture is still visible but never reaches alpha 160.
        QVERIFY(faded > 0 && faded < 160);
    }
    // Five distinct drawings.
    QSet<QString> paths;
    for (int i = 0; i < ButtonImages::PastePlayModeCount; ++i)
        paths.insert(ButtonImages::PastePlayResourcePath(i));
    // A set keeps no duplicates, so a size equal to the mode count means each mode has its own
    // resource path.
    QCOMPARE(paths.size(), int(ButtonImages::PastePlayModeCount));
    // PastePlayCount is past the last icon and yields a null icon.
    QVERIFY(ButtonImages::PastePlayIcon(ButtonImages::PastePlayCount).isNull());
}

void TestHintsAndPictures::explorerButtonFadesPictureWhenMouseIsAway() {
    TExplorerButton button;
    QMenu menu;
    button.SetCaption(QStringLiteral("Auto-Clipboard-END"));
    button.SetDropDownMenu(&menu);
    // There are five modes, so index 7 = 2 + 5 is the faded form of mode 2.
    const QIcon full = ButtonImages::PastePlayIcon(2);
    const QIcon faded = ButtonImages::PastePlayIcon(7);
    button.SetPicture(full);
    // The same cacheKey means the very icon that was set is shown.
    QCOMPARE(button.ShownPicture().cacheKey(), full.cacheKey());
    button.SetNoFocusPicture(faded);
    // The mouse has not entered yet, so setting a no-focus picture makes the faded one show at
    // once.
    QCOMPARE(button.ShownPicture().cacheKey(), faded.cacheKey());

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // sendEvent delivers the event synchronously, so ShownPicture() reflects it on the next line.
    QApplication::sendEvent(&button, &enter);
    QCOMPARE(button.ShownPicture().cacheKey(), full.cacheKey());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QCOMPARE(button.ShownPicture().cacheKey(), faded.cacheKey());

    QCOMPARE(button.DropDownMenu(), &menu);
    // The caption is drawn in blue through the palette's ButtonText role.
    QCOMPARE(button.palette().color(QPalette::ButtonText), QColor(Qt::blue));
}

// What a screen reader is given of a hint: its text on one line, notes included, no markup.
void TestHintsAndPictures::plainTextOfHints_data() {
    // Each row pairs a hint with the one-line plain text expected from it.
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("plain");
    QTest::newRow("title") << THTMLHint::Title(QStringLiteral("Play")) << QStringLiteral("Play");
    QTest::newRow("stop with its key") << THTMLHint::Stop() << QStringLiteral("Stop [Esc]");
    QTest::newRow("fast backward with its key")
        << THTMLHint::FastBackward() << QStringLiteral("Fast backward [Left]");
    QTest::newRow("picture and bold title")
        << THTMLHint::PictureWithTitle(0, QStringLiteral("Play"), true) << QStringLiteral("Play");
    QTest::newRow("composed lines")
        << THTMLHint::Compose({THTMLHint::TitlePart(QStringLiteral("Play"), true),
                               THTMLHint::NotePart(QStringLiteral("[Ctrl+Space]"), Qt::blue)})
        << QStringLiteral("Play [Ctrl+Space]");
    QTest::newRow("escaped markup characters")
        << THTMLHint::Title(QStringLiteral("a < b & c")) << QStringLiteral("a < b & c");
    // A line break and the spaces around it collapse to one space, and the ends are trimmed.
    QTest::newRow("plain text with lines")
        << QStringLiteral("Change\n voice ") << QStringLiteral("Change voice");
    // Text outside the Basic Multilingual Plane, combining marks, a line separator and quotes
    // come through the quick conversion as the document gives them.
    QTest::newRow("awkward text in a note")
        << THTMLHint::TitleWithNote(QStringLiteral("\U0001F600 e\u0301 \"q\" 'a'"),
                                    QStringLiteral("[x\u2028y]"))
        << QStringLiteral("\U0001F600 e\u0301 \"q\" 'a' [x y]");
    // The picture gives no text, and the blank after it is not kept: the result starts with the
    // title, & unescaped.
    QTest::newRow("picture with a blank after it")
        << THTMLHint::Compose({THTMLHint::PicturePart(1, QStringLiteral("Next & more"))})
        << QStringLiteral("Next & more");
    // Markup the hints never use is converted by a real document.
    QTest::newRow("a list") << QStringLiteral("<qt><ul><li>one</li><li>two &copy;</li></ul></qt>")
                            << QStringLiteral("one two \u00A9");
}

void TestHintsAndPictures::plainTextOfHints() {
    QFETCH(QString, hint);
    QFETCH(QString, plain);
    QCOMPARE(THTMLHint::PlainText(hint), plain);
    // The quick conversion of the hints' own markup gives what a document gives, and takes every
    // hint this class builds.
    QCOMPARE(THTMLHint::PlainText(hint), THTMLHint::DocumentPlainText(hint));
    // The "a list" row is left out here; its markup is not made by any hint builder.
    if (QByteArray(QTest::currentDataTag()) != "a list")
        QVERIFY(THTMLHint::PlainTextOfOwnMarkup(hint).has_value());
}

// A captioned button is named by its caption. Its description is the plain text of the hint.
void TestHintsAndPictures::speedButtonDescribesItselfInPlainText() {
    TSpeedButton b(QStringLiteral("Stop"), QIcon());
    b.SetHint(THTMLHint::Stop());
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&b);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Stop"));
    // The two-line Stop hint reaches the description as one line: "Stop [Esc]".
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Stop [Esc]"));
    // A description set on purpose survives a new hint.
    b.setAccessibleDescription(QStringLiteral("Stops reading"));
    b.SetHint(THTMLHint::Title(QStringLiteral("Halt")));
    // The description set through setAccessibleDescription is not replaced when SetHint runs
    // again.
    QCOMPARE(b.accessibleDescription(), QStringLiteral("Stops reading"));
}

QTEST_MAIN(TestHintsAndPictures)
#include "test_hintsandpictures.moc"
