// The translation catalogue: lookup rules, choosing and loading the file.
#include <QTemporaryDir>
#include <QtTest>

#include "core/i18n/catalogue.h"

namespace {
// All catalogue fixtures sit under the test data folder given by the build.
const QString kData = QStringLiteral(LOADRIX_TEST_DATA "/catalogue");
}

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    // The language state is global, so each test function is reset to English afterwards.
    void cleanup() { ResetLanguage(); }

    void noCatalogueReturnsEnglish() {
        ResetLanguage();
        QCOMPARE(Translate("Calculate"), QStringLiteral("Calculate"));
    }

    void lookup_data() {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("expected");
        // The expected values follow the entries of the German.lang.txt fixture.
        QTest::newRow("match; first of duplicates wins") << "Calculate"
                                                         << "Berechnen";
        QTest::newRow("leading blank never matches") << "Name"
                                                     << "Name";
        QTest::newRow("key includes the closing brace") << "Volume"
                                                        << "Volume";
        QTest::newRow("longer key") << "Volume Limit"
                                    << "Volumengrenze";
        QTest::newRow("empty translation counts as absent") << "Empty"
                                                            << "Empty";
        QTest::newRow("translation may contain a brace") << "Brace"
                                                         << "a}b";
        QTest::newRow("placeholder kept") << "Total Load Volume: %s"
                                          << "Gesamtladevolumen: %s";
        QTest::newRow("other capitals do not match") << "CALCULATE"
                                                     << "CALCULATE";
        QTest::newRow("no entry") << "Paste"
                                  << "Paste";
    }
    void lookup() {
        QFETCH(QString, english);
        QFETCH(QString, expected);
        // The setting names a file, so it is loaded whatever the user-language number is.
        LoadLanguageIn(kData + "/guess", "German.lang.txt", 1033);
        QCOMPARE(LanguageName, QStringLiteral("German"));
        QCOMPARE(Translate(english), expected);
    }

    // An entry is a key in braces followed by its text: a key with no text gives an empty string,
    // and a key that is not found gives the key itself, also when the list is empty.
    void findEntry() {
        const QStringList lines = {"{INFO:Translated By}Anna, Bert", "{Empty}", "x"};
        QCOMPARE(FindEntry("INFO:Translated By", lines), QStringLiteral("Anna, Bert"));
        QCOMPARE(FindEntry("Empty", lines), QString());
        QCOMPARE(FindEntry("Missing", lines), QStringLiteral("Missing"));
        QCOMPARE(FindEntry("Missing", {}), QStringLiteral("Missing"));
    }

    // Which file LoadLanguage settles on, from the setting and the user's language.
    void choose_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("uiLanguage");
        QTest::addColumn<QString>("name");  // LanguageName; "-" = no catalogue
        QTest::addColumn<QString>("calculate");
        QTest::newRow("setting wins over the user's language") << "German.lang.txt" << 1036 << "German"
                                                               << "Berechnen";
        QTest::newRow("guess; other capitals in the table; BOM skipped") << "" << 1036 << "French"
                                                                         << "Calculer";
        // A setting of blanks only counts as empty and leads to a guess, while a leading blank
        // before a file name leaves no catalogue.
        QTest::newRow("guess by 1031") << "   " << 1031 << "German"
                                       << "Berechnen";
        QTest::newRow("first line of an identifier decides, file missing") << "" << 1055 << "-"
                                                                           << "Calculate";
        QTest::newRow("identifier not in the table") << "" << 1049 << "-"
                                                     << "Calculate";
        QTest::newRow("setting names a missing file: no guess") << "Italian.lang.txt" << 1031 << "-"
                                                                << "Calculate";
        QTest::newRow("leading blank in the setting") << " German.lang.txt" << 1031 << "-"
                                                      << "Calculate";
        // This file is loaded and translates, but no language name is set.
        QTest::newRow("glued name: loaded, no language name") << "Gluedlang.txt" << 1033 << ""
                                                              << "Glued";
        // Naming the English file loads no catalogue.
        QTest::newRow("English names no file") << "English.lang.txt" << 1031 << "-"
                                               << "Calculate";
    }
    void choose() {
        QFETCH(QString, setting);
        QFETCH(int, uiLanguage);
        QFETCH(QString, name);
        QFETCH(QString, calculate);
        LoadLanguageIn(kData + "/guess", setting, quint16(uiLanguage));
        if (name == "-") {
            QVERIFY(LanguageFilePath.isEmpty());
            QVERIFY(LanguageName.isEmpty());
        } else {
            QVERIFY(!LanguageFilePath.isEmpty());
            QCOMPARE(LanguageName, name);
        }
        QCOMPARE(Translate("Calculate"), calculate);
        // The folder's full file list is kept whichever file loads, and it is sorted here because
        // the listing comes back unsorted.
        QStringList files = LanguageFiles;
        files.sort();
        QCOMPARE(files, QStringList({"French.lang.txt", "German.lang.txt", "Gluedlang.txt"}));
    }

    void missingFolderIsEnglish() {
        QTemporaryDir tmp;
        // The folder does not exist, so no files are listed and nothing is loaded.
        LoadLanguageIn(tmp.path() + "/Languages", "German.lang.txt", 1031);
        QVERIFY(LanguageFiles.isEmpty());
        QVERIFY(LanguageFilePath.isEmpty());
        QCOMPARE(Translate("Calculate"), QStringLiteral("Calculate"));
    }

    void fileThatIsNotUtf8CountsAsAbsent() {
        LoadLanguageIn(kData + "/badutf8", "Turkish.lang.txt", 1055);
        // The file is listed but not loaded, so lookups fall back to English.
        QCOMPARE(LanguageFiles, QStringList{"Turkish.lang.txt"});
        QVERIFY(LanguageFilePath.isEmpty());
        QVERIFY(LanguageName.isEmpty());
        QCOMPARE(Translate("Calculate"), QStringLiteral("Calculate"));
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
