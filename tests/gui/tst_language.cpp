// The language window, the restart after a change of language, the flags,
// and the translations we ship.
#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "core/config.h"
#include "core/i18n/catalogue.h"
#include "core/i18n/qttranslations.h"
#include "core/i18n/restart.h"
#include "core/platform/rtlerror.h"
#include "core/platform/textfile.h"
#include "core/startup.h"
#include "gui/i18n/languagewindow.h"
#include "gui/mainwindow/mainwindow.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"

namespace {

// Test-data folder of deliberately varied language files. The list test expects its items to be
// "", basque, Broken, English, French, German and Klingon, which covers a lower-case name, a file
// that is not UTF-8, a file without a translator line and a language with no flag.
const QString kMixed = QStringLiteral(LOADRIX_TEST_DATA "/language/mixed");
// Points at the Languages folder of the source tree, so the completeness checks read the very
// files that are delivered rather than copies.
const QString kShipped = QStringLiteral(LOADRIX_SOURCE_DIR "/Languages");
// Both shippedTranslationsComplete_data and languageCodesTable fail if any of these four is
// absent, so removing a shipped language means editing this list too.
const QStringList kShippedLanguages = {"French", "German", "Spanish", "Turkish"};

// Texts the program translates that the source scan cannot see: chosen into
// a variable first, or belonging to windows that are not written yet.
const char* const kTextsBuiltElsewhere[] = {
    // Calculator refusals.
    "Please add loads!", "Please add containers!", "Insufficient container volume!",
    "Insufficient load limit!",
    // Update notice.
    "IMPORTANT", "UPDATE AVAILABLE", "Click to download",
    // Feedback window.
    "feedback", "We would really appreciate your feedback.", "What did you like or dislike?",
    "Include my e-mail:", "Send", "I like it!", "I dislike it!", "Failure", "Invalid e-mail address!",
    "Success", "Your feedback is received.", "Thank you!",
    "Something went wrong. Your feedback could not be delivered.", "Please try again later.",
    // About window.
    "About %s", "OK", "Info", "Acknowledgements...", "How to uninstall...", "License...", "File not found!",
    "License",
    // Data exchange (exchange/): messages of the file and clipboard commands go here.
};

// Every English text passed to Translate as a literal in the program's sources.
QStringList scannedProgramTexts() {
    // Matches Translate( with an optional QStringLiteral( around one double-quoted literal,
    // followed by a closing parenthesis. Group 1 is the literal's body, and a backslash pair
    // counts as one unit, so an escaped quote does not end it. Translate(QStringLiteral("OK"))
    // captures OK. Calls given a variable, a concatenation or a literal broken over lines do not
    // match, which is why kTextsBuiltElsewhere lists such texts by hand. The expression is static,
    // so it is compiled once.
    static const QRegularExpression call(
        QStringLiteral(R"re(\bTranslate\(\s*(?:QStringLiteral\(\s*)?"((?:[^"\\\n]|\\.)*)"\s*\))re"));
    QStringList texts;
    // Only app, core and gui are scanned, subfolders included, in both .cpp and .h files. Literals
    // in the tests themselves therefore never become required texts.
    for (const char* folder : {"app", "core", "gui"}) {
        QDirIterator it(QStringLiteral(LOADRIX_SOURCE_DIR "/") + QLatin1String(folder), {"*.cpp", "*.h"},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            // A file that cannot be opened is skipped without failing, and its texts then simply
            // do not count as required.
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QString source = QString::fromUtf8(f.readAll());
            for (const auto& m : call.globalMatch(source)) {
                QString text = m.captured(1);
                text.replace(QStringLiteral("\\\""), QStringLiteral("\""))
                    .replace(QStringLiteral("\\\\"), "\\");
                // Duplicates are kept here and removed by allProgramTexts.
                texts << text;
            }
        }
    }
    return texts;
}

// Joins the scanned texts and the hand-listed ones, so every English key a language file must
// translate is checked once.
QStringList allProgramTexts() {
    QStringList texts = scannedProgramTexts();
    for (const char* t : kTextsBuiltElsewhere) texts << QString::fromUtf8(t);
    // removeDuplicates keeps the first occurrence, so the scan order decides the order in the "no
    // translation of" message.
    texts.removeDuplicates();
    return texts;
}

// Collects printf-style placeholders such as %s, %d, %-5s or %.2f and sorts them. Two texts then
// compare equal when they hold the same placeholders in any order, which lets a translation
// reorder them. For example, "%d of %s" and "%s: %d" both give [%d, %s].
QStringList sortedPlaceholders(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("%[-0-9.]*[a-zA-Z]"));
    QStringList out;
    for (const auto& m : placeholder.globalMatch(text)) out << m.captured();
    out.sort();
    return out;
}

// Yields an empty array when the file cannot be opened, so a missing marker or script compares as
// empty instead of aborting the test.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One window over a language folder, with a private data folder, a recorder
// for everything shown to the user, and a host that records instead of
// writing settings or ending the program.
struct Fixture {
    // Removed with its contents when the fixture goes out of scope. dataFolder points inside it,
    // so each test gets a fresh place for start.sh.
    QTemporaryDir dataDir;
    // The tests read what the window did from this recorder's messages, started, openedUrls and
    // startResult fields, and queue replies to message boxes in nextAnswers.
    plat::InstalledRecorder io;
    // Every language file name the window asked the host to store, in call order; it stays empty
    // when storing throws.
    QStringList stored;
    // Counts restartStarted signals, so a restart is observed without ending the test process.
    int ended = 0;
    QString dataFolder;  // where the restart script goes; always ends in "/"
    QString storeError;  // when set, storing the choice fails with it
    QString executable = QStringLiteral("/bin/true");
    // Declared last, so it is destroyed first, before the fields its host callbacks capture
    // through this.
    std::unique_ptr<LanguageWindow> form;

    // The language is loaded before any window exists, so the window starts with that language as
    // the current one. An empty setting means no language file is chosen.
    Fixture(const QString& folder, const QString& setting) {
        LoadLanguageIn(folder, setting, 1033);
        dataFolder = dataDir.path() + QLatin1Char('/');
    }
    // Builds the host from the fixture's fields at call time, so storeError, executable and
    // dataFolder must be changed before calling it. Calling it again replaces, and so deletes, the
    // previous window.
    LanguageWindow& open() {
        LanguageHost host;
        host.setLanguageFile = [this](const QString& f) {
            // Throwing is how an unwritable settings file is simulated. The failures test expects
            // this message to be shown with a period appended.
            if (!storeError.isEmpty()) throw plat::FileError(storeError);
            stored << f;
        };
        host.executablePath = executable;
        host.dataFolder = dataFolder;
        form = std::make_unique<LanguageWindow>(host);
        QObject::connect(form.get(), &LanguageWindow::restartStarted, [this] { ++ended; });
        form->show();
        return *form;
    }
    // The list's texts in display order, including the empty item when the folder has one.
    QStringList items() const {
        QStringList out;
        for (int i = 0; i < form->languageList->count(); ++i) out << form->languageList->itemText(i);
        return out;
    }
    void choose(const QString& language) {
        // QVERIFY returns only from choose, so if the item is missing the calling test continues
        // with the selection unchanged and fails at a later check.
        const int at = form->languageList->findText(language, Qt::MatchExactly);
        QVERIFY(at >= 0);
        form->languageList->setCurrentIndex(at);
    }
    // Plain concatenation is enough because dataFolder always ends in a slash.
    QString script() const { return dataFolder + QStringLiteral("start.sh"); }
};

// Pixel values only: a PNG read from disk carries a colour space, a drawn one not.
bool samePixels(const QImage& a, const QImage& b) {
    // Different sizes are unequal at once. Otherwise only pixel() values are compared, so image
    // format and colour-space data make no difference.
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

// Draws the pixmap over white in an opaque image. A flag's transparent rows then compare equal to
// a delegate painted onto a white background.
QImage onWhite(const QPixmap& pixmap) {
    QImage img(pixmap.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.drawPixmap(0, 0, pixmap);
    return img;
}

}  // namespace

class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and every data row, undoing LoadLanguageIn so the next row
    // starts from the default language.
    void cleanup() { ResetLanguage(); }

    // ---- opening ----

    void list_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("translators");
        // The empty item sorts first, and the rest sort ignoring case. That puts basque between ""
        // and Broken, whereas a case-sensitive sort would put it after Klingon.
        const QStringList mixed = {"", "basque", "Broken", "English", "French", "German", "Klingon"};
        // With a folder that does not exist, English is the only item, and the translator box
        // shows the English entry.
        QTest::newRow("no Languages folder: English only") << kMixed + "/missing"
                                                           << "" << QStringList{"English"} << "English"
                                                           << "Torvane";
        QTest::newRow("running in German: sorted ignoring case, German selected")
            << kMixed << "German.lang.txt" << mixed << "German"
            << "Anna Beispiel\nJonas Muster";
        // kMixed also holds an item with an empty name. An empty setting must select English, not
        // that item.
        QTest::newRow("running in English: English selected, not the empty item")
            << kMixed << "" << mixed << "English"
            << "Torvane";
    }
    void list() {
        QFETCH(QString, folder);
        QFETCH(QString, setting);
        QFETCH(QStringList, items);
        QFETCH(QString, selected);
        QFETCH(QString, translators);
        Fixture fx(folder, setting);
        LanguageWindow& w = fx.open();
        QCOMPARE(fx.items(), items);
        QCOMPARE(w.languageList->currentText(), selected);
        // initialLanguage holds the same text as the selection made at opening.
        QCOMPARE(w.initialLanguage, selected);
        QCOMPARE(w.translatorsText->toPlainText(), translators);
    }

    void translators_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("box");
        QTest::newRow("names split at commas, blanks and tabs trimmed") << "German"
                                                                        << "Anna Beispiel\nJonas Muster";
        // When a file has no translator line, the lookup hands back the key itself, and the box
        // shows it unchanged.
        QTest::newRow("no translator line: the key shows") << "French"
                                                           << "INFO:Translated By";
        QTest::newRow("translator line without names") << "Klingon"
                                                       << "";
        // A file that cannot be read as UTF-8 gives an empty box rather than an error message.
        QTest::newRow("file not UTF-8") << "Broken"
                                        << "";
        QTest::newRow("no file for the item") << ""
                                              << "";
        QTest::newRow("English") << "English"
                                 << "Torvane";
    }
    void translators() {
        QFETCH(QString, language);
        QFETCH(QString, box);
        // The test opens in basque, so the box starts non-empty. Each row's change is then
        // visible, including the rows that expect an empty box.
        Fixture fx(kMixed, "basque.lang.txt");
        LanguageWindow& w = fx.open();
        QCOMPARE(w.translatorsText->toPlainText(), QStringLiteral("Miren Etxeberria"));
        fx.choose(language);
        QCOMPARE(w.translatorsText->toPlainText(), box);
    }

    void captionsAreTranslated() {
        // Uses the shipped German file so that every caption has a real translation to compare
        // against.
        Fixture fx(kShipped, "German.lang.txt");
        LanguageWindow& w = fx.open();
        const QList<QPair<QString, QString>> shown = {
            {w.windowTitle(), "Language"},
            {w.languageLabel->text(), "User Interface Language:"},
            {w.translatorsLabel->text(), "Translated by:"},
            {w.contributeLink->text(), "Contribute to Translation"},
            {w.copyAction->text(), "Copy"},
            {w.selectAllAction->text(), "Select All"},
        };
        for (const auto& [text, english] : shown) {
            QCOMPARE(text, Translate(english));
            // Together with the line above, this shows the text came through Translate and that
            // the catalogue really changed it; an untranslated entry would pass only the first
            // check.
            QVERIFY2(text != english, qPrintable(english));
        }
        // The OK button is only compared with Translate, because its translation may be spelled
        // the same as the English.
        QCOMPARE(w.okButton->text(), Translate("OK"));
    }

    // trigger() runs the window modally. The zero-delay timer fires inside that modal loop,
    // inspects the window and rejects it so that trigger() returns. A QVERIFY inside the lambda
    // only leaves the lambda, so the results are copied out and checked afterwards.
    void menuItemOpensAFreshModalWindow() {
        plat::InstalledRecorder io;
        StartedForm form;
        // Loaded after StartedForm is built, so the form's own language loading cannot replace
        // German before the window opens.
        LoadLanguageIn(kMixed, "German.lang.txt", 1033);  // after the form's own start-up
        // A QPointer turns null when its window is deleted, which is how the second opening shows
        // that the first window was deleted.
        QPointer<LanguageWindow> first;
        bool firstWasModal = false;
        QTimer::singleShot(0, &form, [&] {
            first = form.findChild<LanguageWindow*>();
            QVERIFY(first);
            firstWasModal = first->isVisible() && first->isModal() && first->parentWidget() == &form;
            QCOMPARE(first->languageList->currentText(), QStringLiteral("German"));
            first->reject();
        });
        part<QAction>(form, "languageAction")->trigger();
        QVERIFY(firstWasModal);
        QVERIFY(first && !first->isVisible());

        QTimer::singleShot(0, &form, [&form] { form.findChild<LanguageWindow*>()->reject(); });
        part<QAction>(form, "languageAction")->trigger();
        // The first window was hidden by reject() in the first round and has been deleted by now.
        QVERIFY(!first);  // the earlier, hidden window made way for the new one
        const LanguageWindow* latest = form.findChild<LanguageWindow*>();
        QVERIFY(latest && !latest->isVisible());
        // Neither opening may show a message box.
        QVERIFY(io.messages.isEmpty());
    }

    // ---- flags ----

    void flagNames_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("image");
        // The mapping uses the item's exact capitals: German gives de, but german gives xx, and
        // unknown or empty items give xx too. English maps to flag, and Vietnamese maps to vi
        // rather than an ISO code.
        QTest::newRow("English") << "English"
                                 << "flag";
        QTest::newRow("German") << "German"
                                << "de";
        QTest::newRow("Arabic") << "Arabic"
                                << "sa";
        QTest::newRow("ChineseTraditional") << "ChineseTraditional"
                                            << "tw";
        QTest::newRow("Persian") << "Persian"
                                 << "ir";
        QTest::newRow("PortugueseBrazil") << "PortugueseBrazil"
                                          << "br";
        QTest::newRow("Vietnamese") << "Vietnamese"
                                    << "vi";
        QTest::newRow("unknown language") << "Klingon"
                                          << "xx";
        QTest::newRow("other capitals") << "german"
                                        << "xx";
        QTest::newRow("empty item") << ""
                                    << "xx";
    }
    void flagNames() {
        QFETCH(QString, item);
        QFETCH(QString, image);
        QCOMPARE(flagImageName(item), image);
    }

