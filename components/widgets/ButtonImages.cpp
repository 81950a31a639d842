// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/widgets/ButtonImages.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <algorithm>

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

// The sizes menus, hints, buttons and the window manager ask for.
constexpr int kIconSizes[] = {12, 16, 22, 24, 32, 48};

// An icon drawn from an SVG when a size of it is first asked for, then kept: a window full of
// pictures starts without drawing every one at every size.
class SvgIconEngine final : public QIconEngine {
public:
    SvgIconEngine(const QString &path, qreal opacity) : m_path(path), m_opacity(opacity) {}

    QIconEngine *clone() const override { return new SvgIconEngine(*this); }
    QString key() const override { return QStringLiteral("lectavo-svg"); }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return side > 0 ? QSize(side, side) : QSize();
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int side : kIconSizes)
            sizes << QSize(side, side);
        return sizes;
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        const int side = std::min(size.width(), size.height());
        if (side <= 0)
            return {};
        const qint64 key = qint64(side) * 8 + int(mode);
        if (const auto found = m_cache.constFind(key); found != m_cache.cend())
            return *found;
        QPixmap result;
        if (mode == QIcon::Normal || mode == QIcon::Active) {
            result = QPixmap::fromImage(RenderSvg(m_path, side, m_opacity));
        } else {
            // Disabled and selected pictures are the style's versions of the normal one.
            const QPixmap normal = pixmap(size, QIcon::Normal, state);
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            const bool widgets = qobject_cast<QApplication *>(QCoreApplication::instance());
            result = widgets ? QApplication::style()->generatedIconPixmap(mode, normal, &option)
                             : normal;
        }
        m_cache.insert(key, result);
        return result;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), pm);
    }

private:
    QString m_path;
    qreal m_opacity;
    QHash<qint64, QPixmap> m_cache;
};

QIcon SvgIcon(const QString &path, qreal opacity) {
    if (!QFile::exists(path))
        return {};
    return QIcon(new SvgIconEngine(path, opacity));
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

bool ButtonImages::IsDesktopIconTheme(const QString &themeName) {
    // "hicolor" is every theme's fallback, where programs install their own icons; Qt names it
    // when the desktop chose no theme. It has no control pictures, and searching it costs
    // several milliseconds of start-up.
    return !themeName.isEmpty() && themeName != QLatin1String("hicolor");
}

QIcon ButtonImages::Icon(int index) {
    const QString theme = ThemeName(index);
    if (!theme.isEmpty() && IsDesktopIconTheme(QIcon::themeName()) && QIcon::hasThemeIcon(theme))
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
