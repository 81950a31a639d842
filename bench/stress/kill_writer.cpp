// SPDX-License-Identifier: GPL-3.0-or-later
// The writer and checker behind kill_during_writes.sh.
//
// The real window cannot be made to save its catalogue, a document and the home text from a
// script, so this program writes the four files the program keeps through the very functions the
// program uses for them, one generation after another, until it is killed:
//   settings.ini      TMemIniFile + WriteExitSettings() + UpdateFile(), as at shutdown
//   lvplusLanguage.ini  TLVUXLanguage / TLVUXVoice changes saved through TIniFile::UpdateFile(),
//                     as the voice page's Save does (the shipped catalogue is the first version)
//   document.txt      WriteTextFile() of the editor's text, as File > Save does
//   lvhome.txt        WriteTextFile() of the home text's lines, as the start-up page does
// Each generation's content is known from its number alone and grows with it (up to a bound),
// with characters outside the Basic Multilingual Plane, combining marks and line separators.
//
//   kill_writer init DIR        writes generation 0 of every file (DIR/Language/ for the
//                               catalogue), cleanly
//   kill_writer write DIR       writes the next generations until killed
//   kill_writer once DIR        writes the next generation, cleanly
//   kill_writer check DIR STATE checks that every file is one whole generation, not older than
//                               the one STATE holds from the last check (then updates STATE), and
//                               lists temporary files left in the folders; exit 0 when all is
//                               well, 1 on a torn or missing file, 2 on temporary files only
#include "app/SettingsFile.h"
#include "components/core/FolderSync.h"
#include "components/core/IniFile.h"
#include "components/core/MemIniFile.h"
#include "components/core/TextCodec.h"
#include "reading/LVUXLang.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

using namespace lectavo;

