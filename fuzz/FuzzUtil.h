// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the fuzz targets.
#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <cstdio>

#include <fuzzer/FuzzedDataProvider.h>

namespace lectavo::fuzz {

// Stops the run with a crash file when an expectation does not hold; the message says which.
inline void Check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::fflush(stderr);
        __builtin_trap();
    }
}
#define FUZZ_CHECK(cond) ::lectavo::fuzz::Check((cond), #cond)

// The program's warnings about malformed input are expected here by the thousand; silence them.
inline void QuietLogging() {
    static const bool once = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return true;
    }();
    (void)once;
}

// True when the text holds a surrogate that is not part of a pair; such text cannot be written
// as UTF-8 and comes back changed from any file.
inline bool HasLoneSurrogate(const QString &s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (s[i].isSurrogate())
            return true;
    }
    return false;
}

// A short text of arbitrary UTF-16 units, biased toward the characters parsers care about.
inline QString FuzzedText(FuzzedDataProvider &in, int maxUnits) {
    static const char16_t kSpecial[] = {
        u'\r',  u'\n',  u'=',   u'[',   u']',   u';',   u'#',   u' ',   u'\t', u'"', u'/',
        0x0000, 0x2028, 0x2029, 0x0301, 0xD83D, 0xDE00, 0x00DF, 0xFEFF, u'$',  u'x', u'0'};
    constexpr int kSpecialCount = static_cast<int>(sizeof(kSpecial) / sizeof(kSpecial[0]));
    const int n = in.ConsumeIntegralInRange(0, maxUnits);
    QString out;
    for (int i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        const quint8 pick = in.ConsumeIntegral<quint8>();
        if (pick < 96)
            out.append(QChar(kSpecial[pick % kSpecialCount]));
        else if (pick < 224)
            out.append(QChar(static_cast<char16_t>(u'A' + pick % 58)));
        else
            out.append(QChar(in.ConsumeIntegral<char16_t>()));
    }
    return out;
}

} // namespace lectavo::fuzz
