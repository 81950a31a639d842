// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as the settings file, then writes settings over it the way the program
// does at exit. What the reader makes of a file must survive its own rewrite unchanged, every
// value written must read back the same (line breaks as blanks), after the rewrite too,
// and every key the program did not write must keep its value.
#include "app/SettingsFile.h"
#include "components/core/MemIniFile.h"
#include "components/core/TextCodec.h"
#include "fuzz/FuzzUtil.h"

#include <QHash>
#include <limits>

using namespace lectavo;
using lectavo::fuzz::FuzzedText;

namespace {

const QString kUnset = QStringLiteral("\x01unset\x01");

// Section and key of every entry a reader finds, with the value it reads.
QHash<QPair<QString, QString>, QString> Snapshot(const TMemIniFile &ini) {
    QHash<QPair<QString, QString>, QString> out;
    for (const QString &s : ini.Sections())
        for (const QString &k : ini.Keys(s)) {
            const QPair<QString, QString> at(s.toCaseFolded(), k.toCaseFolded());
            if (!out.contains(at))
                out.insert(at, ini.ReadString(s, k, kUnset));
        }
    return out;
}

// A value as the file keeps it: on one line, line breaks as blanks.
QString Stored(const QString &value) {
    QString v = value;
    return v.replace(u'\r', u' ').replace(u'\n', u' ');
}

// A reference for decimal integers: optional sign, digits, within int.
bool DecimalReference(const QString &text, int &value) {
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    if (i == text.size())
        return false;
    for (qsizetype j = i; j < text.size(); ++j)
        if (text[j] < u'0' || text[j] > u'9')
            return false;
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        // Too many digits for a long long is out of range as well.
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    lectavo::fuzz::QuietLogging();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = DecodeText(bytes);
    TMemIniFile ini(QString(), text);

    // The rewrite is a fixed point, and reading it finds what the first reading found.
    const QString first = ini.ToText();
    TMemIniFile again(QString(), first);
    FUZZ_CHECK(again.ToText() == first);
    FUZZ_CHECK(again.Sections() == ini.Sections());
    const auto before = Snapshot(ini);
    FUZZ_CHECK(Snapshot(again) == before);
    for (const QString &s : ini.Sections()) {
        FUZZ_CHECK(ini.SectionExists(s));
        FUZZ_CHECK(again.Keys(s) == ini.Keys(s));
        for (const QString &k : ini.Keys(s))
            FUZZ_CHECK(ini.ValueExists(s, k));
    }

    // Integers: every value the reader gives for a decimal text is the text's own value.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        int parsed = 0, expected = 0;
        const bool ok = TMemIniFile::ParseInteger(it.value(), parsed);
        if (DecimalReference(it.value(), expected)) {
            FUZZ_CHECK(ok && parsed == expected);
        }
        if (ok) {
            int back = 0;
            FUZZ_CHECK(TMemIniFile::ParseInteger(QString::number(parsed), back) && back == parsed);
        }
    }

    // The display scheme read from the file is written and read back unchanged.
    FuzzedDataProvider in(data, size);
    TDisplayScheme scheme;
    ReadDisplayScheme(ini, QStringLiteral("FullScreen"), scheme);
    {
        TMemIniFile out{QString(), QString()};
        WriteDisplayScheme(out, QStringLiteral("FullScreen"), scheme);
        TMemIniFile reread(QString(), out.ToText());
        TDisplayScheme back;
        back.TextFont.Name = QStringLiteral("\x01");
        ReadDisplayScheme(reread, QStringLiteral("FullScreen"), back);
        FUZZ_CHECK(back.Background == scheme.Background);
        FUZZ_CHECK(back.TextFont.Name == scheme.TextFont.Name);
        FUZZ_CHECK(back.TextFont.Size == scheme.TextFont.Size);
        FUZZ_CHECK(back.TextFont.Color == scheme.TextFont.Color);
        FUZZ_CHECK(back.EmailColor == scheme.EmailColor);
        FUZZ_CHECK(back.UrlColor == scheme.UrlColor);
        FUZZ_CHECK(back.SpokenWordColor == scheme.SpokenWordColor);
    }

    // The exit settings written over the file, with values taken from the input.
    TExitSettings s = DefaultSettings();
    s.Language = in.ConsumeIntegral<int>();
    s.Voice = in.ConsumeIntegral<int>();
    s.ParDelay = in.ConsumeIntegral<int>();
    s.Scheme = scheme;
    s.Scheme.TextFont.Name = FuzzedText(in, 12);
    s.HomeKind = in.ConsumeIntegral<int>();
    s.HomeFile = FuzzedText(in, 24);
    s.HomeInternet = FuzzedText(in, 24);
    s.Width = in.ConsumeIntegral<int>();
    s.Top = in.ConsumeIntegral<int>();
    s.StayOnTop = in.ConsumeBool();
    WriteExitSettings(ini, s);

    struct Written {
        const char *section, *key;
        QString value;
    };
    const Written written[] = {
        {"Current", "Language", QString::number(s.Language)},
        {"Current", "Voice", QString::number(s.Voice)},
        {"Current", "ParDelay", QString::number(s.ParDelay)},
        {"FullScreen", "HomeFont", s.Scheme.TextFont.Name},
        {"FullScreen", "StayOnTop", s.StayOnTop ? QStringLiteral("1") : QStringLiteral("0")},
        {"Startup", "HomeKind", QString::number(s.HomeKind)},
        {"Startup", "HomeFile", s.HomeFile},
        {"Startup", "HomeInternet", s.HomeInternet},
        {"FullScreen", "Width", QString::number(s.Width)},
        {"FullScreen", "Top", QString::number(s.Top)},
    };
    const QString rewritten = ini.ToText();
    TMemIniFile reread(QString(), rewritten);
    for (const Written &w : written) {
        const QString sec = QString::fromLatin1(w.section), key = QString::fromLatin1(w.key);
        FUZZ_CHECK(ini.ReadString(sec, key, kUnset) == Stored(w.value));
        FUZZ_CHECK(reread.ReadString(sec, key, kUnset) == Stored(w.value));
    }
    FUZZ_CHECK(reread.ReadInteger(QStringLiteral("Current"), QStringLiteral("Voice"), 0) ==
               s.Voice);
    FUZZ_CHECK(reread.ReadInteger(QStringLiteral("FullScreen"), QStringLiteral("Width"), 0) ==
               s.Width);

    // Keys the program did not write keep their values, in memory and after the rewrite.
    TMemIniFile fresh{QString(), QString()};
    WriteExitSettings(fresh, s);
    const auto programKeys = Snapshot(fresh);
    const auto after = Snapshot(ini);
    const auto afterRead = Snapshot(reread);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (programKeys.contains(it.key()))
            continue;
        FUZZ_CHECK(after.value(it.key(), kUnset) == it.value());
        FUZZ_CHECK(afterRead.value(it.key(), kUnset) == it.value());
    }
    return 0;
}
