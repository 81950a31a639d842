// SPDX-License-Identifier: GPL-3.0-or-later
// Two parsers of what a start of the program is given. The switch parser gets arbitrary
// arguments: each is classified by its name alone, values are the argument's own text, and a
// quoted value comes back as it was quoted; document names made absolute stay what they name.
// The hand-off decoder gets arbitrary bytes in arbitrary pieces, the way a socket delivers them:
// it must decide no later than the bytes allow, never change its mind, and accept exactly the
// requests the encoder writes (within the limits), giving back what was encoded.
#include "app/CommandLine.h"
#include "components/oneinstance/OneInstance.h"
#include "fuzz/FuzzUtil.h"

#include <QDir>

using namespace lectavo;
using lectavo::fuzz::FuzzedText;
using TParse = TOneInstance::TParse;

namespace {

const QString kFolder = QStringLiteral("/home/reader/Documents");

QString AsciiUpper(const QString &s) {
    QString out = s;
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return out;
}

void CheckSwitch(const QString &arg) {
    const TSwitch sw = ParseSwitch(arg);
    const QString upper = AsciiUpper(arg);
    switch (sw.Kind) {
    case swFile:
    case swText: {
        FUZZ_CHECK(upper.startsWith(sw.Kind == swFile ? u"/FILE=" : u"/TEXT="));
        QString v = arg.mid(6);
        if (v.startsWith(u'"'))
            v.remove(0, 1);
        if (v.endsWith(u'"'))
            v.chop(1);
        FUZZ_CHECK(sw.Value == v);
        break;
    }
    case swState:
        FUZZ_CHECK(upper.startsWith(u"/STATE=") && sw.Value == arg.mid(7));
        break;
    case swAction:
        FUZZ_CHECK(upper.startsWith(u"/ACTION=") && sw.Value == arg.mid(8));
        break;
    case swClip:
        FUZZ_CHECK(upper == u"/CLIP" && sw.Value.isNull());
        break;
    case swNone:
        FUZZ_CHECK(!upper.startsWith(u"/FILE=") && !upper.startsWith(u"/TEXT=") &&
                   !upper.startsWith(u"/STATE=") && !upper.startsWith(u"/ACTION=") &&
                   upper != u"/CLIP");
        break;
    }
    // Any letter case of the name, and any value, quoted, comes back as it was.
    const QString quoted = QStringLiteral("/fIlE=\"") + arg + u'"';
    const TSwitch q = ParseSwitch(quoted);
    FUZZ_CHECK(q.Kind == swFile && q.Value == arg);
    const TCmdWindowState state = StateFromSwitch(arg);
    FUZZ_CHECK(state == cwMinimized || state == cwCentered || state == cwNormal ||
               state == cwOther);
    const TAfterReadingAction action = ActionFromSwitch(arg);
    FUZZ_CHECK(action == aaNone || upper == u"CLOSE" || upper == u"MINIMIZE");
}

void CheckAbsolute(const QStringList &args) {
    const QStringList out = AbsoluteDocumentArguments(args, kFolder);
    FUZZ_CHECK(out.size() == args.size());
    for (qsizetype i = 0; i < args.size(); ++i) {
        const TSwitch before = ParseSwitch(args[i]);
        const TSwitch after = ParseSwitch(out[i]);
        // The kind of an argument never changes, nor anything but a document name.
        FUZZ_CHECK(before.Kind == after.Kind);
        if (before.Kind == swNone && !args[i].isEmpty()) {
            // A name the running copy opens from its own folder must not depend on that folder.
            FUZZ_CHECK(out[i].startsWith(u'/'));
            if (args[i].startsWith(u'/')) {
                FUZZ_CHECK(out[i] == args[i]);
            }
        } else if (before.Kind == swFile && !before.Value.isEmpty()) {
            FUZZ_CHECK(after.Value.startsWith(u'/'));
        } else {
            FUZZ_CHECK(out[i] == args[i]);
        }
    }
    // Making names absolute twice changes nothing more.
    FUZZ_CHECK(AbsoluteDocumentArguments(out, kFolder) == out);
}

// The status of a request after each of the pieces it arrived in: undecided, then at most one
// decision that more bytes never change (after a complete request, any byte makes it invalid).
// Pieces are cut by sizes from the input while it lasts, then `piece` bytes at a time.
void CheckFraming(const QByteArray &bytes, FuzzedDataProvider &in, int piece) {
    QString folder;
    QStringList args;
    const char *why = "";
    const TParse whole = TOneInstance::ParseRequest(bytes, &folder, &args, &why);
    if (whole == TParse::Complete) {
        FUZZ_CHECK(args.size() <= TOneInstance::kMaxArgs);
        FUZZ_CHECK(folder.size() <= TOneInstance::kMaxFolderLength);
        for (const QString &a : std::as_const(args))
            FUZZ_CHECK(a.size() <= TOneInstance::kMaxArgLength);
        FUZZ_CHECK(bytes.size() <= TOneInstance::kMaxMessageBytes);
        if (bytes.startsWith("LHO2")) {
            FUZZ_CHECK(TOneInstance::EncodeRequest(folder, args) == bytes);
        } else {
            FUZZ_CHECK(bytes.startsWith("LHO1") && folder.isEmpty());
            // The first version is the current one without the folder.
            QByteArray current = TOneInstance::EncodeRequest(QString(), args);
            current.remove(4, 2);
            current.replace(0, 4, "LHO1");
            FUZZ_CHECK(current == bytes);
        }
        // Any byte more spoils it.
        QString f2;
        QStringList a2;
        FUZZ_CHECK(TOneInstance::ParseRequest(bytes + '\0', &f2, &a2, &why) == TParse::Invalid);
    }
    // Cut at arbitrary points, as a socket may deliver it.
    TParse last = TParse::Incomplete;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype step =
            in.remaining_bytes() > 0 ? in.ConsumeIntegralInRange<qsizetype>(1, 64) : piece;
        at = std::min(bytes.size(), at + step);
        QString f;
        QStringList a;
        const TParse now = TOneInstance::ParseRequest(bytes.left(at), &f, &a, &why);
        if (last == TParse::Invalid) {
            FUZZ_CHECK(now == TParse::Invalid);
        }
        if (last == TParse::Complete) {
            FUZZ_CHECK(now == TParse::Invalid);
        }
        if (now == TParse::Complete && at < bytes.size()) {
            FUZZ_CHECK(whole == TParse::Invalid);
        }
        last = now;
    }
    if (!bytes.isEmpty()) {
        FUZZ_CHECK(last == whole);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    lectavo::fuzz::QuietLogging();
    FuzzedDataProvider in(data, size);
    const int mode = in.ConsumeIntegralInRange(0, 2);
    if (mode == 0) {
        // Arguments as the launcher gets them from the system: local 8-bit text split at NUL.
        const QByteArray raw = QByteArray::fromStdString(in.ConsumeRemainingBytesAsString());
        QStringList args;
        for (const QByteArray &part : raw.split('\0'))
            args << QString::fromLocal8Bit(part);
        for (const QString &a : std::as_const(args))
            CheckSwitch(a);
        CheckAbsolute(args);
        // What a new copy sends is what the running copy receives, cut to the limits.
        const QStringList limited = TOneInstance::LimitArguments(args);
        QString folder;
        QStringList got;
        const char *why = "";
        FUZZ_CHECK(TOneInstance::ParseRequest(TOneInstance::EncodeRequest(kFolder, limited),
                                              &folder, &got, &why) == TParse::Complete);
        FUZZ_CHECK(folder == kFolder && got == limited);
    } else if (mode == 1) {
        // Arguments of arbitrary UTF-16 units, encoded and then decoded in pieces.
        QStringList args;
        const int count = in.ConsumeIntegralInRange(0, 12);
        for (int i = 0; i < count; ++i) {
            QString a = FuzzedText(in, 40);
            if (in.ConsumeBool())
                a = QStringLiteral("/FILE=") + a;
            if (in.ConsumeIntegralInRange(0, 15) == 0)
                a = a.repeated(40);
            args << a;
            CheckSwitch(a);
        }
        CheckAbsolute(args);
        const QStringList limited = TOneInstance::LimitArguments(args);
        FUZZ_CHECK(limited.size() <= TOneInstance::kMaxArgs);
        for (qsizetype i = 0; i < limited.size(); ++i) {
            FUZZ_CHECK(limited[i].size() <= TOneInstance::kMaxArgLength);
            FUZZ_CHECK(args[i].startsWith(limited[i]));
        }
        const QString folder = FuzzedText(in, 20);
        CheckFraming(TOneInstance::EncodeRequest(folder, limited), in, 7);
    } else {
        // Arbitrary bytes on the socket, usually behind a valid magic.
        QByteArray bytes;
        const int magic = in.ConsumeIntegralInRange(0, 2);
        if (magic == 0)
            bytes = "LHO2";
        else if (magic == 1)
            bytes = "LHO1";
        const int piece = in.ConsumeIntegralInRange(1, 64);
        bytes += QByteArray::fromStdString(in.ConsumeRemainingBytesAsString());
        CheckFraming(bytes, in, piece);
    }
    return 0;
}
