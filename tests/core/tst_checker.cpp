// The update check driven through its real worker and its real store under
// the test's private HOME, against a stand-in web service on 127.0.0.1.
#include <QSettings>
#include <QtTest>
#include <mutex>

#include "core/config.h"
#include "core/online/clientinfo.h"
#include "core/online/regsettings.h"
#include "core/online/updatecheck.h"
#include "core/online/webrequest.h"
#include "hanginglookup.h"
#include "testcert.h"
#include "testserver.h"

namespace {
// The title is sent as appname, and its Md5Hex names the settings file, so store() below and the
// checker open the same file only because both derive it from this one constant.
const QString kTitle = QStringLiteral("TORVANE - Loadrix");

// The stand-in check script: answers with the body and status it is given
// and keeps the decoded requests.
struct Service {
    // Guards body, status and requests, which are shared between the HTTP handler registered in
    // initTestCase and the test's own reads, so every access locks it.
    std::mutex mutex;
    // init() replaces this reply before every test function, so each test is actually served an
    // answerFor reply or whatever it passes to answer().
    std::string body =
        "<version>1.6</version>\r\n<url>https://www.torvane.com/dl/</url>\r\n\r\n<result>1</result>\r\n";
    int status = 200;
    // One entry per request, in arrival order: the POST body split by decodeFormLines into its
    // form lines.
    QList<QStringList> requests;

    // Sets body and status under one lock so the handler never pairs a new body with an old
    // status.
    void answer(const QString& text, int code = 200) {
        const std::lock_guard<std::mutex> lock(mutex);
        body = text.toStdString();
        status = code;
    }
    int count() {
        const std::lock_guard<std::mutex> lock(mutex);
        return int(requests.size());
    }
    // QList::value gives an empty list when no request has arrived yet (index -1), so callers get
    // no out-of-range access.
    QStringList last() {
        const std::lock_guard<std::mutex> lock(mutex);
        return requests.value(requests.size() - 1);
    }
};

// Builds a valid reply: tagged version, url and date lines, then result 0. With a notice, the
// reply split on CRLF reads version, url, date, result, an empty line, then the notice as the
// sixth line, which the importantNotice rows rely on.
QString answerFor(const QString& version, const QString& url = QStringLiteral("https://www.torvane.com/dl/"),
                  const QString& important = QString()) {
    QString a =
        QStringLiteral("<version>%1</version>\r\n<url>%2</url>\r\n<date>x</date>\r\n<result>0</result>\r\n")
            .arg(version, url);
    // Tests null, not empty: the default QString() leaves the notice out, while an empty but
    // non-null string would still add the line.
    if (!important.isNull()) a += QStringLiteral("\r\n<important>%1</important>\r\n").arg(important);
    return a;
}
}  // namespace

// Each test function starts from a cleared store and a reset service (see init), so every runCheck
// in it counts as one more program start on the same settings file.
class TestChecker : public QObject {
    Q_OBJECT
    Service service;
    // Started once in initTestCase and shared by all tests; its host is the default that setup()
    // uses.
    TestServer server;
    // Read through the today callback at the moment the check asks, so changing it before runCheck
    // moves the check to another day.
    QString today = QStringLiteral("12/17/26");
    // Sent as version= and kept as InstalledVersion; changing it between starts restarts HowMany.
    QString ownVersion = QStringLiteral("1.5");
    // Important notices seen, and whether the test closes them at once.
    QStringList notices, noticeCaptions;
    // When false, the notice's done callback is kept in pendingClose and the test decides when the
    // notice closes.
    bool closeNotices = true;
    std::function<void()> pendingClose;

    // The check of the last start: its findings and its store.
    std::unique_ptr<UpdateCheck> checker;