    void flagPictures() {
        // The famfamfam-flag-png package must be installed so that kFlagFolder holds these
        // pictures; the message says so when one is missing.
        const QString folder = QString::fromLatin1(kFlagFolder);
        for (const char* iso : {"de", "vn", "vi"})
            QVERIFY2(QFile::exists(folder + "/" + iso + ".png"), "the famfamfam-flag-png package is needed");
        // A country flag, 16 x 11, sits centred in its 16 x 16 cell.
        const QImage de = flagPixmap("de").toImage();
        // 16 x 11 pixels centred in 16 x 16 leaves (16 - 11) / 2 = 2 empty rows above, so rows 2
        // to 12 hold the flag and row 0 stays transparent.
        QCOMPARE(de.size(), QSize(16, 16));
        QVERIFY(samePixels(de.copy(0, 2, 16, 11), QImage(folder + "/de.png")));
        QCOMPARE(de.pixelColor(8, 0).alpha(), 0);
        // Our "vi" is Vietnam, not the Virgin Islands of the ISO list.
        const QImage vi = flagPixmap("vi").toImage().copy(0, 2, 16, 11);
        QVERIFY(samePixels(vi, QImage(folder + "/vn.png")));
        // Checking that it also differs from vi.png shows the pictures are distinct, so the match
        // with vn.png is not an accident of identical files.
        QVERIFY(!samePixels(vi, QImage(folder + "/vi.png")));
        // A missing flag file gives the picture "xx".
        QTemporaryDir empty;
        // The optional second argument is the folder to read from. An empty folder has no de.png,
        // so the result must equal the picture for xx.
        QCOMPARE(flagPixmap("de", empty.path()).toImage(), flagPixmap("xx").toImage());
    }

