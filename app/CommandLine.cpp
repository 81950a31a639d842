#include "CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace lectavo {

namespace {

QString Unquote(QString value) {
    if (value.startsWith(u'"'))
        value.remove(0, 1);
    if (value.endsWith(u'"'))
        value.chop(1);
    return value;
}

} // namespace

TSwitch ParseSwitch(const QString &argument) {
    const QString upper = argument.toUpper();
    if (upper.startsWith(QStringLiteral("/FILE=")))
        return {swFile, Unquote(argument.mid(6))};
    if (upper.startsWith(QStringLiteral("/STATE=")))
        return {swState, argument.mid(7)};
    if (upper.startsWith(QStringLiteral("/ACTION=")))
        return {swAction, argument.mid(8)};
    if (upper.startsWith(QStringLiteral("/CLIP")) && argument.size() == 5)
        return {swClip, QString()};
    if (upper.startsWith(QStringLiteral("/TEXT=")))
        return {swText, Unquote(argument.mid(6))};
    return {swNone, QString()};
}

TCmdWindowState StateFromSwitch(const QString &value) {
    if (value.isEmpty())
        return cwOther;
    switch (value[0].toUpper().unicode()) {
    case u'1':
        return cwMinimized;
    case u'2':
        return cwCentered;
    case u'3':
        return cwNormal;
    default:
        return cwOther;
    }
}

TAfterReadingAction ActionFromSwitch(const QString &value) {
    const QString upper = value.toUpper();
    if (upper == QStringLiteral("CLOSE"))
        return aaClose;
    if (upper == QStringLiteral("MINIMIZE"))
        return aaMinimize;
    return aaNone;
}

QStringList AbsoluteDocumentArguments(const QStringList &args, const QString &folder) {
    QStringList out;
    const QDir base(folder);
    for (const QString &arg : args) {
        const TSwitch sw = ParseSwitch(arg);
        if (sw.Kind == swNone && !arg.isEmpty() && QFileInfo(arg).isRelative())
            out << base.absoluteFilePath(arg);
        else if (sw.Kind == swFile && !sw.Value.isEmpty() && QFileInfo(sw.Value).isRelative())
            out << arg.left(6) + base.absoluteFilePath(sw.Value);
        else
            out << arg;
    }
    return out;
}

QString CommandLineHelp(const QString &programName) {
    return QStringLiteral(
               "Usage: %1 [switches] [file]\n"
               "Reads text aloud. A second start hands its switches to the copy already running.\n"
               "\n"
               "  /FILE=name      open the file and read it from the beginning\n"
               "  name            the same as /FILE=name\n"
               "  /TEXT=text      make the text the whole document and read it\n"
               "  /CLIP           paste the clipboard's text as the clipboard mode says and read "
               "it\n"
               "  /STATE=n        window at start: 1 minimized, 2 centred, 3 as last time\n"
               "  /ACTION=word    when the reading ends: CLOSE the program or MINIMIZE it\n"
               "  --help          show this text\n"
               "  --version       show the version\n"
               "\n"
               "Switch names may be written in any letter case. The first document given wins;\n"
               "of /CLIP and a document, the one given last decides what is read.\n")
        .arg(programName);
}

bool AnswerInfoSwitches(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
            std::fputs(CommandLineHelp(name).toLocal8Bit().constData(), stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Lectavo %s\n", kProgramVersion);
            return true;
        }
    }
    return false;
}

} // namespace lectavo
