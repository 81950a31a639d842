// SPDX-License-Identifier: GPL-3.0-or-later
#include "ButtonImages.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The resources live in this static library; referencing their initialiser from here makes
// the linker keep them in every program that uses the pictures.
static void InitWidgetResources() {
    Q_INIT_RESOURCE(lectavo_widgets);
}

namespace lectavo {

namespace {

struct Picture {
    const char *file;  // own drawing under the resource folder
    const char *theme; // freedesktop name, or nullptr when no theme picture fits
};

// Indexed by ButtonImages::Index.
constexpr Picture kPictures[ButtonImages::Count] = {
    {"play.svg", "media-playback-start"},
    {"pause.svg", "media-playback-pause"},
    {"stop.svg", "media-playback-stop"},
    {"pasteplay.svg", nullptr},
    {"playbegin.svg", nullptr},
    {"fastforward.svg", "media-seek-forward"},
    {"fastbackward.svg", "media-seek-backward"},
    {"clip.svg", "edit-paste"},
    {"speaker.svg", "audio-volume-high"},
    {"playselection.svg", nullptr},
    {"faceprevious.svg", "go-previous"},
    {"facenext.svg", "go-next"},
};

// Indexed by ButtonImages::PastePlayIndex.
constexpr const char *kPastePlayFiles[ButtonImages::PastePlayModeCount] = {
    "clipmode_off.svg",   "clipmode_begin.svg",     "clipmode_end.svg",
    "clipmode_clear.svg", "clipmode_endnoplay.svg",
};

const QString kResourceFolder = QStringLiteral(":/lectavo/widgets/images/");

void EnsureResources() {
    static const bool done = [] {
        InitWidgetResources();
        return true;
    }();
    Q_UNUSED(done);
}

QImage RenderSvg(const QString &path, int size, qreal opacity) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    {
        QPainter p(&image);
        renderer.render(&p);
    }
    if (opacity >= 1.0)
        return image;
    // The renderer sets the painter's opacity itself, so fading is a second pass.
    QImage faded(size, size, QImage::Format_ARGB32_Premultiplied);
    faded.fill(Qt::transparent);
    QPainter p(&faded);
    p.setOpacity(opacity);
    p.drawImage(0, 0, image);
    return faded;
}

// An icon drawn from an SVG at the sizes menus, hints and buttons ask for.
QIcon SvgIcon(const QString &path, qreal opacity) {
    QIcon icon;
    for (int size : {12, 16, 22, 24, 32, 48}) {
        const QImage image = RenderSvg(path, size, opacity);
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

QString ButtonImages::ResourcePath(int index) {
    if (index < 0 || index >= Count)
        return {};
    EnsureResources();
    return kResourceFolder + QLatin1String(kPictures[index].file);
}

QString ButtonImages::ThemeName(int index) {
    if (index < 0 || index >= Count || !kPictures[index].theme)
        return {};
    return QLatin1String(kPictures[index].theme);
}

QIcon ButtonImages::OwnIcon(int index) {
    const QString path = ResourcePath(index);
    if (path.isEmpty())
        return {};
    return SvgIcon(path, 1.0);
}

QIcon ButtonImages::Icon(int index) {
    const QString theme = ThemeName(index);
    if (!theme.isEmpty() && QIcon::hasThemeIcon(theme))
        return QIcon::fromTheme(theme);
    return OwnIcon(index);
}

QString ButtonImages::PastePlayResourcePath(int index) {
    if (index < 0 || index >= PastePlayCount)
        return {};
    EnsureResources();
    return kResourceFolder + QLatin1String(kPastePlayFiles[index % PastePlayModeCount]);
}

QIcon ButtonImages::PastePlayIcon(int index) {
    const QString path = PastePlayResourcePath(index);
    if (path.isEmpty())
        return {};
    // The second five are the same pictures faded, for the button when the mouse is away.
    return SvgIcon(path, index < PastePlayModeCount ? 1.0 : 0.45);
}

QImage ButtonImages::Image(int index, int size) {
    const QIcon icon = Icon(index);
    if (icon.isNull() || size <= 0)
        return {};
    return icon.pixmap(QSize(size, size)).toImage();
}

} // namespace lectavo