    // An empty host means the shared test server; timeoutMs is passed through unchanged.
    UpdateCheckSetup setup(const QString& host = QString(), int timeoutMs = 2000) {
        UpdateCheckSetup s;
        s.appTitle = kTitle;
        s.shortVersion = ownVersion;
        s.host = host.isEmpty() ? server.host() : host;
        s.timeoutMs = timeoutMs;
        // Captures this, so the setup must not outlive the test object; the lambda returns the
        // current value of today, not a copy taken here.
        s.today = [this] { return today; };
        // The queued call runs only when the test thread processes events, which the QTRY_* macros
        // do while they wait.
        s.importantNotice = [this](const QString& text, const QString& caption, std::function<void()> done) {
            // Queued to this (the test's) thread, like the window does.
            QMetaObject::invokeMethod(
                this,
                [this, text, caption, done] {
                    // The text is recorded exactly as the checker passes it, so rows can check
                    // trimming and cutting.
                    notices << text;
                    noticeCaptions << caption;
                    // Calling done tells the checker the notice was closed; until then its update
                    // decision and done() stay pending (workerWaitsForTheNoticeToClose).
                    if (closeNotices)
                        done();
                    else
                        pendingClose = done;
                },
                Qt::QueuedConnection);
        };
        // The setup is copied into each UpdateCheck, so later changes to today or ownVersion reach
        // a check only through the lambdas or the next setup().
        return s;
    }

    // One program start: a fresh check, its worker run to its end.
    void runCheck(const UpdateCheckSetup& s) {
        // Replacing checker destroys the previous UpdateCheck, so found() and stored() always
        // describe the most recent start.
        checker = std::make_unique<UpdateCheck>(s);
        checker->start();
        // The QTRY loop processes events while it waits, which lets queued notices arrive and
        // close; wait then has to succeed too, so the worker has ended before the test reads
        // anything.
        QTRY_VERIFY_WITH_TIMEOUT(checker->done(), 15000);
        QVERIFY(checker->wait(15000));
    }
    // What the last start found.
    const UpdateFindings& found() const { return checker->findings(); }

    // Reads through the checker's own store in group Settings; the "<missing>" default tells an
    // absent key apart from an empty stored value (compare missingTagsStoreEmptyValues).
    QString stored(const QString& name) const {
        return checker->store()->readString("Settings", name, "<missing>");
    }
    // A second, independent handle on the same file, used to seed and inspect values; writers call
    // sync() before a start so the checker reads them.
    static QSettings store() { return QSettings(QStringLiteral("TORVANE"), Md5Hex(kTitle)); }

private slots:
    // The handler is registered before the server starts and stays for the whole test case.
    void initTestCase() {
        server.http().Post(kCheckPath, [this](const httplib::Request& req, httplib::Response& res) {
            const std::lock_guard<std::mutex> lock(service.mutex);
            // The request is recorded before the reply is set, so requests answered with an error
            // status are counted too.
            service.requests.append(decodeFormLines(req.body));
            res.status = service.status;
            res.set_content(service.body, "text/plain; charset=utf-8");
        });
        // If this fails, QtTest skips every test function, instead of letting each fail against a
        // server that is not running.
        QVERIFY(server.start() > 0);
    }

    // QtTest calls init before every test function and before every data row, so each row begins
    // as a first start.
    void init() {
        // With the file cleared, HowMany, InstalledVersion and the daily count all start from
        // nothing.
        store().clear();
        service.answer(answerFor("1.6"));
        {
            // Locked in its own block because answer() above takes the same non-recursive mutex.
            const std::lock_guard<std::mutex> lock(service.mutex);
            service.requests.clear();
        }
        today = QStringLiteral("12/17/26");
        ownVersion = QStringLiteral("1.5");
        notices.clear();
        noticeCaptions.clear();
        closeNotices = true;
        pendingClose = nullptr;
    }

    // Text that is only whitespace is dropped and leaves failed false; other text is kept
    // untrimmed and joined with two CRs, so "A" then " B" gives "A\r\r B".
    void checkMessages() {
        UpdateFindings f;
        f.clearMessages();
        f.addMessage(QStringLiteral(" \t\r\n "));
        QVERIFY(!f.failed);
        QCOMPARE(f.messages, QString());
        f.addMessage(QStringLiteral("A"));
        f.addMessage(QStringLiteral(" B"));
        QVERIFY(f.failed);
        QCOMPARE(f.messages, QStringLiteral("A\r\r B"));
        f.clearMessages();
        QVERIFY(!f.failed);
    }