    void itemIsFlagThenText() {
        Fixture fx(kMixed, "");
        LanguageWindow& w = fx.open();
        // Paints the German row through the list's own delegate into a 200 x 18 white image, with
        // an 18-pixel-high rect, black text and an enabled state.
        const int row = w.languageList->findText("German");
        QStyleOptionViewItem opt;
        opt.rect = QRect(0, 0, 200, 18);
        opt.font = w.languageList->font();
        opt.fontMetrics = QFontMetrics(opt.font);
        opt.palette.setColor(QPalette::Text, Qt::black);
        opt.state = QStyle::State_Enabled;
        QCOMPARE(
            w.languageList->itemDelegate()->sizeHint(opt, w.languageList->model()->index(row, 0)).height(),
            18);
        QImage img(200, 18, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            w.languageList->itemDelegate()->paint(&p, opt, w.languageList->model()->index(row, 0));
        }
        // The 16-pixel flag sits (18 - 16) / 2 = 1 row down from the top, at the left edge.
        QVERIFY(samePixels(img.copy(0, 1, 16, 16), onWhite(flagPixmap("de"))));
        // The text follows the flag, never over it.
        int firstInk = -1;
        // Scans columns from x = 16 rightwards for the first pixel darker than mid-grey. The outer
        // condition stops as soon as one column has ink.
        for (int x = 16; x < img.width() && firstInk < 0; ++x)
            for (int y = 0; y < img.height(); ++y)
                if (qGray(img.pixel(x, y)) < 128) {
                    firstInk = x;
                    break;
                }
        // Text must start at or after the flag's right edge, and no more than 24 pixels beyond it.
        QVERIFY(firstInk >= 16 && firstInk < 40);
    }

