// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace lectavo {

class TIniFile;
class TLVUXLanguage;

// The language catalogue: the file "lvplusLanguage.ini" in the Language folder beside the program.
// Each section is a language (a first section named exactly "Current" is skipped); its keys give
// the excluded characters ("Exclude"), the number of voices ("NoVoices") and, numbered from 1, each
// voice's values ("DefSpeed1", "ScreenName2", ...).
//
// Everything is read lazily, one key at a time: the list of names on the first LanguageList(), a
// language on the first use of its voices or Exclude, a voice on the first use of one of its
// values, a face picture on its first use. Nothing is read twice. Changed voices are written back
// by SaveAllLanguages() when the program ends, and by TLVUXLanguage::Save() when the options
// dialog asks for it.

// Picks a picture file, starting in startFolder and offering the files that match filter (in the
// form of QFileDialog's name filters). Returns the chosen file's full path, or an empty string
// when the user cancelled.
using TPictureChooser = std::function<QString(const QString &startFolder, const QString &filter)>;

class TLVUXVoice {
public:
    TLVUXVoice(TLVUXLanguage &language, int index);
    ~TLVUXVoice();

    TLVUXVoice(const TLVUXVoice &) = delete;
    TLVUXVoice &operator=(const TLVUXVoice &) = delete;

    TLVUXLanguage &Language() const { return m_language; }
    // The position in the language; its keys carry Index() + 1.
    int Index() const { return m_index; }

    // Each accessor loads the voice first.
    // The engine's name for the voice: an espeak-ng voice with an optional "+variant".
    const QString &SAPIName();
    const QString &ModeName() { return SAPIName(); }
    const QString &ScreenName();
    const QString &ScreenImage();
    int MinSpeed();
    int MaxSpeed();
    int MinPitch();
    int MaxPitch();
    int CurrentSpeed();
    int CurrentPitch();
    int DefSpeed();
    int DefPitch();

    // The face picture, loaded on first use from the Language folder; empty when the voice has no
    // picture or its file is missing or unreadable. The voice keeps ownership; the same object is
    // returned on every call.
    const QImage &Picture();
    bool PictureCreated() const { return FPicture != nullptr; }

    // Store a value; a value that differs from the stored one marks the voice modified.
    void SetCurrentSpeed(int v);
    void SetCurrentPitch(int v);
    // Renaming alone does not mark the voice modified: the name is written only together with
    // another change of the same voice.
    void SetScreenName(const QString &s);
    // Another engine voice for this catalogue voice ("flite:slt", "en-us"): written with the
    // catalogue's next save (the SAPIName key only when it was changed).
    void SetSAPIName(const QString &s);

    // Lets the user pick a face picture (through choose) and makes it this voice's picture: a file
    // from another folder is copied into the Language folder unless a file of that name is
    // already there, which is then the one used; an existing file is never replaced. True when a
    // picture was chosen. Throws EError, changing nothing, when the picture cannot be read or
    // copied.
    bool ChooseScreenImage(const TPictureChooser &choose);

    // ini is an open catalogue, or null to open (and close) the catalogue here.
    void Load(TIniFile *ini = nullptr);
    // Writes CurrentSpeed, CurrentPitch, ScreenName and ScreenImage, only when the voice was
    // loaded and modified; then clears the modified mark.
    void Save(TIniFile *ini = nullptr);

    bool Loaded() const { return FLoaded; }
    bool Modified() const { return FModified; }

private:
    friend class TLVUXLanguage;
    void EnsureLoaded();
    void SaveTo(TIniFile &ini);

    TLVUXLanguage &m_language;
    int m_index;

    QString FSAPIName;
    QString FScreenName;
    std::unique_ptr<QImage> FPicture;
    QString FScreenImage;
    int FMinSpeed = 0, FMaxSpeed = 0;
    int FMinPitch = 0, FMaxPitch = 0;
    int FCurrentSpeed = 0, FCurrentPitch = 0;
    int FDefSpeed = 0, FDefPitch = 0;
    bool FLoaded = false;
    bool FModified = false;
    bool FSAPINameChanged = false;
};

