// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/speech/EngineNames.h"

#include <algorithm>

namespace lectavo {

// Only a first colon with at least one character before it can end a prefix, so ":slt" and "a.b:c"
// stay espeak-ng names, whole; "Flite:slt" gives {"flite", "slt"}.
TEngineVoice SplitEngineName(const QString &name) {
    const qsizetype colon = name.indexOf(u':');
    if (colon > 0) {
        bool prefix = true;
        for (qsizetype i = 0; i < colon && prefix; ++i) {
            const QChar c = name.at(i);
            // The check below 128 keeps the prefix to ASCII, since isLetterOrNumber alone would
            // also accept non-ASCII letters.
            prefix = (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'-' || c == u'_';
        }
        if (prefix)
            return {name.left(colon).toLower(), name.mid(colon + 1)};
    }
    return {QString(), name};
}

QString JoinEngineName(const QString &engine, const QString &voice) {
    return engine.isEmpty() ? voice : engine + u':' + voice;
}

bool PlaysOwnSound(const QString &modeName) {
    // Trimming first and the lower-casing in SplitEngineName make " SpeechD:x" count as well.
    return SplitEngineName(modeName.trimmed()).Engine == QLatin1String("speechd");
}

// The empty prefix is in kEnginePrefixes, so the empty engine (espeak-ng) counts as known.
bool IsKnownEngine(const QString &engine) {
    for (const char *prefix : kEnginePrefixes)
        if (engine == QLatin1String(prefix))
            return true;
    return false;
}

QString EngineTitle(const QString &engine) {
    if (engine.isEmpty())
        return QStringLiteral("espeak-ng");
    if (engine == QLatin1String("speechd"))
        return QStringLiteral("speech-dispatcher");
    return engine;
}

QString VoiceRefusal(const QString &name) {
    const TEngineVoice split = SplitEngineName(name.trimmed());
    if (!IsKnownEngine(split.Engine)) {
        QStringList known;
        for (const char *prefix : kEnginePrefixes)
            if (*prefix)
                known << QLatin1String(prefix) + u':';
        return QStringLiteral("\"%1\" names no speech engine (the prefixes are %2, and none for "
                              "espeak-ng).")
            .arg(name, known.join(QStringLiteral(", ")));
    }
    if (split.Engine == QLatin1String("speechd"))
        return QStringLiteral("\"%1\" is not a voice speech-dispatcher offers: the service is "
                              "not installed, does not answer, or has no such voice.")
            .arg(name);
    return QStringLiteral("\"%1\" is not an installed %2 voice.")
        .arg(name, EngineTitle(split.Engine));
}

QList<TEngineVoiceGroup> GroupVoicesByEngine(const QStringList &names) {
    QList<TEngineVoiceGroup> groups;
    // The groups are seeded in kEnginePrefixes order, so the known engines come first even when
    // their voices are listed late.
    for (const char *prefix : kEnginePrefixes)
        groups.append({QLatin1String(prefix), EngineTitle(QLatin1String(prefix)), {}});
    for (const QString &name : names) {
        const QString engine = SplitEngineName(name).Engine;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const TEngineVoiceGroup &g) { return g.Engine == engine; });
        if (it == groups.end()) {
            // An unknown prefix gets its own group, appended in first-seen order; it is reassigned
            // because the append may move the elements.
            groups.append({engine, EngineTitle(engine), {}});
            it = groups.end() - 1;
        }
        it->Names << name;
    }
    // Groups that received no names are dropped; ["xyz:a", "en"] gives espeak-ng ["en"] and then
    // xyz ["xyz:a"].
    groups.removeIf([](const TEngineVoiceGroup &g) { return g.Names.isEmpty(); });
    return groups;
}

} // namespace lectavo