    // ---- OK, confirmation, restart ----

    void okWithoutChangeCloses() {
        // Pressing OK on the language that was already current closes the window with no question,
        // nothing stored, no process started and no restart.
        Fixture fx(kMixed, "German.lang.txt");
        LanguageWindow& w = fx.open();
        w.okButton->click();
        QVERIFY(!w.isVisible());
        QVERIFY(fx.io.messages.isEmpty());
        QVERIFY(fx.stored.isEmpty());
        QVERIFY(fx.io.started.isEmpty());
        QCOMPARE(fx.ended, 0);
    }

    void noLeavesWindowOpen() {
        Fixture fx(kMixed, "German.lang.txt");
        LanguageWindow& w = fx.open();
        fx.choose("French");
        // The recorder answers the next message box with No.
        fx.io.nextAnswers = {plat::MbNo};
        w.okButton->click();
        QCOMPARE(fx.io.messages.size(), 1);
        const auto& m = fx.io.messages[0];
        QCOMPARE(m.text, QStringLiteral("Restart Application?"));
        QCOMPARE(m.caption, QStringLiteral("Confirmation"));
        QCOMPARE(m.icon, plat::MsgIcon::Question);
        QCOMPARE(m.buttons, plat::MbYes | plat::MbNo);
        QCOMPARE(m.buttonCaptions, (QStringList{"Yes", "No"}));
        QVERIFY(w.isVisible());
        QCOMPARE(w.languageList->currentText(), QStringLiteral("French"));
        QVERIFY(fx.stored.isEmpty());
        // Declining leaves nothing written; the absence of start.sh shows the restart step never
        // began.
        QVERIFY(!QFile::exists(fx.script()));
        QCOMPARE(fx.ended, 0);
    }

