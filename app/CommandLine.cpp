// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "app/InfoSwitch.h"
#include "components/base/ProgramInfo.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace lectavo {

namespace {

// Upper case for the ASCII letters only: switch names are ASCII, and a full Unicode mapping
// would let look-alikes match ("ı" and "ſ" become "I" and "S").
char16_t AsciiUpper(char16_t c) {
    // Only the 26 lower-case ASCII letters move, each by 32 code points: u'f' (0x66) becomes u'F'
    // (0x46). Digits, '/', '=' and every non-ASCII character come back unchanged, so "/fıle=" can
    // never match "/FILE=".
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}

// True when text begins with the given upper-case ASCII name, letters in any case.
bool StartsWithName(const QString &text, QLatin1StringView name) {
    // A text shorter than the name cannot begin with it, and this test also keeps text[i] in range
    // in the loop below.
    if (text.size() < name.size())
        return false;
    // Only the text is upper-cased, so every name passed here must already be upper case. For
    // "/file=a.txt" against "/FILE=", the six characters map to 'F', 'I', 'L', 'E' with '/' and
    // '=' unchanged, and everything after the name is not looked at.
    for (qsizetype i = 0; i < name.size(); ++i)
        if (AsciiUpper(text[i].unicode()) != static_cast<char16_t>(name[i].unicode()))
            return false;
    return true;
}

// The whole text must be the name: "/clip" and "/CLIP" match, while "/CLIPX" and "/CLIP=1" do not.
bool IsName(const QString &text, QLatin1StringView name) {
    return text.size() == name.size() && StartsWithName(text, name);
}

// Each end is treated on its own, and at most one quote comes off each. "\"a b\"" becomes "a b",
// "\"a" becomes "a", and a lone "\"" becomes empty. Quotes inside the value stay.
QString Unquote(QString value) {
    if (value.startsWith(u'"'))
        value.remove(0, 1);
    if (value.endsWith(u'"'))
        value.chop(1);
    return value;
}

} // namespace

// The value is cut from the argument as typed, past the name's length (6, 7, 8 or 6), so its case
// is kept. "/FILE=" with nothing after it gives swFile with an empty value. Anything that matches
// no name, such as a bare file name, is swNone.
TSwitch ParseSwitch(const QString &argument) {
    if (StartsWithName(argument, QLatin1StringView("/FILE=")))
        return {swFile, Unquote(argument.mid(6))};
    if (StartsWithName(argument, QLatin1StringView("/STATE=")))
        return {swState, argument.mid(7)};
    if (StartsWithName(argument, QLatin1StringView("/ACTION=")))
        return {swAction, argument.mid(8)};
    if (IsName(argument, QLatin1StringView("/CLIP")))
        return {swClip, QString()};
    if (StartsWithName(argument, QLatin1StringView("/TEXT=")))
        return {swText, Unquote(argument.mid(6))};
    return {swNone, QString()};
}

// Only the first character counts: "3abc" gives cwNormal, while "9" or an empty value gives
// cwOther. Upper-casing a digit changes nothing.
TCmdWindowState StateFromSwitch(const QString &value) {
    if (value.isEmpty())
        return cwOther;
    switch (AsciiUpper(value[0].unicode())) {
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

// The whole value must match: "close" gives aaClose, but "closed" or an empty value gives aaNone.
TAfterReadingAction ActionFromSwitch(const QString &value) {
    if (IsName(value, QLatin1StringView("CLOSE")))
        return aaClose;
    if (IsName(value, QLatin1StringView("MINIMIZE")))
        return aaMinimize;
    return aaNone;
}

// The base gets exactly one trailing slash. With folder "/home/u", "doc.txt" becomes
// "/home/u/doc.txt" and "/file=doc.txt" becomes "/file=/home/u/doc.txt": arg.left(6) keeps the
// switch name as typed, and the value loses its quotes through ParseSwitch. Every argument that is
// no switch counts as a document name. Empty arguments, absolute names and other switches pass
// unchanged.
QStringList AbsoluteDocumentArguments(const QStringList &args, const QString &folder) {
    // A name is absolute only when it starts with "/": Qt's file classes would take a name
    // starting with ":" for a built-in resource and leave it relative to the wrong folder.
    QString base = QDir(folder).absolutePath();
    if (!base.endsWith(u'/'))
        base += u'/';
    const auto relative = [](const QString &name) { return !name.startsWith(u'/'); };
    QStringList out;
    for (const QString &arg : args) {
        const TSwitch sw = ParseSwitch(arg);
        if (sw.Kind == swNone && !arg.isEmpty() && relative(arg))
            out << base + arg;
        else if (sw.Kind == swFile && !sw.Value.isEmpty() && relative(sw.Value))
            out << arg.left(6) + base + sw.Value;
        else
            out << arg;
    }
    return out;
}

// %1 takes the program name, so the usage line shows the name the program was started under.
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
               "  /STATE=n        window at start: 1 minimized, 2 centred, 3 placed as the\n"
               "                  settings say but never minimized (any other value: as 3)\n"
               "  /ACTION=word    when the reading ends: CLOSE the program or MINIMIZE it\n"
               "  -h, --help      show this text\n"
               "  --version       show the version\n"
               "  --export OUT.ext [--voice NAME] [--speed WPM] [--subtitles srt|vtt|lrc] FILE|-\n"
               "                  save the reading as audio, without a window (--export --help);\n"
               "                  the format follows the extension: .wav .flac .ogg .opus .mp3 "
               ".m4b\n"
               "  --export FOLDER --chapters [--format wav|flac|ogg|opus|mp3|m4b] [--resume] BOOK\n"
               "                  one audio file per chapter and a playlist; --resume goes on\n"
               "                  with an export that was interrupted\n"
               "  --quality low|normal|high  the encoder's setting, made for speech\n"
               "  --jobs N        with --export: N speech processes at once (default: one per\n"
               "                  core); the sound is the same whatever N\n"
               "  --list-voices   list the voices --export takes\n"
               "\n"
               "Switch names may be written in any letter case. The first document given wins;\n"
               "of /CLIP and a document, the one given last decides what is read.\n")
        .arg(programName);
}

// The first argument that is --help, -h or --version decides, and later ones are not looked at.
// When there is none, a default-constructed QString is returned: it is null, and that is what
// AnswerInfoSwitches tests for.
QString InfoSwitchAnswer(const QStringList &args, const QString &programName) {
    for (const QString &arg : args) {
        switch (ClassifyInfoArgument(arg.toStdString())) {
        case TInfoSwitch::Help:
            return CommandLineHelp(programName);
        case TInfoSwitch::Version:
            return QStringLiteral("Lectavo %1\n").arg(QLatin1String(kProgramVersion));
        case TInfoSwitch::None:
            break;
        }
    }
    return QString();
}

// argv[0] is cut to its file name for the usage line. The arguments are decoded from the local
// 8-bit encoding, and the answer is encoded back the same way for standard output.
bool AnswerInfoSwitches(int argc, char **argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    const QString answer = InfoSwitchAnswer(args, name);
    if (answer.isNull())
        return false;
    std::fputs(answer.toLocal8Bit().constData(), stdout);
    return true;
}

} // namespace lectavo
