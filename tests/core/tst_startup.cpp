// Start-up values: version block, data folder, settings store, the start-up steps.
#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>

#include "core/i18n/catalogue.h"
#include "core/platform/files.h"
#include "core/platform/locale.h"
#include "core/platform/rtlerror.h"
#include "core/platform/versioninfo.h"
#include "core/startup.h"

// Qt Test runs each private slot as a test function; a slot whose name ends in _data fills a table
// of rows, and the slot of the same name without the suffix runs once per row, reading its columns
// with QFETCH.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void versionInfoOfTheBuiltExecutable() {
        // LOADRIX_EXECUTABLE is the path of the built program; the build supplies it.
        const plat::TEXEVersionData v = plat::ReadVersionInfo(LOADRIX_EXECUTABLE);
        QCOMPARE(v.CompanyName, QStringLiteral("TORVANE"));
        QCOMPARE(v.ProductName, QStringLiteral("Loadrix"));
        // Exactly three dots means FileVersion has four dot-separated fields.
        QVERIFY(v.FileVersion.count('.') == 3);
        QCOMPARE(v.OriginalFileName, QStringLiteral("loadrix"));  // entry spelled OriginalFilename
        QVERIFY(v.PrivateBuild.isEmpty());                        // missing entry stays empty
        const plat::FixedFileVersion fixed = plat::ReadFixedFileVersion(LOADRIX_EXECUTABLE);
        QCOMPARE(shortVersionOf(fixed), v.FileVersion.section('.', 0, 1));
    }

    void versionInfoErrors_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        // A row gives a path and the OSError code expected for it. Both files without a block
        // exist and expect one code; the missing file expects another.
        QTest::newRow("file without a block")
            << QStringLiteral(LOADRIX_TEST_DATA "/catalogue/guess/LanguageCodes.csv") << 1813;
        QTest::newRow("ELF file without a block") << QStringLiteral("/bin/sh") << 1813;
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/loadrix") << 2;
    }
    void versionInfoErrors() {
        QFETCH(QString, path);
        QFETCH(int, code);
        try {
            plat::ReadVersionInfo(path);
            // Reached only if ReadVersionInfo returns normally; the test then fails.
            QFAIL("no error raised");
        } catch (const plat::OSError& e) {
            QCOMPARE(e.code(), code);
            // The message must open with the fixed prefix and the same code. On failure the whole
            // message is printed.
            QVERIFY2(e.message().startsWith(QStringLiteral("System Error.  Code: %1.\n").arg(code)),
                     qPrintable(e.message()));
        }
    }

    void shortVersion_data() {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.5.0.0") << 1 << 5 << "1.5";
        QTest::newRow("10.0.3.7") << 10 << 0 << "10.0";
    }
    void shortVersion() {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, text);
        plat::FixedFileVersion v;
        // Only the first two parts come from the row. The last two are fixed at 3 and 7, so both
        // rows also check that those parts stay out of the text: 10, 0 must give "10.0".
        v.parts = {quint16(major), quint16(minor), 3, 7};
        QCOMPARE(shortVersionOf(v), text);
    }

    void dataFolderBesideAWritableProgram() {
        QTemporaryDir exe, appData;
        // A writable temporary folder used as the program folder is chosen as it is, with a
        // trailing slash added.
        QCOMPARE(chooseDataFolder(exe.path(), appData.path(), "TORVANE", "Loadrix"), exe.path() + "/");
        QVERIFY(!QFile::exists(exe.path() + "/chk.tmp"));
        // After the choice, the probe file chk.tmp is not left in the program folder, and no
        // per-user folder is created.
        QVERIFY(!QFile::exists(appData.path() + "/TORVANE"));
    }

    void dataFolderFallsBackToThePerUserFolder_data() {
        QTest::addColumn<bool>("chkTmpPresent");
        QTest::addColumn<QString>("below");  // per-user folder below a temporary one, not created yet
        QTest::newRow("program folder missing/unwritable") << false << "";
        QTest::newRow("chk.tmp already in the program folder") << true << "";
        QTest::newRow("fresh account without ~/.config") << false << "/home/.config";
    }
    void dataFolderFallsBackToThePerUserFolder() {
        QFETCH(bool, chkTmpPresent);
        QFETCH(QString, below);
        QTemporaryDir exe, appDataRoot;
        // A non-empty below puts the per-user root under folders that do not exist yet, so
        // chooseDataFolder must create the whole chain.
        const QString appData = appDataRoot.path() + below;
        // By default the program folder is a subfolder that was never created.
        QString exeFolder = exe.path() + "/missing";
        // In this case the program folder exists, but a file named chk.tmp is already in it; the
        // per-user folder is still expected.
        if (chkTmpPresent) {
            exeFolder = exe.path();
            QFile f(exeFolder + "/chk.tmp");
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString folder = chooseDataFolder(exeFolder, appData, "TORVANE", "Loadrix");
        // The per-user folder is the given root plus company and product, each as a subfolder,
        // with a trailing slash.
        QCOMPARE(folder, appData + "/TORVANE/Loadrix/");
        QVERIFY(QFileInfo(folder).isDir());
        // A file can be made there: the language choice is kept.
        QFile settings(folder + "settings.ini");
        QVERIFY(settings.open(QIODevice::WriteOnly));
        if (chkTmpPresent) QVERIFY(QFile::exists(exeFolder + "/chk.tmp"));  // not ours to remove
    }

    // Saves of the settings cut short by a kill leave settings.ini.XXXXXX
    // beside them: start-up removes those older than a minute, and nothing
    // else (a save under way in another process, other names, folders).
    void staleSettingsTemporariesAreRemoved() {
        // A temporary folder serves as the program folder, so start-up chooses it as the data
        // folder and cleans up there.
        QTemporaryDir exe;
        const QString folder = exe.path() + "/";
        // Writes a short file and sets its modification time ageSeconds back. The 120-second files
        // are past the one-minute age; the 5-second one is not.
        const auto make = [&](const QString& name, int ageSeconds) {
            QFile f(folder + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Settings]\n");
            f.flush();
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                  QFileDevice::FileModificationTime));
        };
        make("settings.ini.Ab3dE9", 120);   // a kill's leftover
        make("settings.ini.Zz9yY8", 5);     // another process is saving
        make("settings.ini.bak", 120);      // not the save's pattern
        make("settings.ini.Ab3dE9x", 120);  // seven characters
        make("other.ini.Ab3dE9", 120);      // another file's
        // A folder whose name fits the pattern must survive too; only old files that fit the
        // pattern go.
        QVERIFY(QDir().mkdir(folder + "settings.ini.Fo1der"));
        StartupPaths paths = StartupPaths::ofThisProgram();
        paths.executableFolder = exe.path();
        // An empty callback is passed for reports; this test checks only what start-up does on
        // disk.
        const auto context = runStartup(paths, {});
        // Confirms the temporary folder was chosen, so the removals checked below happened there.
        QCOMPARE(context->dataFolder, folder);
        QVERIFY(!QFile::exists(folder + "settings.ini.Ab3dE9"));
        for (const char* kept : {"settings.ini.Zz9yY8", "settings.ini.bak", "settings.ini.Ab3dE9x",
                                 "other.ini.Ab3dE9", "settings.ini.Fo1der"})
            QVERIFY2(QFileInfo::exists(folder + kept), kept);
    }

    void systemProgramFolders_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("system");
        // Folders at or under /usr and /opt count as system folders, after . and .. are resolved.
        // A name that only begins with the same letters does not count, and neither does a path
        // that climbs out of /usr.
        QTest::newRow("/usr/bin") << "/usr/bin" << true;
        QTest::newRow("/usr/local/bin") << "/usr/local/bin" << true;
        QTest::newRow("/opt/Loadrix/bin") << "/opt/Loadrix/bin" << true;
        QTest::newRow("/usr itself, trailing slash") << "/usr/" << true;
        QTest::newRow("/usr/bin/../lib") << "/usr/bin/../lib" << true;
        QTest::newRow("prefix of a name only") << "/usrlocal/bin" << false;
        QTest::newRow("/optional") << "/optional" << false;
        QTest::newRow("climbs out of /usr") << "/usr/../tmp/loadrix" << false;
        QTest::newRow("home folder") << "/home/someone/loadrix" << false;
    }
    void systemProgramFolders() {
        QFETCH(QString, folder);
        QFETCH(bool, system);
        QCOMPARE(isSystemProgramFolder(folder), system);
    }

    void linkIntoASystemFolderCountsAsOne() {
        QTemporaryDir tmp;
        // Creates a link named bin, inside the temporary folder, that points to /usr/bin.
        QVERIFY(QFile::link("/usr/bin", tmp.path() + "/bin"));
        // The link is followed: the folder it leads to decides. Its parent, the temporary folder
        // itself, is not a system folder.
        QVERIFY(isSystemProgramFolder(tmp.path() + "/bin"));
        QVERIFY(!isSystemProgramFolder(tmp.path()));
    }

    // Run by root, /usr/bin is writable; an installed program must still keep
    // its settings and restart script out of the package manager's folders.
    void installedProgramUsesThePerUserFolder_data() {
        QTest::addColumn<QString>("exeFolder");
        QTest::newRow("/usr/bin") << "/usr/bin";
        QTest::newRow("/usr/local/bin") << "/usr/local/bin";
        QTest::newRow("/opt") << "/opt";
    }
    void installedProgramUsesThePerUserFolder() {
        QFETCH(QString, exeFolder);
        QTemporaryDir appData;
        // These system folders are used as the program folder as they are; the per-user folder is
        // expected even where the program folder could be written to.
        const QString folder = chooseDataFolder(exeFolder, appData.path(), "TORVANE", "Loadrix");
        QCOMPARE(folder, appData.path() + "/TORVANE/Loadrix/");
        QVERIFY(QFileInfo(folder).isDir());
        // No probe file is written into a system folder.
        QVERIFY(!QFile::exists(exeFolder + "/chk.tmp"));
    }

    void corruptSettingsAreDeletedAndStartEmpty() {
        QTemporaryDir dir;
        const QString path = dir.path() + "/settings.ini";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Settings]\r\nLanguageFile=Germ\xff\xfe.lang.txt\r\n");
        f.close();
        // The test expects openSettingsIni to delete this file and return empty settings, so the
        // default "none" comes back.
        auto ini = openSettingsIni(path);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(ini->readString("Settings", "LanguageFile", "none"), QStringLiteral("none"));
    }

    // A settings.ini that is a FIFO does not hold up the start waiting for
    // a writer: it is dropped like any unreadable one and the settings start
    // empty. (A folder of that name is reported; see below.)
    void settingsThatAreAFifo() {
        QTemporaryDir dir;
        const QString path = dir.path() + "/settings.ini";
        // mkfifo returns 0 on success; mode 0600 gives the owner read and write access.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        auto ini = openSettingsIni(path);
        // A settings object is still returned, not null.
        QVERIFY(ini);
        QCOMPARE(ini->readString("Settings", "LanguageFile", "none"), QStringLiteral("none"));
        QVERIFY(!QFileInfo::exists(path));
    }

    void settingsKeepOtherSectionsWhenWritten() {
        QTemporaryDir dir;
        const QString path = dir.path() + "/settings.ini";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The input has a comment line, spaces around '=', and lower-case section and key names.
        f.write("; comment\r\n[Other]\r\nkey = 1\r\n[settings]\r\nlanguagefile=A.lang.txt\r\n");
        f.close();
        auto ini = openSettingsIni(path);
        // The lookup ignores case: "Settings"/"LanguageFile" finds [settings]/languagefile.
        QCOMPARE(ini->readString("Settings", "LanguageFile", ""), QStringLiteral("A.lang.txt"));
        ini->writeString("Settings", "LanguageFile", "French.lang.txt");
        ini->updateFile();
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The written file starts with the UTF-8 byte order mark. The comment line is gone and the
        // spaces around '=' are dropped. The section keeps its own spelling, while the key takes
        // the spelling used in the write. Lines end in CRLF, and an empty line follows each
        // section.
        QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF[Other]\r\nkey=1\r\n\r\n[settings]\r\n"
                                         "LanguageFile=French.lang.txt\r\n\r\n"));
    }

    void errorBoxText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        // errorBoxText adds a full stop to a message that ends without punctuation. "Bad!" already
        // ends with a mark and is shown unchanged.
        QTest::newRow("full stop added") << "System Error.  Code: 2.\nNo such file"
                                         << "System Error.  Code: 2.\nNo such file.";
        QTest::newRow("punctuation kept") << "Bad!"
                                          << "Bad!";
    }
    void errorBoxText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(::errorBoxText(message), shown);
    }

    // Answered before any window exists: an unusable display platform does
    // not matter, and the version is the one in the version block.
    void informationalOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("firstLine");
        // The expected version comes from the executable's own version block.
        const QString version = plat::ReadVersionInfo(LOADRIX_EXECUTABLE).FileVersion;
        QTest::newRow("--version") << QStringList{"--version"} << "Loadrix " + version;
        QTest::newRow("--version after a Qt option")
            << QStringList{"-style", "fusion", "--version"} << "Loadrix " + version;
        QTest::newRow("--help") << QStringList{"--help"}
                                << "Usage: loadrix [--help] [--version] [Qt options]";
        QTest::newRow("-h") << QStringList{"-h"} << "Usage: loadrix [--help] [--version] [Qt options]";
    }
    void informationalOptions() {
        QFETCH(QStringList, args);
        QFETCH(QString, firstLine);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A platform name that does not exist would make any attempt to start the display fail.
        // Exit code 0 and the output below show the options are answered before that point.
        env.insert("QT_QPA_PLATFORM", "no-such-platform");
        p.setProcessEnvironment(env);
        p.start(LOADRIX_EXECUTABLE, args);
        // Waits up to 60 seconds for the program to exit.
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        // Only the first line of output is compared. The output must end with a newline, and
        // nothing may go to standard error.
        QCOMPARE(out.section('\n', 0, 0), firstLine);
        QVERIFY(out.endsWith('\n'));
        QCOMPARE(p.readAllStandardError(), QByteArray());
    }

    // The values of a start like the program's: nothing reported, and every
    // value there for the windows.
    void startupValues() {
        QStringList reported;
        // The callback collects each reported message, so a report can be checked and printed.
        const auto context = runStartup(StartupPaths::ofThisProgram(),
                                        [&reported](const QString& message) { reported << message; });
        QVERIFY2(reported.isEmpty(), qPrintable(reported.value(0)));
        QVERIFY(context->errors.isEmpty());
        QCOMPARE(context->appTitle, QStringLiteral("TORVANE - Loadrix"));
        QCOMPARE(context->names().productName, QStringLiteral("Loadrix"));
        QCOMPARE(context->shortVersion, shortVersionOf(plat::ReadFixedFileVersion(plat::executablePath())));
        // The data folder is expected to be the program's own folder, with a trailing slash.
        QCOMPARE(context->dataFolder, plat::executableFolder() + "/");
        QVERIFY(context->settingsIni);
        QCOMPARE(context->settingsIni->fileName(), context->dataFolder + "settings.ini");
    }

    // A settings file that cannot be read even after deleting it (a folder of
    // that name), an executable without a version block: each is reported once,
    // when it happens, and start-up still completes with every value.
    void failuresComeBackAsValues() {
        const QString iniPath = plat::executableFolder() + "/settings.ini";
        // Any settings file left there is removed first, so the folder of that name can be
        // created.
        QFile::remove(iniPath);
        QVERIFY(QDir().mkdir(iniPath));
        // Gone on every path out of the test, failed checks included: the
        // next run and the other tests find no folder there.
        const auto removeFolder = qScopeGuard([iniPath] { QDir().rmdir(iniPath); });
        StartupPaths paths = StartupPaths::ofThisProgram();
        // An executable path that does not exist makes the version read fail.
        paths.executable = QStringLiteral("/nonexistent/loadrix");
        QStringList reported;
        const auto context = runStartup(paths, [&reported](const QString& message) { reported << message; });
        // Two reports: the failed version read and the unreadable settings file.
        QCOMPARE(reported.size(), 2);
        // The context keeps the same messages, in the same order as they were reported.
        QCOMPARE(context->errors, reported);
        // The version read is reported first, with the code expected for a missing file in
        // versionInfoErrors.
        QVERIFY(reported[0].startsWith(QStringLiteral("System Error.  Code: 2.")));
        QCOMPARE(context->shortVersion, QStringLiteral("0.0"));
        // With no version block, company and product are empty, so the short version falls back to
        // "0.0" and the title is only the separator.
        QCOMPARE(context->appTitle, QStringLiteral(" - "));
        QVERIFY(context->settingsIni);
        // Format settings are still filled from the system's.
        QCOMPARE(context->formatSettings.listSeparator, plat::systemFormatSettings().listSeparator);
    }
};

// QTEST_GUILESS_MAIN creates a main function that runs the tests under a QCoreApplication, without
// a GUI.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