    // The file lies under XDG_CONFIG_HOME in the organization's folder, and its name contains the
    // hash of the title.
    void storeLivesInTheUsersConfiguration() {
        runCheck(setup());
        QVERIFY(
            checker->store()->fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/TORVANE/"));
        QVERIFY(checker->store()->fileName().contains(Md5Hex(kTitle)));
        QVERIFY(checker->store()->isUsable());
    }

    // The request carries seven form lines in fixed order; howmany is the start count after this
    // start.
    void firstStartSendsTheRequestAndStoresTheAnswer() {
        runCheck(setup());
        QCOMPARE(service.count(), 1);
        const QStringList r = service.last();
        QCOMPARE(r.size(), 7);
        QCOMPARE(r[0], QStringLiteral("cmd=check"));
        QCOMPARE(r[1], "appname=" + kTitle);
        QCOMPARE(r[2], QStringLiteral("version=1.5"));
        QCOMPARE(r[3], "os=" + OsDescription());
        QCOMPARE(r[4], "local=" + ClientLocaleName());
        QCOMPARE(r[5], "guid=" + ReadMachineGuid());
        QCOMPARE(r[6], QStringLiteral("howmany=1"));

        QVERIFY(!found().failed);
        QVERIFY(found().updateAvailable);
        QCOMPARE(found().latestVersion, QStringLiteral("1.6"));
        QCOMPARE(found().latestVersionUrl, QStringLiteral("https://www.torvane.com/dl/"));
        // With no ShowUpdate stored, the setting reads as 1: ask and announce.
        QCOMPARE(found().showUpdate, 1);
        QCOMPARE(stored("HowMany"), QStringLiteral("1"));
        QCOMPARE(stored("InstalledVersion"), QStringLiteral("1.5"));
        QCOMPARE(stored("LastUpdateCheck"), today);
        QCOMPARE(stored("LastUpdateCheckCount"), QStringLiteral("1"));
        QCOMPARE(stored("CurrentVersion"), QStringLiteral("1.6"));
        // The address is stored scrambled with ScrambleText and kRegSettingsSeed, never as plain
        // text.
        QCOMPARE(stored("CurrentURL"), ScrambleText("https://www.torvane.com/dl/", kRegSettingsSeed));
        QCOMPARE(stored("ShowUpdate"), QStringLiteral("<missing>"));  // written only by the menu item
    }

    // Trace: starts 1 to 5 each ask, but the fifth answer already raises no notice; start 6 asks
    // nothing, so requests stay at 5 while HowMany reaches 6.
    void fiveAnswersADay() {
        for (int start = 1; start <= 6; ++start) {
            runCheck(setup());
            // HowMany grows on every start, whether or not the service is asked.
            QCOMPARE(stored("HowMany"), QString::number(start));
            // The fifth answer raises no notice; the sixth start asks nothing.
            QCOMPARE(service.count(), std::min(start, 5));
            QCOMPARE(found().updateAvailable, start <= 4);
            // The daily count stops at 5 because the sixth start sends no request.
            QCOMPARE(stored("LastUpdateCheckCount"), QString::number(std::min(start, 5)));
        }
        QCOMPARE(service.last().last(), QStringLiteral("howmany=5"));
        // Past midnight the count starts again, and so do the notices.
        today = QStringLiteral("12/18/26");
        runCheck(setup());
        QCOMPARE(service.count(), 6);
        // HowMany is not reset by the new day, only the daily count: the seventh start sends
        // howmany=7 and the daily count begins at 1 again.
        QCOMPARE(service.last().last(), QStringLiteral("howmany=7"));
        QVERIFY(found().updateAvailable);
        QCOMPARE(stored("LastUpdateCheck"), today);
        QCOMPARE(stored("LastUpdateCheckCount"), QStringLiteral("1"));
    }

    // An error answer writes no LastUpdateCheckCount, so the daily limit never fills and all six
    // starts ask.
    void failedChecksDoNotCount() {
        service.answer(QStringLiteral("ERROR: try later"));
        for (int i = 0; i < 6; ++i) runCheck(setup());
        QCOMPARE(service.count(), 6);
        QCOMPARE(stored("LastUpdateCheckCount"), QStringLiteral("<missing>"));
    }

    // When InstalledVersion differs from the running version, HowMany starts again at 1, and the
    // request sends that new count.
    void newVersionRestartsTheStartCount() {
        runCheck(setup());
        runCheck(setup());
        QCOMPARE(stored("HowMany"), QStringLiteral("2"));
        ownVersion = QStringLiteral("1.6");
        runCheck(setup());
        QCOMPARE(stored("HowMany"), QStringLiteral("1"));
        QCOMPARE(stored("InstalledVersion"), QStringLiteral("1.6"));
        QCOMPARE(service.last().last(), QStringLiteral("howmany=1"));
    }

    // ShowUpdate is read as a decimal number: 0 sends nothing, 2 asks without a notice, and text
    // that is not decimal (including "$0") falls back to 1.
    void showUpdateSetting_data() {
        QTest::addColumn<QString>("showUpdate");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("setting");
        QTest::addColumn<bool>("notice");
        QTest::newRow("0: nothing sent") << "0" << 0 << 0 << false;
        QTest::newRow("1") << "1" << 1 << 1 << true;
        QTest::newRow("2: asked, never announced") << "2" << 1 << 2 << false;
        QTest::newRow("not a number: read as 1") << "on" << 1 << 1 << true;
        QTest::newRow("hex is not decimal") << "$0" << 1 << 1 << true;
    }
    void showUpdateSetting() {
        QFETCH(QString, showUpdate);
        QFETCH(int, requests);
        QFETCH(int, setting);
        QFETCH(bool, notice);
        // Written through the separate handle and synced so the checker reads it at its start.
        store().setValue("Settings/ShowUpdate", showUpdate);
        store().sync();
        runCheck(setup());
        QCOMPARE(service.count(), requests);
        QCOMPARE(found().showUpdate, setting);
        QCOMPARE(found().updateAvailable, notice);
        // Written on every start, asked or not.
        QCOMPARE(stored("HowMany"), QStringLiteral("1"));
        // InstalledVersion, like HowMany, is written even when ShowUpdate 0 sends no request.
        QCOMPARE(stored("InstalledVersion"), QStringLiteral("1.5"));
    }

    // The new setting reaches the file at once, but the findings of the running start keep the
    // value read when it began.
    void writeShowUpdate() {
        runCheck(setup());
        checker->writeShowUpdate(false);
        QCOMPARE(store().value("Settings/ShowUpdate").toString(), QStringLiteral("0"));
        QCOMPARE(found().showUpdate, 1);  // takes effect at the next start
        checker->writeShowUpdate(true);
        QCOMPARE(store().value("Settings/ShowUpdate").toString(), QStringLiteral("1"));
    }

    // ShowUpdate 0 keeps the service out of it, so the findings show only what was read from the
    // store: an address that does not unscramble reads as empty, and a negative HowMany restarts
    // at 1.
    void storedValuesThatDoNotRead() {
        store().setValue("Settings/ShowUpdate", "0");
        store().setValue("Settings/CurrentURL", "ZZ12");
        store().setValue("Settings/HowMany", "-7");
        store().sync();
        runCheck(setup());
        QCOMPARE(found().latestVersionUrl, QString());
        QCOMPARE(stored("HowMany"), QStringLiteral("1"));
        // A readable stored address is the starting value.
        store().setValue("Settings/CurrentURL", ScrambleText("https://x.example/", kRegSettingsSeed));
        store().sync();
        // ShowUpdate is still 0, so again nothing is requested and the address comes straight from
        // the store.
        runCheck(setup());
        QCOMPARE(found().latestVersionUrl, QStringLiteral("https://x.example/"));
    }

    // A notice needs a numeric version other than the running one; older versions count too. The
    // answered version is kept and stored as given either way.
    void noticeDecision_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("notice");
        QTest::newRow("1.6") << "1.6" << true;
        QTest::newRow("1.5: the own version") << "1.5" << false;
        QTest::newRow("1.4: older, announced too") << "1.4" << true;
        QTest::newRow("1.6b: not a number") << "1.6b" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("2.0.1") << "2.0.1" << true;
    }
    void noticeDecision() {
        QFETCH(QString, version);
        QFETCH(bool, notice);
        service.answer(answerFor(version));
        runCheck(setup());
        QVERIFY(!found().failed);
        QCOMPARE(found().updateAvailable, notice);
        QCOMPARE(found().latestVersion, version);
        QCOMPARE(stored("CurrentVersion"), version);
    }

