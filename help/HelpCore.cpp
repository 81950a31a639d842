// SPDX-License-Identifier: GPL-3.0-or-later
#include "help/HelpCore.h"

namespace lectavo {

namespace {
QString WithSlash(const QString &dir) {
    return dir.endsWith(u'/') ? dir : dir + u'/';
}
} // namespace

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

QString AboutCaption(const QString &title) {
    // No blank after the dash: the title follows it directly.
    return QStringLiteral("About -") + title;
}

QString AboutVersionLine(const QString &title, const QString &version) {
    return title + u' ' + version;
}

} // namespace lectavo
