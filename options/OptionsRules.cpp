// SPDX-License-Identifier: GPL-3.0-or-later
#include "options/OptionsRules.h"

#include "reading/LVUXLang.h"

#include <QDir>
#include <QStringList>

namespace lectavo {

// Example: an empty or relative setting such as "cfg" with home "/home/u" gives
// "/home/u/.config/autostart/"; an absolute "/x/cfg//" gives "/x/cfg/autostart/".
QString AutostartFolder(const QString &xdgConfigHome, const QString &home) {
    QString base = xdgConfigHome;
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = home + QStringLiteral("/.config");
    // Trailing slashes are dropped so the result never holds a doubled "/" before "autostart", but
    // at least one character is kept.
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/autostart/");
}

QString AutostartFolder() {
    return AutostartFolder(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
}

QString AutostartFile() {
    return AutostartFolder() + QLatin1String(kAutostartFileName);
}

QString DesktopExecArgument(const QString &argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString arg = argument;
    // Percent signs are doubled first, so a "%" in a path is never read as a field code; the
    // doubled form goes through the quoting steps below unchanged.
    arg.replace(u'%', QStringLiteral("%%"));
    // An empty argument is always quoted, so it still stands as an argument of its own on the Exec
    // line.
    bool quote = arg.isEmpty();
    for (QChar c : std::as_const(arg))
        if (reserved.contains(c))
            quote = true;
    if (quote) {
        QString quoted;
        quoted.reserve(arg.size() + 2);
        quoted += u'"';
        for (QChar c : std::as_const(arg)) {
            // Inside double quotes only these four characters need a backslash; blanks and other
            // reserved characters are kept literally.
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        quoted += u'"';
        arg = quoted;
    }
    // The string escapes of the file format apply before the quoting is read.
    QString out;
    out.reserve(arg.size());
    for (QChar c : std::as_const(arg)) {
        // This pass runs after the quoting, so the backslashes added above are doubled too; e.g.
        // a"b becomes "a\"b" and then "a\\"b".
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString AutostartEntryText(const QString &programPath) {
    // Version 1.0 of the entry format: the validators of every current distribution accept it,
    // and the entry uses nothing of later versions.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.0\n"
                          "Name=%1\n"
                          "Comment=Reads text aloud\n"
                          "Exec=%2\n"
                          "Terminal=false\n")
        .arg(QLatin1String(kAutostartName), DesktopExecArgument(programPath));
}

bool AutostartEntryInForce(const QString &entryText) {
    bool inGroup = false;
    bool found = false;
    bool hidden = false;
    // Headers switch the current group, so Hidden keys in other groups are ignored; a later Hidden
    // line in the group overrides an earlier one.
    for (const QString &raw : entryText.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inGroup = line == QStringLiteral("[Desktop Entry]");
            found = found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const int eq = line.indexOf(u'=');
        // eq > 0 skips lines without a key, such as a bare "=x".
        if (eq > 0 && line.left(eq).trimmed() == QStringLiteral("Hidden"))
            hidden = line.mid(eq + 1).trimmed() == QStringLiteral("true");
    }
    return found && !hidden;
}

QList<TVoiceRowValues> VoiceRowsOf(TLVUXLanguage *language) {
    // All rows start empty, so a language with fewer voices leaves the remaining rows with
    // HasVoice false.
    QList<TVoiceRowValues> rows(kVoiceRows);
    if (!language)
        return rows;
    language->Load();
    // The loop stops at whichever is smaller, the row count or the language's voice count.
    for (int r = 0; r < kVoiceRows && r < language->Count(); ++r) {
        TLVUXVoice *v = language->Voices(r);
        TVoiceRowValues &row = rows[r];
        row.HasVoice = true;
        row.Name = v->ScreenName();
        row.MinSpeed = v->MinSpeed();
        row.MaxSpeed = v->MaxSpeed();
        row.Speed = v->CurrentSpeed();
        row.MinPitch = v->MinPitch();
        row.MaxPitch = v->MaxPitch();
        row.Pitch = v->CurrentPitch();
    }
    return rows;
}

QString StorableVoiceName(const QString &typed, const QString &oldName) {
    QString name;
    name.reserve(typed.size());
    for (QChar c : typed) {
        const auto cat = c.category();
        const bool control = cat == QChar::Other_Control || cat == QChar::Separator_Line ||
                             cat == QChar::Separator_Paragraph;
        name += control ? QChar(u' ') : c;
    }
    // Example: "\n Anna\t" becomes "Anna", because the line feed and the tab are turned into
    // blanks and then trimmed.
    name = name.trimmed();
    return name.isEmpty() ? oldName : name;
}

int HomeKindAtClose(int tickedKind, int storedKind) {
    // checkedId gives -1 when no button is ticked, so an untouched group falls back to storedKind.
    return tickedKind >= hkBlank && tickedKind <= hkFile ? tickedKind : storedKind;
}

TDisplayScheme LowVisionScheme(const TDisplayScheme &from) {
    // Starting from a copy keeps every field not set below, such as the link colours and the
    // font's other attributes.
    TDisplayScheme s = from;
    s.TextFont.Name = QStringLiteral("Arial");
    s.TextFont.Size = 36;
    s.Background = 0;
    s.TextFont.Color = 0xFFFFFF;
    s.SpokenWordColor = 0x0000FF;
    return s;
}

} // namespace lectavo