    // Each row must set failed, store nothing from the answer and show no notice; HowMany and
    // InstalledVersion are still written because every start writes them.
    void invalidAnswersChangeNothing_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("ERROR first") << "ERROR\r\n<version>1.6</version>\r\n\r\n<result>1</result>" << 200;
        // Fewer than four lines is no answer.
        QTest::newRow("only three lines") << "<version>1.6</version>\r\n<url>u</url>\r\n<x></x>" << 200;
        // Only result 0 or 1 is accepted (missingTagsStoreEmptyValues answers with 1 and passes);
        // 2 and a value with a space fail.
        QTest::newRow("result 2") << answerFor("1.6").replace("<result>0", "<result>2") << 200;
        QTest::newRow("result with a space") << answerFor("1.6").replace("<result>0", "<result> 0") << 200;
        QTest::newRow("garbage") << QString::fromLatin1("\x01\x02 <<>> \xff") << 200;
        // A 2 MiB body fails as a whole.
        QTest::newRow("2 MiB") << QString(2 * 1024 * 1024, QLatin1Char('x')) << 200;
        // A valid body behind status 500 still fails.
        QTest::newRow("error status, plain transport") << answerFor("1.6") << 500;
        QTest::newRow("empty") << "" << 200;
    }
    void invalidAnswersChangeNothing() {
        QFETCH(QString, body);
        QFETCH(int, status);
        // The preset lets the test tell an overwritten CurrentVersion from one that was left
        // alone.
        store().setValue("Settings/CurrentVersion", "1.0");
        store().sync();
        service.answer(body, status);
        runCheck(setup());
        QVERIFY(found().failed);
        QVERIFY(!found().updateAvailable);
        QCOMPARE(stored("CurrentVersion"), QStringLiteral("1.0"));
        QCOMPARE(stored("LastUpdateCheck"), QStringLiteral("<missing>"));
        QCOMPARE(stored("CurrentURL"), QStringLiteral("<missing>"));
        QCOMPARE(stored("HowMany"), QStringLiteral("1"));
        QCOMPARE(stored("InstalledVersion"), QStringLiteral("1.5"));
        QVERIFY(notices.isEmpty());
    }

    // Lines without their tags read as empty values and still count as a valid answer;
    // CurrentVersion and CurrentURL are stored as empty strings, not left missing, and an empty
    // version raises no notice.
    void missingTagsStoreEmptyValues() {
        service.answer(QStringLiteral("1.6\r\nhttps://x/\r\n\r\n<result>1</result>\r\n"));
        runCheck(setup());
        QVERIFY(!found().failed);
        QCOMPARE(found().latestVersion, QString());
        QCOMPARE(found().latestVersionUrl, QString());
        QCOMPARE(stored("CurrentVersion"), QString());
        QCOMPARE(stored("CurrentURL"), QString());
        QVERIFY(!found().updateAvailable);
    }

    // The notice text is shown untrimmed, whitespace-only text shows nothing, and markup is passed
    // on as plain characters.
    void importantNotice_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("shown untrimmed")
            << answerFor("1.6", "u", " Read this. ") << QStringList{" Read this. "};
        QTest::newRow("blank: none") << answerFor("1.6", "u", " \t ") << QStringList{};
        QTest::newRow("no sixth line: none") << answerFor("1.6") << QStringList{};
        // The answered version equals the running one here, yet the notice is still shown: showing
        // it does not depend on the update decision.
        QTest::newRow("rich text stays text") << answerFor("1.5", "u", "<b>x</b>") << QStringList{"<b>x</b>"};
    }
    void importantNotice() {
        QFETCH(QString, answer);
        QFETCH(QStringList, shown);
        service.answer(answer);
        runCheck(setup());
        QCOMPARE(notices, shown);
        // Every notice is shown under the same fixed caption.
        for (const QString& c : noticeCaptions) QCOMPARE(c, QStringLiteral("IMPORTANT"));
    }

    void workerWaitsForTheNoticeToClose() {
        // Many rounds: the notice is closed right behind its arrival.
        service.answer(answerFor("1.6", "u", "Heads up"));
        // The notice stays open until the test calls pendingClose, which shows whether the worker
        // waits for it.
        closeNotices = false;
        for (int round = 0; round < 8; ++round) {
            notices.clear();
            pendingClose = nullptr;
            today = QStringLiteral("day %1").arg(round);  // keep clear of the daily limit
            UpdateCheck check(setup());
            check.start();
            // From here the notice is on screen and its callback is held.
            QTRY_VERIFY_WITH_TIMEOUT(pendingClose != nullptr, 10000);
            // The update decision and done wait for the user.
            QVERIFY(!check.done());
            QVERIFY(!check.findings().updateAvailable);
            // Even rounds close from a later pass of the event loop, odd rounds at once from the
            // test, so both orderings against the worker are exercised.
            if (round % 2 == 0)
                QMetaObject::invokeMethod(
                    this, [this] { pendingClose(); }, Qt::QueuedConnection);
            else
                pendingClose();
            QTRY_VERIFY_WITH_TIMEOUT(check.done(), 10000);
            QVERIFY(check.findings().updateAvailable);
            // The worker must end once the notice is closed; this UpdateCheck is destroyed at the
            // end of the round.
            QVERIFY(check.wait(10000));
        }
    }

    // The notice is never closed; cancel alone must end the worker and set done.
    void cancelEndsAPendingNotice() {
        service.answer(answerFor("1.6", "u", "Heads up"));
        closeNotices = false;
        UpdateCheck check(setup());
        check.start();
        QTRY_VERIFY_WITH_TIMEOUT(pendingClose != nullptr, 10000);
        check.cancel();
        QVERIFY(check.wait(10000));
        QVERIFY(check.done());
    }

    void cancelEndsAWaitingRequest() {
        // The host holds every request without answering; the time-out is
        // long, so only the cancel can end the check.
        std::atomic<bool> arrived{false};
        // A second server used only here: its content provider writes nothing, sleeping 50 ms per
        // call while the sink stays writable, so the reply never finishes.
        TestServer silent;
        silent.http().Post(kCheckPath, [&arrived](const httplib::Request&, httplib::Response& res) {
            arrived = true;
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // Returning false once the sink is no longer writable ends the provider after the
                // client goes away.
                return sink.is_writable();
            });
        });
        QVERIFY(silent.start() > 0);
        // A 60 s time-out is far beyond the 10 s waits below, so only cancel can end the request
        // in time.
        UpdateCheck check(setup(silent.host(), 60000));
        check.start();
        QTRY_VERIFY_WITH_TIMEOUT(arrived.load(), 10000);
        check.cancel();
        QVERIFY(check.wait(10000));
        QVERIFY(check.done());
        // A cancelled request leaves its own message in the findings and no update decision.
        QVERIFY(check.findings().messages.contains(QLatin1String("Request cancelled")));
        QVERIFY(!check.findings().updateAvailable);
    }

    // NoticeExcerpt cuts at a word or line end where it can and appends an ellipsis. Trace: "one
    // two three four" at 10 gives "one two…", while "0123456789 rest" keeps all ten characters
    // because a word ends exactly at the limit.
    void noticeExcerpt_data() {
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("shown");
        // At most 10 characters here.
        QTest::newRow("short") << "short"
                               << "short";
        QTest::newRow("just the limit") << "0123456789"
                                        << "0123456789";
        QTest::newRow("word end") << "one two three four"
                                  << "one two\u2026";
        QTest::newRow("word end right behind") << "0123456789 rest"
                                               << "0123456789\u2026";
        QTest::newRow("spaces before the cut go") << "one two   three"
                                                  << "one two\u2026";
        QTest::newRow("line end") << "line one\nline two"
                                  << "line one\u2026";
        QTest::newRow("CR line end") << "line one\r\rline two"
                                     << "line one\u2026";
        // Here the excerpt cuts inside the second word rather than stopping at "abcd".
        QTest::newRow("words too long: cut inside") << "abcd efghijklm"
                                                    << "abcd efghi\u2026";
        // Nine characters plus one emoji need eleven UTF-16 units; cutting at ten would split the
        // surrogate pair, so only the nine are kept.
        QTest::newRow("no pair split") << QString("abcdefghi") + QString::fromUcs4(U"\U0001F600") + "xyz"
                                       << "abcdefghi\u2026";
    }
    void noticeExcerpt() {
        QFETCH(QString, notice);
        QFETCH(QString, shown);
        QCOMPARE(NoticeExcerpt(notice, 10), shown);
    }

    void longNoticeIsShownCut_data() {
        QTest::addColumn<QString>("important");
        QString words;
        while (words.size() < 200000) words += QStringLiteral("Please read this notice. ");
        QTest::newRow("200 KB of words") << words;
        QTest::newRow("one 900 KB word") << QString(900000, QLatin1Char('x'));
    }
    void longNoticeIsShownCut() {
        QFETCH(QString, important);
        service.answer(answerFor("1.6", "https://www.torvane.com/dl/", important));
        runCheck(setup());
        QVERIFY(!found().failed);
        QCOMPARE(notices.size(), 1);
        // At most kMaxNoticeChars characters plus the one ellipsis.
        QVERIFY(notices[0].size() <= kMaxNoticeChars + 1);
        QVERIFY(notices[0].endsWith(QChar(0x2026)));
        // Without its ellipsis the notice is an unchanged prefix of the text sent.
        QVERIFY(important.startsWith(notices[0].chopped(1)));
        QVERIFY(found().updateAvailable);
    }

    // The limits are 32 characters for a version and 2048 for an address: v32 is "1." plus 30
    // ones, and u2048 pads the site address to exactly 2048.
    void oversizedValuesAreNoAnswer_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("taken");
        const QString site = QStringLiteral("https://" LOADRIX_WEB_SITE "/dl/");
        const QString v32 = "1." + QString(30, QLatin1Char('1'));
        QTest::newRow("version of 32") << v32 << site << true;
        QTest::newRow("version of 33") << v32 + "1" << site << false;
        QTest::newRow("version of 512 KiB") << QString(512 * 1024, QLatin1Char('7')) << site << false;
        const QString u2048 = site + QString(2048 - site.size(), QLatin1Char('a'));
        QTest::newRow("address of 2048") << "1.6" << u2048 << true;
        QTest::newRow("address of 2049") << "1.6" << u2048 + "a" << false;
        QTest::newRow("address of 512 KiB") << "1.6" << site + QString(512 * 1024, QLatin1Char('a')) << false;
    }
    void oversizedValuesAreNoAnswer() {
        QFETCH(QString, version);
        QFETCH(QString, url);
        QFETCH(bool, taken);
        store().setValue("Settings/CurrentVersion", "1.0");
        store().sync();
        // The notice is included so a rejected answer is seen to suppress it too.
        service.answer(answerFor(version, url, QStringLiteral("Heads up")));
        runCheck(setup());
        QCOMPARE(found().failed, !taken);
        if (taken) {
            QCOMPARE(stored("CurrentVersion"), version);
            QCOMPARE(found().latestVersionUrl, url);
            QCOMPARE(notices.size(), 1);
            return;
        }
        // A value over its limit turns the whole answer into a failure that carries this message,
        // and nothing from it is stored.
        QVERIFY(found().messages.contains(QLatin1String("INVALIDSERVERRESPONSE")));
        QVERIFY(!found().updateAvailable);
        QCOMPARE(found().latestVersion, QString());
        QCOMPARE(found().latestVersionUrl, QString());
        QCOMPARE(stored("CurrentVersion"), QStringLiteral("1.0"));
        QCOMPARE(stored("CurrentURL"), QStringLiteral("<missing>"));
        QCOMPARE(stored("LastUpdateCheck"), QStringLiteral("<missing>"));
        QCOMPARE(stored("LastUpdateCheckCount"), QStringLiteral("<missing>"));
        QVERIFY(notices.isEmpty());
    }

    // Over plain HTTP only https addresses on exactly the site's own host are kept: no user part,
    // no port, no other host that merely contains the name.
    void plainHttpAnswerPointsOnlyAtTheMakersSite_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("taken");
        QTest::newRow("download page") << "https://" LOADRIX_WEB_SITE "/dl/loadrix-9.9.deb" << true;
        // The whole address is upper-cased, scheme and path included, and is still taken.
        QTest::newRow("host in capitals")
            << QStringLiteral("https://" LOADRIX_WEB_SITE "/dl/").toUpper() << true;
        QTest::newRow("plain page of the site") << "http://" LOADRIX_WEB_SITE "/dl/" << false;
        QTest::newRow("other host") << "https://downloads.example/loadrix.deb" << false;
        QTest::newRow("site name as a prefix") << "https://" LOADRIX_WEB_SITE ".example/dl/" << false;
        QTest::newRow("site name as a subdomain") << "https://dl." LOADRIX_WEB_SITE "/" << false;
        QTest::newRow("site name as user") << "https://" LOADRIX_WEB_SITE "@downloads.example/" << false;
        QTest::newRow("user on the site") << "https://user@" LOADRIX_WEB_SITE "/dl/" << false;
        QTest::newRow("port of its own") << "https://" LOADRIX_WEB_SITE ":8443/dl/" << false;
        QTest::newRow("site in the query")
            << "https://downloads.example/?https://" LOADRIX_WEB_SITE "/" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
    }
    void plainHttpAnswerPointsOnlyAtTheMakersSite() {
        // The service speaks plain HTTP only: its answer is used, its
        // address only when it is the maker's own site.
        QFETCH(QString, url);
        QFETCH(bool, taken);
        service.answer(answerFor("1.6", url));
        runCheck(setup());
        QVERIFY(!found().failed);
        QVERIFY(found().updateAvailable);
        // A refused address is stored as the scrambled empty text, while the answer itself still
        // counts and announces the update.
        const QString kept = taken ? url : QString();
        QCOMPARE(found().latestVersionUrl, kept);
        QCOMPARE(stored("CurrentURL"), ScrambleText(kept, kRegSettingsSeed));
    }

    void cancelEndsAHangingLookup() {
        // The name lookup never returns until released: the worker must
        // not wait for it once cancelled.
        HangingLookup& lookup = HangingLookup::instance();
        // From here lookups of kHangingHost block until release() is called.
        lookup.arm();
        {
            checker = std::make_unique<UpdateCheck>(setup(QString::fromLatin1(kHangingHost), 60000));
            // A failing check ends here too, not in a worker waiting forever.
            const auto release = qScopeGuard([&lookup] { lookup.release(); });
            checker->start();
            QTRY_VERIFY_WITH_TIMEOUT(lookup.hanging() > 0, 10000);
            checker->cancel();
            QVERIFY(checker->wait(10000));
            // The lookup is still blocked after wait returned, so the worker ended without waiting
            // for it.
            QVERIFY(lookup.hanging() > 0);
        }
        QVERIFY(checker->done());
        QVERIFY(found().messages.contains(QLatin1String("Request cancelled")));
        // Polled because the released lookup finishes on its own thread after this point.
        QTRY_COMPARE(lookup.hanging(), 0);
    }

    // The CA bundle variable points the check at the test certificate and is set only around
    // runCheck.
    void httpsAnswerIsUsedFirst() {
        QTemporaryDir dir;
        const TestCertificate cert = makeTestCertificate(dir.path().toStdString(), "svc");
        qputenv("LOADRIX_CA_BUNDLE", QByteArray::fromStdString(cert.certFile));
        TestServer tls(cert.certFile, cert.keyFile);
        int hits = 0;
        tls.http().Post(kCheckPath, [&hits](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content(answerFor("1.7", "https://mirror.example/loadrix.deb").toStdString(),
                            "text/plain");
        });
        QVERIFY(tls.start() > 0);
        runCheck(setup(tls.host()));
        qunsetenv("LOADRIX_CA_BUNDLE");
        // Exactly one request reached the TLS server, and the answer over HTTPS was used.
        QCOMPARE(hits, 1);
        QVERIFY(!found().failed);
        QCOMPARE(found().latestVersion, QStringLiteral("1.7"));
        // An answer over HTTPS may point anywhere on the web.
        QCOMPARE(found().latestVersionUrl, QStringLiteral("https://mirror.example/loadrix.deb"));
        QVERIFY(found().updateAvailable);
    }

    // With the default server no HTTPS attempt can succeed, so this is the path every other test
    // takes.
    void plainHttpAnswerIsUsedWhenHttpsFails() {
        // The service speaks plain HTTP only: the HTTPS attempt fails, its
        // message is cleared by the answer over HTTP.
        runCheck(setup());
        QVERIFY(!found().failed);
        QCOMPARE(found().messages, QString());
        QVERIFY(found().updateAvailable);
    }

    void bothTransportsFail() {
        // Nothing listens on closedPort, and the 500 ms time-out keeps both attempts short.
        runCheck(setup(QStringLiteral("127.0.0.1:%1").arg(closedPort()), 500));
        QVERIFY(found().failed);
        QVERIFY(found().messages.startsWith(QLatin1String("HTTPS Response:\r")));
        // Both transport messages are kept, HTTPS first, joined by the same two CRs addMessage
        // uses.
        QVERIFY(found().messages.contains(QLatin1String("\r\rHTTP Response:\r")));
        QVERIFY(!found().updateAvailable);
        QCOMPARE(stored("LastUpdateCheck"), QStringLiteral("<missing>"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, whose event loop delivers the queued
// notice calls.
QTEST_GUILESS_MAIN(TestChecker)
#include "tst_checker.moc"
