// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsFile.h"

#include "Logging.h"

namespace lectavo {

namespace {
const QString kFullScreen = QStringLiteral("FullScreen");
} // namespace

void ReadDisplayScheme(const TMemIniFile &ini, const QString &section, TDisplayScheme &scheme) {
    const TDisplayScheme d;
    scheme.Background = ini.ReadInteger(section, QStringLiteral("HomeBackground"), d.Background);
    scheme.TextFont.Color = ini.ReadInteger(section, QStringLiteral("HomeText"), d.TextFont.Color);
    scheme.TextFont.Name = ini.ReadString(section, QStringLiteral("HomeFont"), d.TextFont.Name);
    scheme.TextFont.Size = ini.ReadInteger(section, QStringLiteral("HomeSize"), d.TextFont.Size);
    scheme.EmailColor = ini.ReadInteger(section, QStringLiteral("Links"), d.EmailColor);
    scheme.UrlColor = ini.ReadInteger(section, QStringLiteral("Urls"), d.UrlColor);
    scheme.SpokenWordColor =
        ini.ReadInteger(section, QStringLiteral("SpokenWord"), d.SpokenWordColor);
}

void WriteDisplayScheme(TMemIniFile &ini, const QString &section, const TDisplayScheme &scheme) {
    ini.WriteInteger(section, QStringLiteral("HomeBackground"), scheme.Background);
    ini.WriteInteger(section, QStringLiteral("HomeText"), scheme.TextFont.Color);
    ini.WriteInteger(section, QStringLiteral("Links"), scheme.EmailColor);
    ini.WriteInteger(section, QStringLiteral("Urls"), scheme.UrlColor);
    ini.WriteString(section, QStringLiteral("HomeFont"), scheme.TextFont.Name);
    ini.WriteInteger(section, QStringLiteral("HomeSize"), scheme.TextFont.Size);
    ini.WriteInteger(section, QStringLiteral("SpokenWord"), scheme.SpokenWordColor);
}

void WriteExitSettings(TMemIniFile &ini, const TExitSettings &s) {
    const QString current = QStringLiteral("Current");
    const QString program = QStringLiteral("Program");
    const QString startup = QStringLiteral("Startup");
    ini.WriteInteger(current, QStringLiteral("Language"), s.Language);
    ini.WriteInteger(current, QStringLiteral("Voice"), s.Voice);
    ini.WriteInteger(current, QStringLiteral("ParDelay"), s.ParDelay);
    ini.WriteString(program, QStringLiteral("Version"), QString::fromLatin1(kProgramVersion));
    ini.WriteString(program, QStringLiteral("Name"), QString::fromLatin1(kDefaultProgramTitle));
    ini.WriteString(program, QStringLiteral("Extension"), QStringLiteral(".lvps"));
    ini.WriteInteger(current, QStringLiteral("ClipboardType"), s.ClipboardType);
    WriteDisplayScheme(ini, kFullScreen, s.Scheme);
    ini.WriteBool(kFullScreen, QStringLiteral("StayOnTop"), s.StayOnTop);
    ini.WriteBool(QStringLiteral("Display"), QStringLiteral("TrayIcon"), s.TrayIcon);
    ini.WriteInteger(startup, QStringLiteral("HomeKind"), s.HomeKind);
    ini.WriteString(startup, QStringLiteral("HomeFile"), s.HomeFile);
    ini.WriteString(startup, QStringLiteral("HomeInternet"), s.HomeInternet);
    ini.WriteInteger(startup, QStringLiteral("State"), s.State);
    ini.WriteInteger(startup, QStringLiteral("FaceCount"), s.FaceCount);
    ini.WriteBool(startup, QStringLiteral("ReadOnStartup"), s.ReadOnStartup);
    ini.WriteBool(QStringLiteral("Files"), QStringLiteral("PromptSave"), s.PromptSave);
    ini.WriteInteger(kFullScreen, QStringLiteral("Height"), s.Height);
    ini.WriteInteger(kFullScreen, QStringLiteral("Width"), s.Width);
    ini.WriteInteger(kFullScreen, QStringLiteral("Left"), s.Left);
    ini.WriteInteger(kFullScreen, QStringLiteral("Top"), s.Top);
    ini.WriteBool(kFullScreen, QStringLiteral("LargeButtons"), s.LargeButtons);
    qCDebug(lcSettings) << "settings set for writing";
}

QColor ColorFromValue(int bgr) {
    const auto v = static_cast<quint32>(bgr);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

int ValueFromColor(const QColor &c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QString HomeDocumentPath(int homeKind, const QString &homeTextDir, const QString &homeFile) {
    switch (homeKind) {
    case hkHomeText:
        return homeTextDir + QStringLiteral("HomeStart.txt");
    case hkFile:
        return homeFile;
    default:
        return QString();
    }
}

} // namespace lectavo