    void yesStoresChoiceAndRestarts_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("file");
        QTest::newRow("French") << "French"
                                << "French.lang.txt";
        // Choosing English still stores a file name built from the item, even though kMixed has no
        // English file.
        QTest::newRow("English names no file") << "English"
                                               << "English.lang.txt";
    }
    void yesStoresChoiceAndRestarts() {
        QFETCH(QString, choice);
        QFETCH(QString, file);
        Fixture fx(kMixed, "German.lang.txt");
        LanguageWindow& w = fx.open();
        fx.choose(choice);
        fx.io.nextAnswers = {plat::MbYes};
        w.okButton->click();
        QCOMPARE(fx.stored, QStringList{file});
        QVERIFY(QFile::exists(fx.script()));
        QCOMPARE(fx.io.started.size(), 1);
        // The script is not made executable first: /bin/sh runs it with the script path as its
        // only argument, in the data folder.
        QCOMPARE(fx.io.started[0].program, QStringLiteral("/bin/sh"));
        QCOMPARE(fx.io.started[0].args, QStringList{fx.script()});
        QCOMPARE(fx.io.started[0].workDir, fx.dataFolder);
        // Only the confirmation question was shown, so no error occurred on the way.
        QCOMPARE(fx.io.messages.size(), 1);  // the question only
        QVERIFY(!w.isVisible());
        QCOMPARE(fx.ended, 1);
    }

    // A link at the script's place is replaced by the script; its target,
    // if any, keeps its content and permissions and is not created.
    void restartScriptReplacesALink_data() {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("link to a file") << true;
        QTest::newRow("dangling link") << false;
    }
    void restartScriptReplacesALink() {
        QFETCH(bool, targetExists);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("precious");
        // The target is created without any execute bit, so the later check shows that making the
        // script executable did not pass through the link.
        if (targetExists) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me\n");
            f.close();
            QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
        }
        Fixture fx(kMixed, "German.lang.txt");
        // The link is placed before the window opens, at the exact path where start.sh will be
        // written.
        QVERIFY(QFile::link(target, fx.script()));
        LanguageWindow& w = fx.open();
        fx.choose("French");
        fx.io.nextAnswers = {plat::MbYes};
        w.okButton->click();
        QCOMPARE(fx.io.started.size(), 1);
        const QFileInfo script(fx.script());
        QVERIFY(!script.isSymLink());
        QVERIFY(script.isFile());
        QVERIFY(readAll(fx.script()).startsWith("#!/bin/sh\n"));
        // For a dangling link the target must still be missing, which shows the writer replaced
        // the link instead of following it.
        QCOMPARE(QFileInfo::exists(target), targetExists);
        if (targetExists) {
            QCOMPARE(readAll(target), QByteArray("keep me\n"));
            QVERIFY(
                !(QFileInfo(target).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)));
        }
    }

    // The script, run as the program runs it, starts exactly the program
    // again, whatever characters its path holds.
    void restartScriptStartsExactlyTheProgram() {
        QTemporaryDir tmp;
        QVERIFY(!tmp.path().contains('\''));
        // The folder name contains a single quote, $HOME, backticks, double quotes, a newline and
        // a semicolon. Any expansion or word splitting in the script would change the program path
        // or run the touch command.
        const QString folder = tmp.path() + "/it's a $HOME `touch pwned` \"dir\"\n;x";
        QVERIFY(QDir().mkpath(folder));
        const QString standIn = folder + "/stand in";
        const QString marker = tmp.path() + "/marker";
        {
            QFile f(standIn);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$#\" > '" + QFile::encodeName(marker) + "'\n");
        }
        QVERIFY(QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        Fixture fx(kMixed, "German.lang.txt");
        fx.executable = standIn;
        LanguageWindow& w = fx.open();
        fx.choose("French");
        // No answer is queued, yet one start is expected, so the test relies on the recorder's
        // default answer to confirm.
        w.okButton->click();
        QCOMPARE(fx.io.started.size(), 1);

        const QByteArray script = readAll(fx.script());
        QVERIFY(
            script.startsWith("#!/bin/sh\n# This file was created automatically to restart the program.\n"
                              "# It is safe to delete this file.\nsleep 1\nexec "));
        // A carriage return would become part of the commands /bin/sh reads.
        QVERIFY(!script.contains('\r'));
        QVERIFY(QFileInfo(fx.script()).permissions() & QFile::ExeOwner);

        const auto& start = fx.io.started[0];
        QProcess sh;
        // Runs the command exactly as recorded, in the recorded working directory, and allows 60
        // seconds, well over the script's one-second sleep.
        sh.setWorkingDirectory(start.workDir);
        sh.start(start.program, start.args);
        QVERIFY(sh.waitForFinished(60000));
        QCOMPARE(sh.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(readAll(marker)), standIn + "\n0\n");
        // The touch inside backticks would have created pwned in the working directory if the
        // shell had run it.
        QVERIFY(!QFile::exists(start.workDir + "/pwned"));
    }

    void failures_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("scriptWritten");
        QTest::addColumn<bool>("ends");
        // Each row breaks one step of the restart: storing the choice, writing the script, or
        // starting it. The row then states which later effects must still happen.
        QTest::newRow("settings cannot be written: nothing else happens")
            << "settings" << false << false << false;
        QTest::newRow("script cannot be written: the choice stands") << "script" << true << false << false;
        QTest::newRow("script cannot be started: the program still ends") << "start" << true << true << true;
    }
    void failures() {
        QFETCH(QString, failure);
        QFETCH(bool, stored);
        QFETCH(bool, scriptWritten);
        QFETCH(bool, ends);
        Fixture fx(kMixed, "German.lang.txt");
        const QString settingsError =
            QStringLiteral("Cannot create file \"/ro/settings.ini\". Permission denied");
        // Every failure is set before open(), because open() copies the fixture's fields into the
        // host. The "script" case points the data folder at a subfolder that does not exist.
        if (failure == "settings") fx.storeError = settingsError;
        if (failure == "script") fx.dataFolder = fx.dataDir.path() + "/missing/";
        if (failure == "start") fx.io.startResult = false;
        LanguageWindow& w = fx.open();
        fx.choose("French");
        fx.io.nextAnswers = {plat::MbYes};
        w.okButton->click();

        QCOMPARE(fx.stored.isEmpty(), !stored);
        QCOMPARE(QFile::exists(fx.script()), scriptWritten);
        // The recorder logs a start attempt even when startResult makes it fail, so the count
        // follows only whether the script was written.
        QCOMPARE(fx.io.started.size(), scriptWritten ? 1 : 0);
        QCOMPARE(fx.ended, ends ? 1 : 0);
        QCOMPARE(w.isVisible(), !ends);
        // A failed start still ends the program, and only the question is shown. The other two
        // failures keep the window open and add an error box as the second message.
        if (ends) {
            QCOMPARE(fx.io.messages.size(), 1);
        } else {
            QCOMPARE(fx.io.messages.size(), 2);
            const auto& error = fx.io.messages[1];
            QCOMPARE(error.icon, plat::MsgIcon::Error);
            QCOMPARE(error.caption, QStringLiteral("Loadrix"));
            if (failure == "settings")
                QCOMPARE(error.text, settingsError + ".");
            else
                QVERIFY2(error.text.contains("start.sh"), qPrintable(error.text));
        }
    }

    // ---- keys, translator box, link ----

    void escapeClosesWithoutStoring_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("language list") << "languageList";
        QTest::newRow("OK button") << "okButton";
        QTest::newRow("translator box") << "translatorsText";
    }
    void escapeClosesWithoutStoring() {
        QFETCH(QString, control);
        Fixture fx(kMixed, "German.lang.txt");
        LanguageWindow& w = fx.open();
        fx.choose("French");
        // Escape is sent to each of the three controls in turn.
        QWidget* target = control == "languageList" ? static_cast<QWidget*>(w.languageList)
                          : control == "okButton"   ? static_cast<QWidget*>(w.okButton)
                                                    : static_cast<QWidget*>(w.translatorsText);
        // Escape closes the window even though the selection changed, with no question, nothing
        // stored and no script written.
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QVERIFY(fx.io.messages.isEmpty());
        QVERIFY(fx.stored.isEmpty());
        QVERIFY(!QFile::exists(fx.script()));
    }

    void translatorBox() {
        Fixture fx(kMixed, "German.lang.txt");
        LanguageWindow& w = fx.open();
        QPlainTextEdit* box = w.translatorsText;
        QVERIFY(box->isReadOnly());
        QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
        // Typed keys must leave the read-only text unchanged.
        QTest::keyClicks(box, "typed");
        QCOMPARE(box->toPlainText(), QStringLiteral("Anna Beispiel\nJonas Muster"));
        QCOMPARE(box->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(w.translatorsMenu->actions(), (QList<QAction*>{w.copyAction, w.selectAllAction}));

        w.selectAllAction->trigger();
        // selectedText separates lines with U+2029, the paragraph separator, rather than \n.
        QCOMPARE(box->textCursor().selectedText(), QStringLiteral("Anna Beispiel\u2029Jonas Muster"));
        QTextCursor c = box->textCursor();
        // Positions 5 to 13 skip the first word and its space (5 characters) and take the next 8
        // characters.
        c.setPosition(5);
        c.setPosition(13, QTextCursor::KeepAnchor);
        box->setTextCursor(c);
        // The clipboard is preset so the comparison proves that copy replaced its content.
        QGuiApplication::clipboard()->setText("before");
        w.copyAction->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Beispiel"));
    }

    void linkOpensTranslationPage() {
        Fixture fx(kMixed, "");
        LanguageWindow& w = fx.open();
        const QString page = QStringLiteral("https://" LOADRIX_WEB_SITE "/translation/");
        QCOMPARE(w.contributeLink->toolTip(), page);
        // Clicks 3 pixels from the left edge at mid-height so that the press lands on the link
        // text. The page goes to the recorder and the window stays open.
        QTest::mouseClick(w.contributeLink, Qt::LeftButton, {}, QPoint(3, w.contributeLink->height() / 2));
        QCOMPARE(fx.io.openedUrls, QList<QUrl>{QUrl(page)});
        QVERIFY(w.isVisible());
    }

    // ---- the translations we ship ----

    void shippedTranslationsComplete_data() {
        QTest::addColumn<QString>("file");
        // Entries come sorted by name. The required languages are checked first, then every
        // .lang.txt found becomes a row, so an extra file is checked as well.
        QStringList found = QDir(kShipped).entryList({"*.lang.txt"}, QDir::Files, QDir::Name);
        for (const QString& language : kShippedLanguages)
            QVERIFY2(found.contains(language + ".lang.txt"), qPrintable(language));
        for (const QString& f : found) QTest::newRow(qPrintable(f)) << f;
    }
    void shippedTranslationsComplete() {
        QFETCH(QString, file);
        const QStringList texts = allProgramTexts();
        // These known literals show that the source scan actually found the program's files.
        QVERIFY(texts.contains("Restart Application?"));  // the scan works
        QVERIFY(texts.contains("Total Load Volume: %s"));
        QStringList lines;
        try {
            lines = plat::readLinesUtf8(kShipped + "/" + file);
        } catch (const plat::RtlError& e) {
            QFAIL(qPrintable(e.message()));
        }
        QVERIFY(!FindEntry("INFO:Translated By", lines).trimmed().isEmpty());
        // The translator entry must be neither blank nor just the key, which the lookup hands back
        // when the line is missing.
        QVERIFY(FindEntry("INFO:Translated By", lines) != "INFO:Translated By");

        QStringList missing, keys;
        for (const QString& english : texts) {
            const QString translation = FindEntry(english, lines);
            // Because the lookup returns the key when an entry is missing, an exact line
            // "{English}Translation" must also exist. For example, {Copy}Kopieren passes, while a
            // missing Copy entry fails here instead of comparing equal.
            const bool present = lines.contains("{" + english + "}" + translation);
            if (!present || translation.trimmed().isEmpty()) {
                missing << english;
                continue;
            }
            // The translation must hold the same placeholders as the English, in any order, or
            // formatting would receive the wrong arguments.
            QVERIFY2(sortedPlaceholders(translation) == sortedPlaceholders(english), qPrintable(english));
            // Buttons and menus would take "&" as a shortcut mark.
            QVERIFY2(!translation.contains('&'), qPrintable(english));
        }
        // All missing texts are gathered and reported in one failure, joined with " | ".
        QVERIFY2(missing.isEmpty(), qPrintable("no translation of: " + missing.join(" | ")));
        for (const QString& line : lines) {
            if (!line.startsWith('{')) continue;
            // The key is everything up to and including the first }, so {OK}OK gives {OK}. A
            // second line with the same key fails.
            const QString key = line.left(line.indexOf('}') + 1);
            QVERIFY2(!keys.contains(key), qPrintable("second entry " + key));
            keys << key;
        }
    }

    void languageCodesTable() {
        QStringList lines;
        try {
            lines = plat::readLinesByBom(kShipped + "/LanguageCodes.csv");
        } catch (const plat::RtlError& e) {
            QFAIL(qPrintable(e.message()));
        }
        // The first line is a header; at least one data row must follow it.
        QVERIFY(lines.size() > 1);
        QSet<int> ids;
        QSet<QString> languages;
        for (const QString& line : lines.mid(1)) {
            // Each row has exactly two fields: a numeric id used only once, and a file name ending
            // in .lang.txt.
            const QStringList f = line.split(',');
            QCOMPARE(f.size(), 2);
            bool number = false;
            const int id = f[0].toInt(&number);
            QVERIFY2(number && !ids.contains(id), qPrintable(line));
            ids << id;
            QVERIFY2(f[1].endsWith(".lang.txt"), qPrintable(line));
            // ".lang.txt" has 9 characters, so German.lang.txt gives German. That name must have a
            // real flag, not xx.
            const QString language = f[1].chopped(9);
            QVERIFY2(flagImageName(language) != "xx", qPrintable(line));
            languages << language;
        }
        for (const QString& language : kShippedLanguages)
            QVERIFY2(languages.contains(language), qPrintable(language));
    }

    void guessFromUserLanguage_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("language");
        QTest::newRow("German, Germany") << 1031 << "German";
        QTest::newRow("German, Austria") << 3079 << "German";
        QTest::newRow("German, Switzerland") << 2055 << "German";
        QTest::newRow("French, France") << 1036 << "French";
        QTest::newRow("French, Belgium") << 2060 << "French";
        QTest::newRow("French, Canada") << 3084 << "French";
        QTest::newRow("French, Switzerland") << 4108 << "French";
        QTest::newRow("Turkish") << 1055 << "Turkish";
        QTest::newRow("Spanish, modern sort") << 3082 << "Spanish";
        QTest::newRow("Spanish, traditional sort") << 1034 << "Spanish";
        QTest::newRow("Spanish, Mexico") << 2058 << "Spanish";
        QTest::newRow("Russian: no file yet") << 1049 << "";
        QTest::newRow("English") << 1033 << "";
    }
    void guessFromUserLanguage() {
        QFETCH(int, id);
        QFETCH(QString, language);
        // An empty setting makes the loader choose a language from the user-language id. The rows
        // show several ids mapping to one language and ids without a shipped file giving an empty
        // name.
        LoadLanguageIn(kShipped, "", std::uint16_t(id));
        QCOMPARE(LanguageName, language);
    }

    // ---- Qt's own texts ----

    // The standard buttons of Qt's dialogs speak the chosen language, and
    // English again when no language file is chosen.
    void qtTranslationsFollowTheLanguage_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("German") << "German.lang.txt"
                                << "de_DE"
                                << "Abbrechen";
        QTest::newRow("French") << "French.lang.txt"
                                << "fr_FR"
                                << "Annuler";
        QTest::newRow("Spanish") << "Spanish.lang.txt"
                                 << "es_ES"
                                 << "Cancelar";
        QTest::newRow("Turkish") << "Turkish.lang.txt"
                                 << "tr" << QString::fromUtf8("İptal");
    }
    void qtTranslationsFollowTheLanguage() {
        QFETCH(QString, file);
        QFETCH(QString, locale);
        QFETCH(QString, cancel);
        const auto cancelText = [] {
            QDialogButtonBox box(QDialogButtonBox::Cancel);
            // Shortcut marks are removed because their position differs between translations.
            return box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
        };
        // The locale is taken from the table for the given file; Turkish gives tr, with no country
        // part.
        QCOMPARE(LocaleNameOfLanguageFile(kShipped, file), locale);
        QCOMPARE(LoadQtTranslations(kShipped, kShipped + "/" + file), locale);
        QCOMPARE(cancelText(), cancel);
        // An empty language file path unloads Qt's translations and returns an empty name, so the
        // next button is English again.
        QCOMPARE(LoadQtTranslations(kShipped, QString()), QString());
        QCOMPARE(cancelText(), QStringLiteral("Cancel"));
    }

    // A language the table does not list, or no table: Qt stays English.
    void qtTranslationsWithoutLocale() {
        // A file the table does not list gives no locale, and kMixed gives none for German either,
        // so Qt keeps its English texts.
        QCOMPARE(LocaleNameOfLanguageFile(kShipped, "Klingon.lang.txt"), QString());
        QCOMPARE(LoadQtTranslations(kMixed, kMixed + "/German.lang.txt"), QString());
    }
};

// Creates the application object and runs every private slot in order, each data row separately,
// with cleanup after each.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
