// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as the language catalogue. A small reference reader kept here, written
// from the file rules, must find the same value for every key; writes (valid or not) must change
// exactly the key written, survive the rewrite, and leave every other key as it was. The
// catalogue's languages and voices are then loaded from it, changed, saved and loaded again.
#include "components/core/Errors.h"
#include "components/core/IniFile.h"
#include "components/core/MemIniFile.h"
#include "components/core/TextCodec.h"
#include "fuzz/FuzzUtil.h"
#include "reading/LVUXLang.h"

#include <QHash>
#include <algorithm>

using namespace lectavo;
using lectavo::fuzz::FuzzedText;

namespace {

using TValues = QHash<QPair<QString, QString>, QString>;

// Trims and case-folds a section or key name, so names compare equal regardless of surrounding
// spaces and letter case.
QString Fold(const QString &s) {
    return s.trimmed().toCaseFolded();
}

// Every key of the first section of each name, first occurrence of each key, by folded names.
TValues Reference(const QString &text) {
    // CR, LF and CR LF each end a line, with CR LF counted as one break; so "a\r\nb" gives two
    // lines, while "a\n\rb" gives three.
    QStringList lines;
    QString cur;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines << cur;
            cur.clear();
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            cur += text[i];
        }
    }
    // The last piece is kept even when empty, so text ending in a break gives a trailing empty
    // line, which holds no '=' and adds no key.
    lines << cur;
    TValues out;
    QSet<QString> seen;
    QString section;
    bool active = false; // in the first section of its name
    for (const QString &line : std::as_const(lines)) {
        const QString t = line.trimmed();
        // A header needs a ']' somewhere after the '['; "[]" names the empty section, and text
        // after the first ']' is ignored.
        if (t.startsWith(u'[') && t.indexOf(u']') > 0) {
            section = Fold(t.mid(1, t.indexOf(u']') - 1));
            // Only the first section of each folded name is read; a later "[ Lang ]" after
            // "[lang]" is skipped whole.
            active = !seen.contains(section);
            seen.insert(section);
            continue;
        }
        // Lines before any header are skipped, since active starts false.
        if (!active)
            continue;
        // The key ends at the first '=', so "a=b=c" gives key "a" and value "b=c".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // A key starting with ';' marks a comment line; '#' gets no such treatment here.
        if (key.isEmpty() || key.startsWith(u';'))
            continue;
        const QPair<QString, QString> at(section, key.toCaseFolded());
        // A repeated key keeps its first value.
        if (!out.contains(at))
            out.insert(at, line.mid(eq + 1).trimmed());
    }
    return out;
}

// Asks the reader for every key the reference found, and checks it knows no others.
void CheckAgainst(const TIniFile &ini, const TValues &expected) {
    // Counts distinct folded keys in distinct folded sections, so matching expected.size() at the
    // end shows the reader holds no key the reference lacks.
    int keys = 0;
    QSet<QString> sectionsSeen;
    for (const QString &s : ini.ReadSections()) {
        // Section names from the reader must be trimmed and free of ']'.
        FUZZ_CHECK(!s.contains(u']') && s == s.trimmed());
        if (sectionsSeen.contains(Fold(s)))
            continue;
        sectionsSeen.insert(Fold(s));
        QSet<QString> keysSeen;
        for (const QString &k : ini.ReadSection(s)) {
            if (keysSeen.contains(k.toCaseFolded()))
                continue;
            keysSeen.insert(k.toCaseFolded());
            ++keys;
            const auto it = expected.constFind({Fold(s), k.toCaseFolded()});
            FUZZ_CHECK(it != expected.constEnd());
            FUZZ_CHECK(ini.ValueExists(s, k));
            FUZZ_CHECK(ini.ReadString(s, k, QStringLiteral("\x01")) == *it);
        }
    }
    FUZZ_CHECK(keys == expected.size());
}

// Line breaks in a written value become spaces before trimming; " a\r\nb " is stored as "a  b".
QString Stored(const QString &value) {
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    return v.trimmed();
}