class TLVUXLanguage {
public:
    // Catalogues are edited by hand; a voice count beyond this is taken as this many voices.
    static constexpr int kMaxVoices = 1000;

    explicit TLVUXLanguage(const QString &name);
    ~TLVUXLanguage();

    TLVUXLanguage(const TLVUXLanguage &) = delete;
    TLVUXLanguage &operator=(const TLVUXLanguage &) = delete;

    // The section name.
    const QString &Name() const { return FName; }

    // Loads the language first. Throws EError when i is not in 0 .. Count() - 1.
    TLVUXVoice *Voices(int i);
    // The voices held: 0 while the language is not loaded.
    int Count() const { return static_cast<int>(FVoices.size()); }

    // The characters never spoken; loads the language first.
    const QString &Exclude();
    // Replaces the excluded characters; writes nothing.
    void SetExclude(const QString &s);

    // ini is an open catalogue, or null to open (and close) the catalogue here. Loading happens
    // once; a second Load does nothing.
    void Load(TIniFile *ini = nullptr);
    // Writes Exclude and NoVoices, then every modified voice. A language that was never loaded
    // has nothing to write and is left alone (writing it would blank its keys). With a null ini
    // the catalogue is written before returning; when that fails, EError is thrown and the voices
    // stay marked modified.
    void Save(TIniFile *ini = nullptr);

    bool Loaded() const { return FLoaded; }
    bool AnyVoiceModified() const;

private:
    void SaveTo(TIniFile &ini);

    QString FName;
    bool FLoaded = false;
    QString FExclude;
    std::vector<std::unique_ptr<TLVUXVoice>> FVoices;
};

// The languages in catalogue order: names with their language objects attached.
class TLanguageList {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    // Both throw EError when i is not in 0 .. Count() - 1.
    const QString &Strings(int i) const;
    TLVUXLanguage *Objects(int i) const;
    QStringList Names() const;
    // The first language of that name (exact), or -1.
    int IndexOf(const QString &name) const;

    void Add(const QString &name);

private:
    std::vector<std::pair<QString, std::unique_ptr<TLVUXLanguage>>> m_items;
};

// The Language folder, with a trailing "/": by default the folder of the program file followed by
// "Language/".
QString LanguageFolder();
// LanguageFolder() + "lvplusLanguage.ini".
QString CatalogueFileName();
// Points the catalogue at another folder (a trailing "/" is added). Drops the language list, if
// any, without writing it. For tests and for a program that keeps its data elsewhere.
void SetLanguageFolder(const QString &folder);
// The folder the catalogue is written in when it differs from the one it is read from (an
// installed program reads the shipped catalogue until the first change). Before the first write,
// the files of the Language folder are copied there (none already there is replaced) and the
// catalogue moves there for good. Empty (the default, and after SetLanguageFolder) writes in
// place.
void SetUserLanguageFolder(const QString &folder);
// Moves the catalogue to the user's folder as above, when one is set and not yet in use. Throws
// EError when the folder cannot be made or a file cannot be copied; the catalogue then stays
// where it was.
void MakeCatalogueWritable();

// The folder of the face picture last chosen; empty at start and after a cancelled choice.
QString LastPictureFolder();
void SetLastPictureFolder(const QString &folder);

// The name filter for face pictures: the formats among BMP, ICO, JPEG, PNG and SVG that the
// picture loader can read here.
QString PictureFilter();

// Builds the list on the first call (reading section names only) and returns the same list
// afterwards.
TLanguageList &LanguageList();
bool LanguageListBuilt();

// Run once when the program ends: opens the catalogue only when a loaded voice was modified, then
// writes the language holding the first such voice and every later loaded language; languages
// never loaded are not touched. Frees the list. Returns false (with the reason in *error) when
// the catalogue could not be written.
bool SaveAllLanguages(QString *error = nullptr);
// Frees the list without writing anything.
void FreeLanguageList();

} // namespace lectavo
