// SPDX-License-Identifier: GPL-3.0-or-later
// Modules loaded on first use: a module that is there gives its function; a missing, damaged or
// foreign file gives no function and a message that names the file, and nothing stops.
#include "components/base/LoadedModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lectavo;

class TestLoadedModule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void moduleFile() {
        QCOMPARE(ModuleFileName(QStringLiteral("lectavo-help")), QStringLiteral("lectavo-help.so"));
        QCOMPARE(ModuleFile(QStringLiteral("lectavo-sound")),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/lectavo-sound.so"));
    }

    void resolve_data() {
        QTest::addColumn<QString>("file");      // what lies in the folder as lectavo-sound.so
        QTest::addColumn<QByteArray>("symbol"); // the function asked for
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("message"); // part of the message when nothing is found
        const QByteArray make("lectavo_make_sound_output");
        QTest::newRow("the module") << QStringLiteral("module") << make << true << QString();
        QTest::newRow("missing") << QString() << make << false << QStringLiteral("is missing");
        QTest::newRow("not a library")
            << QStringLiteral("text") << make << false << QStringLiteral("could not be loaded");
        QTest::newRow("empty file")
            << QStringLiteral("empty") << make << false << QStringLiteral("could not be loaded");
        QTest::newRow("another function")
            << QStringLiteral("module") << QByteArray("lectavo_no_such_function") << false
            << QStringLiteral("has no function lectavo_no_such_function");
    }

    void resolve() {
        QFETCH(QString, file);
        QFETCH(QByteArray, symbol);
        QFETCH(bool, found);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("lectavo-sound.so"));
        if (file == u"module") {
            // The real module, built beside this test as it is beside the programs.
            QVERIFY(QFile::copy(ModuleFile(QStringLiteral("lectavo-sound")), target));
        } else if (!file.isEmpty()) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (file == u"text")
                f.write("this is not a shared library\n");
        }
        QString error;
        const QFunctionPointer function = ResolveModuleFunctionIn(
            dir.path(), QStringLiteral("lectavo-sound"), symbol.constData(), &error);
        QCOMPARE(function != nullptr, found);
        if (!found) {
            QVERIFY2(error.contains(target), qPrintable(error));
            QVERIFY2(error.contains(message), qPrintable(error));
        }
    }
};

QTEST_GUILESS_MAIN(TestLoadedModule)
#include "test_loadedmodule.moc"
