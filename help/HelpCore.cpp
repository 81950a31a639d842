// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/HelpCore.h"

#include <algorithm>

namespace lectavo {

namespace {
// Adds a slash only when one is missing, so "C:/Prog" and "C:/Prog/" both give "C:/Prog/" and the
// help paths built on it never hold a double slash.
QString WithSlash(const QString &dir) {
    return dir.endsWith(u'/') ? dir : dir + u'/';
}
} // namespace

// A tag indexes the table in order, so tag 0 is the first name and tag 7 the last; any other tag,
// negative included, gives an empty string that SampleFile passes on unchanged.
QString SampleFileName(int tag) {
    static const char *const names[kSampleCount] = {
        "lvInstructions.txt", "lvChallenge.txt", "lvHalvorn.txt",   "lvChildren.txt",
        "lvProofRead.txt",    "lvQuiz.txt",      "lvWarWorlds.txt", "lvHowSmartIsLectavo.txt"};
    if (tag < 0 || tag >= kSampleCount)
        return QString();
    return QString::fromLatin1(names[tag]);
}

QString HelpFolder(const QString &programDir) {
    return WithSlash(programDir) + QStringLiteral("Help/");
}

QString HelpCollectionFile(const QString &programDir) {
    return HelpFolder(programDir) + QStringLiteral("lvplus.qhc");
}

QString PrintableManualFile(const QString &programDir) {
    return HelpFolder(programDir) + QStringLiteral("lvplus.htm");
}

QString SampleFile(const QString &programDir, int tag) {
    const QString name = SampleFileName(tag);
    return name.isEmpty() ? QString() : HelpFolder(programDir) + name;
}

QRect HelpWindowPlace(const QRect &owner, const QRect &available, const QSize &size) {
    // Capping the size at the area's keeps the clamp range below valid, since available.bottom() +
    // 1 - height is never above available.top().
    const int width = std::min(size.width(), available.width());
    const int height = std::min(size.height(), available.height());
    QRect place(0, 0, width, height);
    place.moveCenter(available.center());
    if (!owner.isValid())
        return place;
    // Beside the owner, its top edge level with the owner's as far as the area allows.
    const int top = std::clamp(owner.top(), available.top(), available.bottom() + 1 - height);
    // Example: area 0,0 1920x1080, owner from x 100 to 899 with top 50, size 600x400; the right
    // has 1020 free pixels, so the window goes to x 900, top clamp(50, 0, 680) = 50. With room on
    // neither side it stays centred.
    if (available.right() - owner.right() >= width)
        place.moveTopLeft(QPoint(owner.right() + 1, top));
    else if (owner.left() - available.left() >= width)
        place.moveTopLeft(QPoint(owner.left() - width, top));
    return place;
}

QString HelpPageAddress(const QString &helpNamespace, const QString &topic) {
    // An empty topic opens index.html of the namespace's doc folder.
    return QStringLiteral("qthelp://%1/doc/%2")
        .arg(helpNamespace, topic.isEmpty() ? QStringLiteral("index.html") : topic);
}

QString AboutCaption(const QString &title) {
    // No blank after the dash: the title follows it directly.
    return QStringLiteral("About -") + title;
}

QString AboutVersionLine(const QString &title, const QString &version) {
    // Title and version are joined by a single blank.
    return title + u' ' + version;
}

} // namespace lectavo