void CheckLanguages(TIniFile &ini, FuzzedDataProvider &in) {
    // Only a first section named exactly "Current" is dropped, and at most three distinct sections
    // are checked as languages.
    QStringList names = ini.ReadSections();
    if (!names.isEmpty() && names.first() == u"Current")
        names.removeFirst();
    names.removeDuplicates();
    if (names.size() > 3)
        names = names.mid(0, 3);
    for (const QString &name : std::as_const(names)) {
        TLVUXLanguage lang(name);
        lang.Load(&ini);
        const int claimed = ini.ReadInteger(name, QStringLiteral("NoVoices"), 0);
        // The voice count follows NoVoices clamped to [0, kMaxVoices], so NoVoices=-5 gives no
        // voices.
        FUZZ_CHECK(lang.Count() == std::clamp(claimed, 0, TLVUXLanguage::kMaxVoices));
        FUZZ_CHECK(lang.Exclude() ==
                   ini.ReadString(name, QStringLiteral("Exclude"), QStringLiteral("{}<>")));
        const int voices = std::min(lang.Count(), 4);
        for (int i = 0; i < voices; ++i) {
            TLVUXVoice *v = lang.Voices(i);
            v->Load(&ini);
            const QString n = QString::number(i + 1);
            // Voice keys carry the 1-based voice number, so Voices(0) reads DefSpeed1.
            const int def = ini.ReadInteger(name, QStringLiteral("DefSpeed") + n, 0);
            const int cur = ini.ReadInteger(name, QStringLiteral("CurrentSpeed") + n, 0);
            FUZZ_CHECK(v->DefSpeed() == def);
            // A CurrentSpeed of 0, or an absent one, falls back to DefSpeed.
            FUZZ_CHECK(v->CurrentSpeed() == (cur == 0 ? def : cur));
            FUZZ_CHECK(v->SAPIName() ==
                       ini.ReadString(name, QStringLiteral("SAPIName") + n, QString()));
        }
        if (voices == 0 || in.remaining_bytes() == 0)
            continue;

        // Change the first voice and the language, save into the catalogue, load them again.
        TLVUXVoice *v = lang.Voices(0);
        const int speed = in.ConsumeIntegral<int>();
        const QString screen = FuzzedText(in, 16);
        const QString exclude = FuzzedText(in, 8);
        v->SetCurrentSpeed(speed);
        v->SetScreenName(screen);
        lang.SetExclude(exclude);
        // Read before Save, since Save clears the flag, as checked next.
        const bool modified = v->Modified();
        lang.Save(&ini);
        FUZZ_CHECK(!v->Modified());

        // Reloading from the written text keeps only what Save actually wrote.
        TIniFile reread(QString(), ini.ToText());
        TLVUXLanguage back(name);
        back.Load(&reread);
        FUZZ_CHECK(back.Count() == lang.Count());
        FUZZ_CHECK(back.Exclude() == Stored(exclude));
        TLVUXVoice *w = back.Voices(0);
        w->Load(&reread);
        // A speed of 0 reads back as DefSpeed, by the same fallback as on load.
        FUZZ_CHECK(w->CurrentSpeed() == (speed == 0 ? v->DefSpeed() : speed));
        // The screen name is only required to survive when the voice reported a change.
        if (modified) {
            FUZZ_CHECK(w->ScreenName() == Stored(screen));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    lectavo::fuzz::QuietLogging();
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // The reader and the reference both parse this same decoded text.
    const QString text = DecodeText(bytes);
    // No file name: a write the object would make on destruction fails quietly.
    TIniFile ini(QString(), text);
    TValues expected = Reference(text);
    CheckAgainst(ini, expected);
    {
        // A rewrite and reread must keep the section list and every value.
        TIniFile again(QString(), ini.ToText());
        FUZZ_CHECK(again.ReadSections() == ini.ReadSections());
        CheckAgainst(again, expected);
    }

    // The input is consumed again from its first byte to choose the writes, so the same bytes
    // drive both the text and the edits.
    FuzzedDataProvider in(data, size);
    const int writes = in.ConsumeIntegralInRange(0, 6);
    const QStringList sections = ini.ReadSections();
    for (int i = 0; i < writes && in.remaining_bytes() > 0; ++i) {
        QString section, key;
        // Existing names exercise overwrites; fuzzed names may be refused with EError.
        if (!sections.isEmpty() && in.ConsumeBool())
            section = sections[in.ConsumeIntegralInRange<qsizetype>(0, sections.size() - 1)];
        else
            section = FuzzedText(in, 6);
        const QList<QPair<QString, QString>> known = expected.keys();
        if (!known.isEmpty() && in.ConsumeBool())
            key = known[in.ConsumeIntegralInRange<qsizetype>(0, known.size() - 1)].second;
        else
            key = FuzzedText(in, 6);
        const QString value = FuzzedText(in, 12);
        try {
            ini.WriteString(section, key, value);
        } catch (const EError &) {
            // Refused names change nothing.
            CheckAgainst(ini, expected);
            continue;
        }
        // Stored under folded names and the stored form of the value, the same shape Reference
        // produces.
        expected.insert({Fold(section), Fold(key)}, Stored(value));
        CheckAgainst(ini, expected);
        TIniFile reread(QString(), ini.ToText());
        CheckAgainst(reread, expected);
        // Parsing the rewritten text must give exactly the expected map, so the write touched no
        // other key.
        FUZZ_CHECK(Reference(ini.ToText()) == expected);
    }

    // Languages are loaded from a fresh reader built on the text after all writes.
    TIniFile catalogue(QString(), ini.ToText());
    CheckLanguages(catalogue, in);
    return 0;
}
