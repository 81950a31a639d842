// SPDX-License-Identifier: GPL-3.0-or-later
#include "reading/LVUXLang.h"

#include <QSet>
#include <QTest>
#include <espeak-ng/speak_lib.h>

using namespace lectavo;

// The catalogue that ships with the program, read where it lives in the sources (only read: the
// test never saves it).
class TestShippedCatalogue : public QObject {
    Q_OBJECT
    static QStringList Variants() {
        // With languages set to "variant", espeak_ListVoices lists the variant voices. Each
        // identifier is a path, and only its last segment is kept, because that is the name
        // written after '+' in a voice's engine name.
        espeak_VOICE wanted{};
        wanted.languages = "variant";
        QStringList out;
        // The returned array ends with a null entry. The extra check on v covers a null result,
        // which yields an empty list.
        for (const espeak_VOICE *const *v = espeak_ListVoices(&wanted); v && *v; ++v)
            out << QString::fromUtf8((*v)->identifier).section(u'/', -1);
        return out;
    }
private Q_SLOTS:
    void initTestCase() {
        // The catalogue comes from the source tree, so the counts and names below describe exactly
        // what ships.
        SetLanguageFolder(QStringLiteral(LECTAVO_SOURCE_DIR "/data/Language"));
        // espeak_Initialize returns the sample rate on success and a negative value on failure.
        // Retrieval mode plays no sound, which is enough for voices() to select voices by name.
        QVERIFY(espeak_Initialize(AUDIO_OUTPUT_RETRIEVAL, 0, nullptr, 0) > 0);
    }
    void cleanupTestCase() {
        FreeLanguageList();
        espeak_Terminate();
    }

    // Adding or removing a shipped voice means updating these counts; the rows built by
    // voices_data follow the catalogue on their own.
    void languages() {
        QCOMPARE(LanguageList().Names(), (QStringList{"English", "French"}));
        LanguageList().Objects(0)->Load();
        LanguageList().Objects(1)->Load();
        QCOMPARE(LanguageList().Objects(0)->Count(), 4);
        QCOMPARE(LanguageList().Objects(1)->Count(), 2);
        QCOMPARE(LanguageList().Objects(0)->Exclude(), QStringLiteral("{}<>"));
        QCOMPARE(LanguageList().Objects(1)->Exclude(), QStringLiteral("{}<>"));
    }

    // There is one row per voice, labelled with a one-based number such as "English 1", while the
    // row's data carries zero-based indices.
    void voices_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("voice");
        for (int l = 0; l < LanguageList().Count(); ++l) {
            TLVUXLanguage *lang = LanguageList().Objects(l);
            lang->Load();
            for (int v = 0; v < lang->Count(); ++v)
                QTest::addRow("%s %d", qPrintable(lang->Name()), v + 1) << l << v;
        }
    }
    void voices() {
        QFETCH(int, language);
        QFETCH(int, voice);
        TLVUXVoice *v = LanguageList().Objects(language)->Voices(voice);
        QVERIFY(!v->ScreenName().isEmpty());
        // The full engine name is passed, variant suffix included.
        QCOMPARE(espeak_SetVoiceByName(v->SAPIName().toUtf8().constData()), EE_OK);
        // espeak-ng quietly ignores an unknown variant, so look the variant up.
        const QString variant = v->SAPIName().section(u'+', 1);
        if (!variant.isEmpty())
            QVERIFY2(Variants().contains(variant), qPrintable(variant));
        // Speeds in words per minute inside what espeak-ng accepts, the default inside the
        // slider's range; pitches 0 to 100.
        QVERIFY(80 <= v->MinSpeed() && v->MinSpeed() < v->MaxSpeed() && v->MaxSpeed() <= 450);
        QVERIFY(v->MinSpeed() <= v->DefSpeed() && v->DefSpeed() <= v->MaxSpeed());
        QCOMPARE(v->CurrentSpeed(), v->DefSpeed());
        QCOMPARE(v->MinPitch(), 0);
        QCOMPARE(v->MaxPitch(), 100);
        QVERIFY(0 < v->DefPitch() && v->DefPitch() <= 100);
        const QImage &face = v->Picture();
        // On failure the message names the picture file that did not load.
        QVERIFY2(!face.isNull(), qPrintable(v->ScreenImage()));
        QVERIFY(face.width() >= 32 && face.height() >= 32);
    }

    // A set's size equals the voice count only when no two voices in a language share a screen
    // name, an engine name or a picture.
    void voicesDifferWithinALanguage() {
        for (int l = 0; l < LanguageList().Count(); ++l) {
            TLVUXLanguage *lang = LanguageList().Objects(l);
            lang->Load();
            QSet<QString> names, engines, pictures;
            for (int v = 0; v < lang->Count(); ++v) {
                names << lang->Voices(v)->ScreenName();
                engines << lang->Voices(v)->SAPIName();
                pictures << lang->Voices(v)->ScreenImage();
            }
            QCOMPARE(names.size(), lang->Count());
            QCOMPARE(engines.size(), lang->Count());
            QCOMPARE(pictures.size(), lang->Count());
        }
    }
};

// Qt Test runs initTestCase first and cleanupTestCase last, with each data function before its
// test.
QTEST_GUILESS_MAIN(TestShippedCatalogue)
#include "test_shippedcatalogue.moc"