namespace {

const QString kSettings = QStringLiteral("settings.ini");
const QString kCatalogue = QStringLiteral("Language/lvplusLanguage.ini");
const QString kDocument = QStringLiteral("document.txt");
const QString kHome = QStringLiteral("lvhome.txt");
const QStringList kFiles = {kSettings, kCatalogue, kDocument, kHome};

// A piece of text whose length grows with the generation (up to about 12000 characters).
QString Filler(qint64 g) {
    static const QString unit = QString::fromUtf16(u"Ünïcode 𝄞 e\u0301 \u2028 word ");
    const int repeats = int(g % 800);
    QString s;
    s.reserve(repeats * unit.size());
    for (int i = 0; i < repeats; ++i)
        s += unit;
    return s;
}

QString GenerationTag(qint64 g) {
    return QStringLiteral("generation %1").arg(g);
}

std::optional<qint64> TagGeneration(const QString &text) {
    static const QString prefix = QStringLiteral("generation ");
    const qsizetype at = text.indexOf(prefix);
    if (at < 0)
        return std::nullopt;
    qsizetype end = at + prefix.size();
    while (end < text.size() && text[end].isDigit())
        ++end;
    bool ok = false;
    const qint64 g = text.mid(at + prefix.size(), end - at - prefix.size()).toLongLong(&ok);
    return ok ? std::optional(g) : std::nullopt;
}

void WriteSettings(const QString &dir, qint64 g) {
    TMemIniFile ini(dir + kSettings);
    TExitSettings s = DefaultSettings();
    s.Left = int(g % 1000);
    s.Width = 600 + int(g % 7);
    s.HomeFile = GenerationTag(g) + QStringLiteral(" ") + Filler(g / 4);
    WriteExitSettings(ini, s);
    ini.UpdateFile();
}

void WriteCatalogue(const QString &dir, qint64 g) {
    SetLanguageFolder(dir + QStringLiteral("Language/"));
    TIniFile ini(CatalogueFileName());
    TLVUXLanguage lang(QStringLiteral("English"));
    lang.Load(&ini);
    TLVUXVoice *voice = lang.Voices(0);
    voice->Load(&ini);
    // Speed and pitch change with every generation, so the voice is always saved whole.
    voice->SetCurrentSpeed(voice->MinSpeed() + 1 + int(g % 2));
    voice->SetCurrentPitch(voice->MinPitch() + 1 + int(g % 2));
    voice->SetScreenName(GenerationTag(g) + QStringLiteral(" ") + Filler(g / 4).left(200));
    lang.Save(&ini);
    ini.UpdateFile();
}

QString DocumentText(qint64 g) {
    return GenerationTag(g) + QStringLiteral("\r\n") + Filler(g) + QStringLiteral("\r\nend");
}

QString HomeText(qint64 g) {
    const QStringList lines = {GenerationTag(g), Filler(g / 2), QStringLiteral("home")};
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void WriteGeneration(const QString &dir, qint64 g) {
    WriteSettings(dir, g);
    WriteCatalogue(dir, g);
    if (!WriteTextFile(dir + kDocument, DocumentText(g)))
        std::fprintf(stderr, "document not written\n");
    if (!WriteTextFile(dir + kHome, HomeText(g)))
        std::fprintf(stderr, "home text not written\n");
}

QByteArray RawFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The generation the file says it holds, read as the program reads it.
std::optional<qint64> FileGeneration(const QString &dir, const QString &name) {
    if (name == kSettings)
        return TagGeneration(
            TMemIniFile(dir + name)
                .ReadString(QStringLiteral("Startup"), QStringLiteral("HomeFile"), {}));
    if (name == kCatalogue)
        return TagGeneration(
            TIniFile(dir + name)
                .ReadString(QStringLiteral("English"), QStringLiteral("ScreenName1"), {}));
    QString text;
    if (!ReadTextFile(dir + name, text))
        return std::nullopt;
    return TagGeneration(text);
}

// The exact bytes of generation g of one file, made again through the same functions in a
// scratch folder: the shipped catalogue, then generation g - 1 (so every value of g is a change),
// then g.
QByteArray ExpectedBytes(const QString &seedCatalogue, const QString &name, qint64 g) {
    QTemporaryDir scratch;
    const QString dir = scratch.path() + u'/';
    QDir(dir).mkpath(QStringLiteral("Language"));
    QFile::copy(seedCatalogue, dir + kCatalogue);
    for (qint64 k : {g - 1, g}) {
        if (k < 0)
            continue;
        if (name == kSettings)
            WriteSettings(dir, k);
        else if (name == kCatalogue)
            WriteCatalogue(dir, k);
        else if (name == kDocument)
            WriteTextFile(dir + kDocument, DocumentText(k));
        else
            WriteTextFile(dir + kHome, HomeText(k));
    }
    return RawFile(dir + name);
}

int Check(const QString &dir, const QString &stateFile) {
    TMemIniFile state(stateFile);
    const QString seed = dir + QStringLiteral("seed-catalogue.ini");
    int torn = 0;
    for (const QString &name : kFiles) {
        const QByteArray bytes = RawFile(dir + name);
        const std::optional<qint64> g = FileGeneration(dir, name);
        const int before = state.ReadInteger(QStringLiteral("Last"), name, 0);
        if (!g || bytes != ExpectedBytes(seed, name, *g)) {
            std::printf("TORN %s (%lld bytes)\n", qPrintable(name),
                        static_cast<long long>(bytes.size()));
            ++torn;
            continue;
        }
        if (*g < before) {
            std::printf("OLDER %s: generation %lld after %d\n", qPrintable(name),
                        static_cast<long long>(*g), before);
            ++torn;
            continue;
        }
        state.WriteInteger(QStringLiteral("Last"), name, int(*g));
    }
    state.UpdateFile();
    int temps = 0;
    for (const QString &name : kFiles) {
        const QString folder = QFileInfo(dir + name).absolutePath();
        const QString target = QFileInfo(dir + name).fileName();
        for (const QString &entry :
             QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (IsTemporaryNameOf(entry, target)) {
                std::printf("TEMP %s/%s\n", qPrintable(folder), qPrintable(entry));
                ++temps;
            }
        }
    }
    return torn ? 1 : temps ? 2 : 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: kill_writer init|write|check DIR [STATE]\n");
        return 64;
    }
    const QString dir = QDir(args[2]).absolutePath() + u'/';
    const QString mode = args[1];
    try {
        if (mode == QLatin1String("init")) {
            QDir(dir).mkpath(QStringLiteral("Language"));
            QFile::remove(dir + kCatalogue);
            QFile::copy(QStringLiteral(LECTAVO_SOURCE_DIR "/data/Language/lvplusLanguage.ini"),
                        dir + kCatalogue);
            QFile::copy(dir + kCatalogue, dir + QStringLiteral("seed-catalogue.ini"));
            WriteGeneration(dir, 0);
            return 0;
        }
        if (mode == QLatin1String("write") || mode == QLatin1String("once")) {
            qint64 g = 0;
            for (const QString &name : kFiles)
                g = std::max(g, FileGeneration(dir, name).value_or(0));
            do
                WriteGeneration(dir, ++g);
            while (mode == QLatin1String("write"));
            return 0;
        }
        if (mode == QLatin1String("check") && args.size() > 3)
            return Check(dir, args[3]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 70;
    }
    std::fprintf(stderr, "unknown mode\n");
    return 64;
}
