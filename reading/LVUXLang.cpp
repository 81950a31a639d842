// SPDX-License-Identifier: GPL-3.0-or-later
#include "reading/LVUXLang.h"

#include "components/core/Errors.h"
#include "components/core/FolderSync.h"
#include "components/core/IniFile.h"
#include "components/core/Logging.h"
#include "components/core/SafeRead.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace lectavo {

namespace {

// Built lazily by LanguageList; dropped by SetLanguageFolder and FreeLanguageList, and taken over
// by SaveAllLanguages.
std::unique_ptr<TLanguageList> g_list;
// Held with a trailing slash; empty means LanguageFolder works it out from the program's folder on
// its next call.
QString g_languageFolder;
// Where MakeCatalogueWritable copies the catalogue; empty means no copy is made.
QString g_userLanguageFolder;
// Where the next picture choice starts; empty means the Language folder.
QString g_lastPictureFolder;

// "/a/b" gives "/a/b/", "/a/b/" is returned as it is, and empty stays empty, so an empty folder
// keeps meaning unset.
QString WithSlash(const QString &folder) {
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

// Every bounds check in the language list and its voices throws this error with the offending
// index.
[[noreturn]] void IndexError(int i) {
    throw EError(QStringLiteral("List index out of bounds (%1)").arg(i));
}

// Face pictures live directly in the Language folder; a stored name that reaches elsewhere is not
// followed.
bool IsPlainFileName(const QString &name) {
    // "face.png" passes; "", ".", "..", "../x.png", "sub/face.png" and "sub\face.png" are all
    // refused.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\');
}

// Opens the catalogue when the caller did not hand one in.
class CatalogueRef {
public:
    // With no ini handed in, it opens the catalogue file itself and owns it; otherwise it borrows
    // the caller's ini.
    explicit CatalogueRef(TIniFile *ini) : m_ini(ini) {
        if (!m_ini) {
            m_own = std::make_unique<TIniFile>(CatalogueFileName());
            m_ini = m_own.get();
        }
    }
    TIniFile &operator*() const { return *m_ini; }
    // True only for a file opened here: only then must the user of this reference write the file,
    // because a borrowed ini is written by its owner.
    bool Owned() const { return m_own != nullptr; }

private:
    TIniFile *m_ini;
    std::unique_ptr<TIniFile> m_own;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Folders

QString LanguageFolder() {
    // The first call caches the program's folder plus "Language/": a program in /opt/x/bin gives
    // /opt/x/bin/Language/.
    if (g_languageFolder.isEmpty())
        g_languageFolder =
            WithSlash(QCoreApplication::applicationDirPath()) + QStringLiteral("Language/");
    return g_languageFolder;
}

QString CatalogueFileName() {
    return LanguageFolder() + QStringLiteral("lvplusLanguage.ini");
}

// Dropping the list makes the next LanguageList read the new catalogue; the user folder is
// cleared, so it has to be set again after this call.
void SetLanguageFolder(const QString &folder) {
    g_list.reset();
    g_languageFolder = WithSlash(folder);
    g_userLanguageFolder.clear();
}

// The list is kept: this only chooses where a later copy goes.
void SetUserLanguageFolder(const QString &folder) {
    g_userLanguageFolder = WithSlash(folder);
}

// Copies the Language folder's files into the user folder and then reads the catalogue from there.
// It does nothing when no user folder is set or both folders are the same, which is also the case
// after a successful first call.
void MakeCatalogueWritable() {
    const QString from = LanguageFolder();
    const QString to = g_userLanguageFolder;
    if (to.isEmpty() || QDir(to).absolutePath() == QDir(from).absolutePath())
        return;
    // A folder that cannot be created throws before any file is copied.
    if (!QDir().mkpath(to))
        throw EError(QStringLiteral("Cannot create the folder %1").arg(to));
    // Hidden files are copied too; subfolders are not.
    const QFileInfoList files = QDir(from).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files) {
        const QString target = to + file.fileName();
        // A file already in the user folder is kept, never overwritten, so a rerun after a failure
        // copies only the files that are missing.
        if (QFileInfo::exists(target))
            continue;
        // Each copy appears whole or not at all: a half-copied catalogue on a full disk would
        // be taken for the user's own copy at every later start.
        QFile source(file.absoluteFilePath());
        QString error;
        if (!source.open(QIODevice::ReadOnly))
            throw EError(QStringLiteral("Cannot copy %1 to %2: %3")
                             .arg(file.absoluteFilePath(), target, source.errorString()));
        if (!WriteFileAtomically(target, source.readAll(), &error))
            throw EError(QStringLiteral("Cannot copy %1 to %2: %3")
                             .arg(file.absoluteFilePath(), target, error));
    }
    // The list stays: its languages and voices are the same, only their file moved.
    g_languageFolder = to;
    // Moved only after every file was copied; a throw above leaves the catalogue where it was.
    qCDebug(lcCatalogue) << "catalogue now kept in" << to;
}

QString LastPictureFolder() {
    return g_lastPictureFolder;
}

void SetLastPictureFolder(const QString &folder) {
    g_lastPictureFolder = folder;
}

// Lists only the formats the image reader supports: with bmp, jpeg and png supported it gives
// "Pictures (*.bmp *.jpg *.jpeg *.png)".
QString PictureFilter() {
    struct Kind {
        const char *format;
        QString patterns;
    };
    const Kind kinds[] = {
        {"bmp", QStringLiteral("*.bmp")},         {"ico", QStringLiteral("*.ico")},
        {"jpeg", QStringLiteral("*.jpg *.jpeg")}, {"png", QStringLiteral("*.png")},
        {"svg", QStringLiteral("*.svg")},
    };
    const QList<QByteArray> supported = QImageReader::supportedImageFormats();
    QStringList patterns;
    for (const Kind &k : kinds)
        if (supported.contains(QByteArray(k.format)))
            patterns << k.patterns;
    return QStringLiteral("Pictures (%1)").arg(patterns.join(u' '));
}

// ---------------------------------------------------------------------------------------------
// TLVUXVoice

TLVUXVoice::TLVUXVoice(TLVUXLanguage &language, int index) : m_language(language), m_index(index) {}

TLVUXVoice::~TLVUXVoice() = default;

// Loading with no ini makes Load open the catalogue file itself.
void TLVUXVoice::EnsureLoaded() {
    if (!FLoaded)
        Load();
}

// A second call does nothing, so changes not yet saved are kept. Keys are numbered from 1, so
// voice index 0 reads DefSpeed1, CurrentSpeed1 and so on in the section named after its language.
void TLVUXVoice::Load(TIniFile *ini) {
    if (FLoaded)
        return;
    CatalogueRef cat(ini);
    const QString section = m_language.Name();
    const QString n = QString::number(m_index + 1);
    FDefSpeed = (*cat).ReadInteger(section, QStringLiteral("DefSpeed") + n, 0);
    FDefPitch = (*cat).ReadInteger(section, QStringLiteral("DefPitch") + n, 0);
    FCurrentSpeed = (*cat).ReadInteger(section, QStringLiteral("CurrentSpeed") + n, 0);
    // A current value that is 0 or missing falls back to the default: CurrentSpeed1=0 with
    // DefSpeed1=50 gives 50.
    if (FCurrentSpeed == 0)
        FCurrentSpeed = FDefSpeed;
    FCurrentPitch = (*cat).ReadInteger(section, QStringLiteral("CurrentPitch") + n, 0);
    if (FCurrentPitch == 0)
        FCurrentPitch = FDefPitch;
    FMinSpeed = (*cat).ReadInteger(section, QStringLiteral("MinSpeed") + n, 0);
    FMaxSpeed = (*cat).ReadInteger(section, QStringLiteral("MaxSpeed") + n, 0);
    FMinPitch = (*cat).ReadInteger(section, QStringLiteral("MinPitch") + n, 0);
    FMaxPitch = (*cat).ReadInteger(section, QStringLiteral("MaxPitch") + n, 0);
    FScreenName = (*cat).ReadString(section, QStringLiteral("ScreenName") + n, QString());
    FSAPIName = (*cat).ReadString(section, QStringLiteral("SAPIName") + n, QString());
    FScreenImage = (*cat).ReadString(section, QStringLiteral("ScreenImage") + n, QString());
    FLoaded = true;
    FModified = false;
    FSAPINameChanged = false;
}

// Only the current speed and pitch, the names and the picture are written; defaults and ranges are
// never written back, and SAPIName only once it has been changed.
void TLVUXVoice::SaveTo(TIniFile &ini) {
    if (!FLoaded || !FModified)
        return;
    const QString section = m_language.Name();
    const QString n = QString::number(m_index + 1);
    ini.WriteInteger(section, QStringLiteral("CurrentSpeed") + n, FCurrentSpeed);
    ini.WriteInteger(section, QStringLiteral("CurrentPitch") + n, FCurrentPitch);
    ini.WriteString(section, QStringLiteral("ScreenName") + n, FScreenName);
    ini.WriteString(section, QStringLiteral("ScreenImage") + n, FScreenImage);
    if (FSAPINameChanged)
        ini.WriteString(section, QStringLiteral("SAPIName") + n, FSAPIName);
    // FSAPINameChanged stays: a save that fails is tried again, and a later save writes the
    // same value.
    FModified = false;
}

// With no ini, the user's copy is made first, so the catalogue opened next, and written at the
// end, is the user's copy.
void TLVUXVoice::Save(TIniFile *ini) {
    if (!FLoaded || !FModified)
        return;
    if (!ini)
        MakeCatalogueWritable();
    CatalogueRef cat(ini);
    SaveTo(*cat);
    if (cat.Owned()) {
        try {
            (*cat).UpdateFile();
        } catch (...) {
            // On a failed write the voice is marked modified again, so a later save tries again.
            FModified = true;
            throw;
        }
    }
}

const QString &TLVUXVoice::SAPIName() {
    EnsureLoaded();
    return FSAPIName;
}
const QString &TLVUXVoice::ScreenName() {
    EnsureLoaded();
    return FScreenName;
}
const QString &TLVUXVoice::ScreenImage() {
    EnsureLoaded();
    return FScreenImage;
}
int TLVUXVoice::MinSpeed() {
    EnsureLoaded();
    return FMinSpeed;
}
int TLVUXVoice::MaxSpeed() {
    EnsureLoaded();
    return FMaxSpeed;
}
int TLVUXVoice::MinPitch() {
    EnsureLoaded();
    return FMinPitch;
}
int TLVUXVoice::MaxPitch() {
    EnsureLoaded();
    return FMaxPitch;
}
int TLVUXVoice::CurrentSpeed() {
    EnsureLoaded();
    return FCurrentSpeed;
}
int TLVUXVoice::CurrentPitch() {
    EnsureLoaded();
    return FCurrentPitch;
}
int TLVUXVoice::DefSpeed() {
    EnsureLoaded();
    return FDefSpeed;
}
int TLVUXVoice::DefPitch() {
    EnsureLoaded();
    return FDefPitch;
}

// Loaded once and cached: an empty, refused or unreadable name caches an empty image, and later
// calls do not try again.
const QImage &TLVUXVoice::Picture() {
    if (!FPicture) {
        FPicture = std::make_unique<QImage>();
        const QString name = ScreenImage();
        if (IsPlainFileName(name)) {
            // Read through the safe open: a face that is a FIFO or a device must never hold the
            // start-up; such a face is simply missing.
            QByteArray bytes;
            QString error;
            // kMaxPictureBytes caps how much is read.
            if (!ReadFileBytes(LanguageFolder() + name, kMaxPictureBytes, bytes, &error))
                qCDebug(lcCatalogue) << "face picture not readable:" << error;
            else if (!FPicture->loadFromData(bytes))
                qCDebug(lcCatalogue) << "face picture not readable:" << name;
        } else if (!name.isEmpty()) {
            // The name is only reported; nothing outside the Language folder is opened.
            qCWarning(lcCatalogue) << "face picture outside the Language folder ignored:" << name;
        }
    }
    return *FPicture;
}

// The setters load the voice first: a value set before loading would otherwise be overwritten,
// and its modified mark cleared, by the first accessor.
void TLVUXVoice::SetCurrentSpeed(int v) {
    // Loading first keeps the first accessor from overwriting this value; setting an equal value
    // does not mark the voice modified.
    EnsureLoaded();
    if (v != FCurrentSpeed) {
        FCurrentSpeed = v;
        FModified = true;
    }
}

void TLVUXVoice::SetCurrentPitch(int v) {
    EnsureLoaded();
    if (v != FCurrentPitch) {
        FCurrentPitch = v;
        FModified = true;
    }
}

void TLVUXVoice::SetSAPIName(const QString &s) {
    EnsureLoaded();
    if (s != FSAPIName) {
        FSAPIName = s;
        FModified = true;
        FSAPINameChanged = true;
    }
}

// Unlike the other setters, this does not mark the voice modified, so the new name is written only
// when another change marks it.
void TLVUXVoice::SetScreenName(const QString &s) {
    EnsureLoaded();
    FScreenName = s;
}

// The chooser gets the start folder and the picture filter and returns a path; a null chooser, or
// an empty path, returns false and clears the remembered folder.
bool TLVUXVoice::ChooseScreenImage(const TPictureChooser &choose) {
    EnsureLoaded();
    const QString folder = LanguageFolder();
    const QString start = g_lastPictureFolder.isEmpty() ? folder : g_lastPictureFolder;
    const QString chosen = choose ? choose(start, PictureFilter()) : QString();
    const QFileInfo info(chosen);
    if (chosen.isEmpty() || info.fileName().isEmpty()) {
        // The folder part of an empty file name: the next choice starts in the Language folder.
        g_lastPictureFolder.clear();
        return false;
    }
    const QString chosenFolder = WithSlash(info.absolutePath());
    const QString name = info.fileName();
    const QString target = folder + name;
    // A file of the same name already in the Language folder wins: choosing /home/u/Pics/face.png
    // while Language/face.png exists reads and uses Language/face.png and copies nothing.
    const bool present = QFileInfo::exists(target);

    // Read the picture that will be used before anything is copied, so that a file the picture
    // loader cannot read changes nothing, not even the Language folder.
    // The bytes are read once, through the safe open (a FIFO or a device is refused at once),
    // and the copy below is made of those same bytes.
    QImage image;
    QByteArray bytes;
    QString error;
    const QString source = present ? target : chosen;
    // A missing, oversized or non-regular file throws before anything is changed.
    if (!ReadFileBytes(source, kMaxPictureBytes, bytes, &error))
        throw EError(QStringLiteral("Cannot read the picture %1").arg(source));
    if (!image.loadFromData(bytes))
        throw EError(QStringLiteral("Cannot read the picture %1").arg(source));
    // A copy is made only when the picture comes from another folder and no file of that name is
    // there yet.
    if (chosenFolder != folder && !present) {
        // The picture goes beside the catalogue that will name it: the user's copy, once made.
        MakeCatalogueWritable();
        // The folder is read again, because MakeCatalogueWritable may have moved it to the user's
        // folder.
        const QString copy = LanguageFolder() + name;
        QFile out(copy);
        // A new file only: an existing file is never replaced.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            out.write(bytes) != bytes.size() || !out.flush()) {
            const QString why = out.errorString();
            // The partial file is removed only when this open made it; a failed NewOnly open left
            // no file behind.
            if (out.isOpen()) {
                out.close();
                out.remove();
            }
            throw EError(QStringLiteral("Cannot copy %1 to %2: %3").arg(chosen, copy, why));
        }
        out.close();
    }
    // The cached picture is replaced only if it was already built; otherwise Picture loads the new
    // name on its next call.
    if (FPicture)
        *FPicture = image;
    FScreenImage = name;
    FModified = true;
    // The start folder is remembered only after a choice succeeds.
    g_lastPictureFolder = chosenFolder;
    return true;
}

// ---------------------------------------------------------------------------------------------
// TLVUXLanguage

TLVUXLanguage::TLVUXLanguage(const QString &name) : FName(name) {}

TLVUXLanguage::~TLVUXLanguage() = default;

// Exclude defaults to "{}<>", and NoVoices is capped at kMaxVoices; each voice is made empty and
// reads its own keys when it is first used.
void TLVUXLanguage::Load(TIniFile *ini) {
    if (FLoaded)
        return;
    CatalogueRef cat(ini);
    FExclude = (*cat).ReadString(FName, QStringLiteral("Exclude"), QStringLiteral("{}<>"));
    int n = (*cat).ReadInteger(FName, QStringLiteral("NoVoices"), 0);
    if (n > kMaxVoices) {
        qCWarning(lcCatalogue) << FName << "claims" << n << "voices; using" << kMaxVoices;
        n = kMaxVoices;
    }
    for (int i = 0; i < n; ++i)
        FVoices.push_back(std::make_unique<TLVUXVoice>(*this, i));
    FLoaded = true;
}

// Loads before the bounds check, because Count depends on the voices made by Load.
TLVUXVoice *TLVUXLanguage::Voices(int i) {
    if (!FLoaded)
        Load();
    if (i < 0 || i >= Count())
        IndexError(i);
    return FVoices[static_cast<size_t>(i)].get();
}

const QString &TLVUXLanguage::Exclude() {
    if (!FLoaded)
        Load();
    return FExclude;
}

void TLVUXLanguage::SetExclude(const QString &s) {
    // Loading later would overwrite the new value with the stored one.
    if (!FLoaded)
        Load();
    FExclude = s;
}

// Reads each voice's flag without loading anything.
bool TLVUXLanguage::AnyVoiceModified() const {
    for (const auto &v : FVoices)
        if (v->FModified)
            return true;
    return false;
}

// Exclude and NoVoices are written for every loaded language, even when none of its voices
// changed.
void TLVUXLanguage::SaveTo(TIniFile &ini) {
    if (!FLoaded)
        return;
    ini.WriteString(FName, QStringLiteral("Exclude"), FExclude);
    ini.WriteInteger(FName, QStringLiteral("NoVoices"), Count());
    for (auto &v : FVoices)
        v->SaveTo(ini);
}

// The voices marked modified are recorded before SaveTo clears their flags, so a failed UpdateFile
// can mark them again.
void TLVUXLanguage::Save(TIniFile *ini) {
    if (!FLoaded)
        return;
    if (!ini)
        MakeCatalogueWritable();
    CatalogueRef cat(ini);
    std::vector<TLVUXVoice *> modified;
    for (auto &v : FVoices)
        if (v->FModified)
            modified.push_back(v.get());
    SaveTo(*cat);
    if (cat.Owned()) {
        try {
            (*cat).UpdateFile();
        } catch (...) {
            for (TLVUXVoice *v : modified)
                v->FModified = true;
            throw;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The language list

const QString &TLanguageList::Strings(int i) const {
    // Throws through IndexError for any index outside 0 to Count() - 1.
    if (i < 0 || i >= Count())
        IndexError(i);
    return m_items[static_cast<size_t>(i)].first;
}

TLVUXLanguage *TLanguageList::Objects(int i) const {
    if (i < 0 || i >= Count())
        IndexError(i);
    return m_items[static_cast<size_t>(i)].second.get();
}

QStringList TLanguageList::Names() const {
    QStringList out;
    for (const auto &item : m_items)
        out << item.first;
    return out;
}

// A linear, case-sensitive search that returns the first match, or -1 when the name is absent.
int TLanguageList::IndexOf(const QString &name) const {
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<size_t>(i)].first == name)
            return i;
    return -1;
}

// Duplicate names are not checked: each call adds a new entry.
void TLanguageList::Add(const QString &name) {
    m_items.emplace_back(name, std::make_unique<TLVUXLanguage>(name));
}

bool LanguageListBuilt() {
    return g_list != nullptr;
}

// Built from the catalogue's section names, dropping "Current" only when it is the first section:
// [Current], [English], [German] gives English and German. A catalogue with no other sections
// gives one language named Current.
TLanguageList &LanguageList() {
    if (!g_list) {
        QStringList names = TIniFile(CatalogueFileName()).ReadSections();
        if (!names.isEmpty() && names.first() == u"Current")
            names.removeFirst();
        if (names.isEmpty())
            names << QStringLiteral("Current");
        auto list = std::make_unique<TLanguageList>();
        for (const QString &name : names)
            list->Add(name);
        g_list = std::move(list);
        qCDebug(lcCatalogue) << "languages:" << g_list->Names();
    }
    return *g_list;
}

// Takes the list out of g_list, so the list is freed whether or not saving succeeds and the next
// LanguageList reads the file again. Languages never loaded are skipped.
bool SaveAllLanguages(QString *error) {
    if (!g_list)
        return true;
    std::unique_ptr<TLanguageList> list = std::move(g_list);
    std::unique_ptr<TIniFile> ini;
    try {
        for (int i = 0; i < list->Count(); ++i) {
            TLVUXLanguage *lang = list->Objects(i);
            if (!lang->Loaded())
                continue;
            // The user's copy is made, and the file opened, at the first loaded language with a
            // modified voice; writing starts from that language on.
            if (!ini && lang->AnyVoiceModified()) {
                MakeCatalogueWritable();
                ini = std::make_unique<TIniFile>(CatalogueFileName());
            }
            if (ini)
                lang->Save(ini.get());
        }
        // The file is written once, after every language has been saved into the shared ini.
        if (ini)
            ini->UpdateFile();
    } catch (const EError &e) {
        // Only EError is caught: its message is logged and passed to the caller, and false is
        // returned.
        qCWarning(lcCatalogue) << "language catalogue not saved:" << e.message();
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}

void FreeLanguageList() {
    g_list.reset();
}

} // namespace lectavo
