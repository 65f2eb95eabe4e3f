// The feedback window: what it posts (decoded on the server side), the
// e-mail check, the answer rule, the boxes, keys, limits and closing.
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "core/i18n/catalogue.h"
#include "core/online/feedback.h"
#include "core/online/webrequest.h"
#include "core/platform/files.h"
#include "core/startup.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/online/feedbackwindow.h"
#include "support/formparts.h"
#include "support/programnames.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"
#include "testcert.h"
#include "testserver.h"

namespace {

// One server's record of the feedback posts it received.
struct Received {
    // Guards every list plus the answer and status: the handler runs on the server's thread while
    // the test reads and resets from the GUI thread.
    std::mutex mutex;
    // One entry per request, each the body's form fields decoded into lines in posted order;
    // postedFields expects cmd, appname, version, feedback, then email only when one was sent.
    QList<QStringList> posts;
    // Kept in step with posts, one Content-Type header per request.
    QList<QByteArray> contentTypes;
    // Whether the busy override cursor was up at the moment each request was served; this is true
    // only when a cursor is set and its shape is BusyCursor, so no cursor at all counts as false.
    QList<bool> busyCursors;
    // The body and status every request gets until reset changes them; "OK" with 200 is the answer
    // the window treats as success.
    std::string answer = "OK";
    int status = 200;

    // Registers the handler at kFeedbackPath on the given server; initTestCase calls it once per
    // server before that server starts.
    void route(httplib::Server& http) {
        http.Post(kFeedbackPath, [this](const httplib::Request& req, httplib::Response& res) {
            const std::lock_guard<std::mutex> lock(mutex);
            posts << decodeFormLines(req.body);
            // The window's thread waits in the send meanwhile, so its
            // cursor can be read from here.
            const QCursor* c = QApplication::overrideCursor();
            busyCursors << (c && c->shape() == Qt::BusyCursor);
            contentTypes << QByteArray::fromStdString(req.get_header_value("Content-Type"));
            // The status is set on the response as well as the body, so answers can test a server
            // error page whose body still says OK.
            res.status = status;
            res.set_content(answer, "text/plain; charset=utf-8");
        });
    }
    // Returns the posts under the lock and empties posts and contentTypes, so a second call in the
    // same test sees only later requests.
    QList<QStringList> takePosts() {
        const std::lock_guard<std::mutex> lock(mutex);
        QList<QStringList> p = posts;
        posts.clear();
        contentTypes.clear();
        return p;
    }
    // init calls this for both servers before each test; the defaults restore the plain "OK"
    // answer with status 200.
    void reset(const std::string& a = "OK", int s = 200) {
        const std::lock_guard<std::mutex> lock(mutex);
        posts.clear();
        contentTypes.clear();
        busyCursors.clear();
        answer = a;
        status = s;
    }
};

// A recorder whose message boxes run the queued events, as a real modal
// box's own event loop does.
struct EventRunningUserIO : plat::RecordingUserIO {
    // Runs before the queued events, so a test can queue work that this box's own event loop then
    // delivers.
    std::function<void()> atBox;  // run as a box comes up
    // Runs the hook, then the queued events, then records the box through the base recorder, so
    // the window is still inside its box call while those events run.
    int messageBox(QWidget* parent, const QString& text, const QString& caption, plat::MsgIcon icon,
                   int buttons, const QStringList& captions) override {
        if (atBox) atBox();
        QCoreApplication::processEvents();
        return plat::RecordingUserIO::messageBox(parent, text, caption, icon, buttons, captions);
    }
};

// Counts the paint events of the widget it watches.
struct PaintCounter : QObject {
    // Number of paint events seen since the filter was installed.
    int paints = 0;
    // Returns false so every event, paints included, still reaches the watched widget.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The English failure box text: two sentences split by two CRs, the same shape
// unreachableServiceKeepsInput builds from translated parts.
const QString kFailureText =
    QStringLiteral("Something went wrong. Your feedback could not be delivered.\r\rPlease try again later.");

}  // namespace

// Each private slot below is one test, with init before it and cleanup after it; a test opens its
// own window through openForm or builds one with an owner.
class TestFeedback : public QObject {
    Q_OBJECT
    plat::InstalledRecorder io;
    // Holds the generated certificate and key files for the whole run.
    QTemporaryDir dir;
    // One record for the plain HTTP server and one for the TLS server.
    Received plainRx, tlsRx;
    std::unique_ptr<TestServer> plain, tls;
    // A QPointer turns null once the window is destroyed, which is how tests see that it closed
    // and freed itself.
    QPointer<FeedbackWindow> form;
    ProgramNames names;  // as start-up gives them, with version 1.0

    // A top-level window with no owner; cleanup deletes it if it is still alive.
    FeedbackWindow* openForm() {
        form = new FeedbackWindow(names);
        form->show();
        return form;
    }
    // The window takes its service host from this variable; unreachableServiceKeepsInput changes
    // it between two sends of one window and the second send reaches the new host.
    void useHost(const QString& host) { qputenv("LOADRIX_SERVICE_HOST", host.toLatin1()); }
    // Delivers pending deleteLater events, so a window that closed itself with a deferred delete
    // is really gone before form is checked.
    void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Clicks each comma-separated choice in order: "like" through its picture, "dislike" through
    // its panel; an empty string clicks nothing and unknown words are ignored.
    void rate(const QString& rating) {
        for (const QString& r : rating.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (r == QLatin1String("like")) QTest::mouseClick(form->likePicture, Qt::LeftButton);
            if (r == QLatin1String("dislike")) QTest::mouseClick(form->dislikePanel, Qt::LeftButton);
        }
    }

private slots:
    // The certificate must exist before the TLS server is built from its files, and routes are
    // added before either server starts; a start result above zero is taken as a working listener.
    void initTestCase() {
        names = programNamesAtVersion1();
        QVERIFY(dir.isValid());
        const TestCertificate cert = makeTestCertificate(dir.path().toStdString(), "feedback");
        // The program receives the certificate file through this variable, so the TLS test
        // server's certificate can be checked.
        qputenv("LOADRIX_CA_BUNDLE", QByteArray::fromStdString(cert.certFile));
        plain = std::make_unique<TestServer>();
        tls = std::make_unique<TestServer>(cert.certFile, cert.keyFile);
        plainRx.route(plain->http());
        tlsRx.route(tls->http());
        QVERIFY(plain->start() > 0);
        QVERIFY(tls->start() > 0);
    }
    // Resets both recorders and server answers and points the window at the plain server, so no
    // test depends on an earlier one.
    void init() {
        // A test that swapped in a recorder of its own leaves none behind.
        plat::setUserIO(&io);
        io.reset();
        plainRx.reset();
        tlsRx.reset();
        useHost(plain->host());
    }
    // Deleting a null QPointer does nothing, so tests whose window already closed are fine; the
    // language returns to English for the next test.
    void cleanup() {
        delete form;
        flushDeletes();
        ResetLanguage();
    }

    // ---- what is posted ----

    void postedFields_data() {
        // An empty language means the built-in English texts.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("rating");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("feedback");  // the "feedback=" value
        QTest::addColumn<QString>("email");     // the "email=" value; empty: no such line
        QTest::newRow("no rating") << ""
                                   << ""
                                   << "It works."
                                   << ""
                                   << "It works."
                                   << "";
        QTest::newRow("like") << ""
                              << "like"
                              << "Nice"
                              << ""
                              << "I like it!\rNice"
                              << "";
        QTest::newRow("dislike") << ""
                                 << "dislike"
                                 << "Slow"
                                 << ""
                                 << "I dislike it!\rSlow"
                                 << "";
        // Only the last click counts: like then dislike posts the dislike line.
        QTest::newRow("like, then dislike") << ""
                                            << "like,dislike"
                                            << "Hm"
                                            << ""
                                            << "I dislike it!\rHm"
                                            << "";
        QTest::newRow("dislike, then like, then like again") << ""
                                                             << "dislike,like,like"
                                                             << "Ok"
                                                             << ""
                                                             << "I like it!\rOk"
                                                             << "";
        // With a language loaded the rating line keeps the English words and adds the translation
        // in parentheses.
        QTest::newRow("translated like") << "German.lang.txt"
                                         << "like"
                                         << "Gut"
                                         << ""
                                         << "I like it! (Gefällt mir!)\rGut"
                                         << "";
        QTest::newRow("translated dislike") << "Turkish.lang.txt"
                                            << "dislike"
                                            << "Yavaş"
                                            << ""
                                            << "I dislike it! (Beğenmedim!)\rYavaş"
                                            << "";
        // Leading " \n\t" and trailing "  \n " are cut, each inner \n becomes \r\n, so the empty
        // middle line gives "\r\n\r\n"; the rating line uses a lone \r instead. The & = % come
        // through unchanged after decoding.
        QTest::newRow("memo trimmed, inner breaks as CR LF") << ""
                                                             << ""
                                                             << " \n\tfirst line\n\nthird & last = 100%  \n "
                                                             << ""
                                                             << "first line\r\n\r\nthird & last = 100%"
                                                             << "";
        QTest::newRow("address") << ""
                                 << ""
                                 << "Reply please"
                                 << "a.b+c@mail.example.com"
                                 << "Reply please"
                                 << "a.b+c@mail.example.com";
        // The address is trimmed before it is checked and posted.
        QTest::newRow("padded address") << ""
                                        << "like"
                                        << "x"
                                        << "  \tme@example.org  "
                                        << "I like it!\rx"
                                        << "me@example.org";
        // An address of spaces only counts as none: no email line and no error box.
        QTest::newRow("address of spaces") << ""
                                           << ""
                                           << "x"
                                           << "    "
                                           << "x"
                                           << "";
    }
    void postedFields() {
        QFETCH(QString, language);
        QFETCH(QString, rating);
        QFETCH(QString, memo);
        QFETCH(QString, address);
        QFETCH(QString, feedback);
        QFETCH(QString, email);
        // Must load before openForm, since the window takes its texts when it is built.
        if (!language.isEmpty()) LoadLanguageIn(QStringLiteral(LOADRIX_SOURCE_DIR "/Languages"), language, 0);
        openForm();
        rate(rating);
        form->messageEdit->setPlainText(memo);
        form->emailEdit->setText(address);
        // The click returns only after the send and its answer box, so every check below runs on
        // finished results.
        QTest::mouseClick(form->sendButton, Qt::LeftButton);

        // The fields in the order they are posted; the email line, when present, comes last.
        QStringList expected{QStringLiteral("cmd=feedback"), QStringLiteral("appname=") + names.appTitle,
                             QStringLiteral("version=1.0"), QStringLiteral("feedback=") + feedback};
        if (!email.isEmpty()) expected << QStringLiteral("email=") + email;
        // Exactly one request, served while the busy cursor was up.
        QCOMPARE(plainRx.busyCursors, QList<bool>{true});
        QCOMPARE(plainRx.takePosts(), QList<QStringList>{expected});
        QCOMPARE(io.beeps, 0);
        QCOMPARE(io.messages.size(), 1);
        QCOMPARE(io.messages[0].icon, plat::MsgIcon::Information);
        QCOMPARE(io.messages[0].caption, Translate(QStringLiteral("Success")));
        QCOMPARE(io.messages[0].text, Translate(QStringLiteral("Your feedback is received.")) +
                                          QStringLiteral("\r\r") + Translate(QStringLiteral("Thank you!")));
        // The busy cursor is removed again once the send is over.
        QVERIFY(QApplication::overrideCursor() == nullptr);
        flushDeletes();
        QVERIFY(form.isNull());  // closed and freed after the success box
    }

    // A memo that is empty after trimming stops the send with one beep and no box; the last row
    // shows this check runs before the address check, since an invalid address brings no error box
    // there.
    void emptyMemoBeeps_data() {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("address");
        QTest::newRow("nothing") << ""
                                 << "";
        QTest::newRow("spaces only") << "     "
                                     << "";
        QTest::newRow("spaces and line breaks, rating and address") << "  \n \n\t \n  "
                                                                    << "me@example.org";
        QTest::newRow("spaces and an invalid address") << "   "
                                                       << "not an address";
    }
    void emptyMemoBeeps() {
        QFETCH(QString, memo);
        QFETCH(QString, address);
        openForm();
        QTest::mouseClick(form->likePanel, Qt::LeftButton);
        form->messageEdit->setPlainText(memo);
        form->emailEdit->setText(address);
        QTest::mouseClick(form->sendButton, Qt::LeftButton);
        QCOMPARE(io.beeps, 1);
        QVERIFY(io.messages.isEmpty());
        QVERIFY(plainRx.takePosts().isEmpty());
        flushDeletes();
        QVERIFY(!form.isNull());
        // The memo in the edit is left as typed, not trimmed.
        QCOMPARE(form->messageEdit->toPlainText(), memo);
    }

    void invalidAddressStopsWithBox() {
        openForm();
        // The window must be active for the focus check at the end to mean anything.
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->messageEdit->setPlainText(QStringLiteral("Hello"));
        // Trimmed, this is "me@example", which has no dot after the @ and is rejected, as in
        // emailPattern.
        form->emailEdit->setText(QStringLiteral(" me@example "));
        QTest::mouseClick(form->sendButton, Qt::LeftButton);
        QCOMPARE(io.messages.size(), 1);
        QCOMPARE(io.messages[0].caption, QStringLiteral("Failure"));
        QCOMPARE(io.messages[0].text, QStringLiteral("Invalid e-mail address!"));
        QCOMPARE(io.messages[0].icon, plat::MsgIcon::Error);
        QVERIFY(plainRx.takePosts().isEmpty());
        // Focus moves to the address so it can be corrected, and its text keeps its spaces.
        QCOMPARE(QApplication::focusWidget(), form->emailEdit);
        QCOMPARE(form->emailEdit->text(), QStringLiteral(" me@example "));
    }

    // With the TLS server as host, the request lands on it; the body is sent form-encoded as
    // UTF-8, so the Ü comes through.
    void postsOverHttpsFirst() {
        useHost(tls->host());
        openForm();
        form->messageEdit->setPlainText(QStringLiteral("Über TLS"));
        QTest::mouseClick(form->sendButton, Qt::LeftButton);
        {
            const std::lock_guard<std::mutex> lock(tlsRx.mutex);
            QCOMPARE(tlsRx.posts.size(), 1);
            // Index 3 is the feedback line: cmd, appname and version come first and there is no
            // rating.
            QCOMPARE(tlsRx.posts[0].at(3), QStringLiteral("feedback=Über TLS"));
            QCOMPARE(tlsRx.contentTypes[0], QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
        }
        QCOMPARE(io.messages.size(), 1);
        QCOMPARE(io.messages[0].caption, QStringLiteral("Success"));
    }

    void httpsAnswerIsFinal() {
        // An answer over HTTPS, even a wrong one, is not retried over HTTP.
        tlsRx.reset("Denied");
        useHost(tls->host());
        openForm();
        form->messageEdit->setPlainText(QStringLiteral("x"));
        QTest::mouseClick(form->sendButton, Qt::LeftButton);
        // One request only, and the window shows the ordinary failure box.
        QCOMPARE(tlsRx.takePosts().size(), 1);
        QCOMPARE(io.messages.size(), 1);
        QCOMPARE(io.messages[0].text, kFailureText);
    }

    // ---- the e-mail pattern ----

    void emailPattern_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("simple") << "john@example.com" << true;
        QTest::newRow("all allowed local characters") << "Ab_9.x+y-z@example.com" << true;
        QTest::newRow("several domain parts") << "a@mail.eu.example.co.uk" << true;
        QTest::newRow("hyphens in the domain") << "a@my-host.sub-domain.org" << true;
        QTest::newRow("digits everywhere") << "1@2.3" << true;
        QTest::newRow("capital letters") << "JOHN@EXAMPLE.COM" << true;
        QTest::newRow("no dot after the @") << "john@localhost" << false;
        QTest::newRow("dot only before the @") << "john.doe@example" << false;
        QTest::newRow("ends with a dot") << "john@example.com." << false;
        QTest::newRow("ends with a hyphen") << "john@example.com-" << false;
        QTest::newRow("contains a space") << "john doe@example.com" << false;
        QTest::newRow("space in the domain") << "john@exa mple.com" << false;
        QTest::newRow("letters outside ASCII before @") << "jöhn@example.com" << false;
        QTest::newRow("letters outside ASCII in domain") << "john@exämple.com" << false;
        QTest::newRow("two @") << "john@doe@example.com" << false;
        QTest::newRow("nothing before the @") << "@example.com" << false;
        QTest::newRow("no @") << "example.com" << false;
        QTest::newRow("dot right after the @") << "john@.example.com" << false;
        // A trailing line break fails, so the pattern must match the whole string.
        QTest::newRow("line break at the end") << "john@example.com\n" << false;
        QTest::newRow("line break inside") << "john@example.com\nx@y.z" << false;
        QTest::newRow("empty") << "" << false;
    }
    void emailPattern() {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        // The check is called directly, with no window.
        QCOMPARE(feedback::isValidEmail(address), accepted);
    }

    // ---- the answer ----

    void answers_data() {
        // Success needs status 200 and a body that is exactly "OK" after trimming: " \r\n OK \n\n"
        // trims to "OK" and passes, while "ok", "OK.", "OK\r\nmore", an empty body or status 500
        // all fail.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("success");
        QTest::newRow("OK") << QByteArray("OK") << 200 << true;
        QTest::newRow("OK CR LF") << QByteArray("OK\r\n") << 200 << true;
        QTest::newRow("padded OK") << QByteArray(" \r\n OK \n\n") << 200 << true;
        QTest::newRow("ok") << QByteArray("ok") << 200 << false;
        QTest::newRow("OK.") << QByteArray("OK.") << 200 << false;
        QTest::newRow("OK and a second line") << QByteArray("OK\r\nmore") << 200 << false;
        QTest::newRow("empty") << QByteArray() << 200 << false;
        QTest::newRow("error page saying OK") << QByteArray("OK") << 500 << false;
    }
    void answers() {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(bool, success);
        // Each row's body and status are in place before the window sends.
        plainRx.reset(answer.toStdString(), status);
        openForm();
        QTest::mouseClick(form->dislikePanel, Qt::LeftButton);
        form->messageEdit->setPlainText(QStringLiteral("Text"));
        form->emailEdit->setText(QStringLiteral("me@example.org"));
        QTest::mouseClick(form->sendButton, Qt::LeftButton);
        QCOMPARE(plainRx.takePosts().size(), 1);
        QCOMPARE(io.messages.size(), 1);
        QCOMPARE(io.messages[0].caption, success ? QStringLiteral("Success") : QStringLiteral("Failure"));
        if (!success) {
            QCOMPARE(io.messages[0].text, kFailureText);
            QCOMPARE(io.messages[0].icon, plat::MsgIcon::Error);
        }
        flushDeletes();
        // The window closes itself only on success; after a failure it stays open for another try.
        QCOMPARE(form.isNull(), success);
    }

    void unreachableServiceKeepsInput_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("closed port") << false;
        // Connections stand but nothing answers: both attempts end at their
        // time-out.
        QTest::newRow("silent server") << true;
    }
    void unreachableServiceKeepsInput() {
        QFETCH(bool, silent);
        SilentListener listener;
        // A closed port refuses the connection at once; the silent listener accepts it and never
        // answers.
        useHost(silent ? listener.host() : QStringLiteral("127.0.0.1:%1").arg(closedPort()));
        LoadLanguageIn(QStringLiteral(LOADRIX_SOURCE_DIR "/Languages"), QStringLiteral("French.lang.txt"), 0);
        openForm();
        QTest::mouseClick(form->likePanel, Qt::LeftButton);
        form->messageEdit->setPlainText(QStringLiteral("Bonjour\nà tous"));
        form->emailEdit->setText(QStringLiteral("moi@example.fr"));
        QTest::mouseClick(form->sendButton, Qt::LeftButton);
        QCOMPARE(io.messages.size(), 1);
        // Both the caption and the text of the failure box are translated.
        QCOMPARE(io.messages[0].caption, QStringLiteral("Échec"));
        QCOMPARE(io.messages[0].text,
                 Translate(QStringLiteral("Something went wrong. Your feedback could not be delivered.")) +
                     QStringLiteral("\r\r") + Translate(QStringLiteral("Please try again later.")));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        flushDeletes();
        // After the failure the window stays open, keeping memo, address and rating exactly as
        // they were.
        QVERIFY(!form.isNull());
        QCOMPARE(form->messageEdit->toPlainText(), QStringLiteral("Bonjour\nà tous"));
        QCOMPARE(form->emailEdit->text(), QStringLiteral("moi@example.fr"));
        QVERIFY(form->likePanel->isSelected());
        QVERIFY(!form->dislikePanel->isSelected());

        // The same window tries again once the service is back.
        useHost(plain->host());
        QTest::mouseClick(form->sendButton, Qt::LeftButton);
        QCOMPARE(plainRx.takePosts().size(), 1);
        QCOMPARE(io.messages.size(), 2);
        QCOMPARE(io.messages[1].caption, QStringLiteral("Succès"));
    }

    // Each row runs one answer: "OK" gives the success box, "NO" the failure box.
    void programClosesDuringBox_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("success") << QByteArray("OK");
        QTest::newRow("failure") << QByteArray("NO");
    }
    void programClosesDuringBox() {
        // The main window goes away (the program closes) while the answer's
        // box is up: the window must not touch itself afterwards.
        QFETCH(QByteArray, answer);
        plainRx.reset(answer.toStdString());
        // This recorder runs the queued events inside its box call, as a modal box's loop would.
        EventRunningUserIO running;
        plat::ScopedUserIO swap(&running);
        QPointer<QWidget> owner;
        // Captures owner by reference so each round's new owner is the one queued; the queued
        // delete then runs from inside the box, while the window's send is still on the stack.
        running.atBox = [&owner] {
            if (owner)
                QMetaObject::invokeMethod(
                    owner, [o = owner.data()] { delete o; }, Qt::QueuedConnection);
        };
        // Twenty rounds, each with a fresh owner and window; every round must add exactly one box
        // and one post.
        for (int round = 0; round < 20; ++round) {
            owner = new QWidget;
            owner->show();
            form = new FeedbackWindow(names, owner);
            form->show();
            form->messageEdit->setPlainText(QStringLiteral("bye"));
            QTest::mouseClick(form->sendButton, Qt::LeftButton);
            // Deleting the owner takes the window with it, and the window must not come back to
            // itself after its box.
            QVERIFY(form.isNull());
            QVERIFY(owner.isNull());
            QCOMPARE(running.messages.size(), round + 1);
        }
        QCOMPARE(plainRx.takePosts().size(), 20);
        // Puts the fixture's recorder back.
        plat::setUserIO(&io);
    }

    void programClosesDuringSend() {
        // The window runs events while it waits for the answer: the program
        // may close it then. The answer finds no window and shows no box.
        for (int round = 0; round < 20; ++round) {
            auto* owner = new QWidget;
            owner->show();
            form = new FeedbackWindow(names, owner);
            form->show();
            form->messageEdit->setPlainText(QStringLiteral("bye"));
            // Queued before the click, so it runs only when the window processes events while it
            // waits for the answer.
            QMetaObject::invokeMethod(
                owner, [owner] { delete owner; }, Qt::QueuedConnection);
            QTest::mouseClick(form->sendButton, Qt::LeftButton);
            // The post still reaches the server, but the window is gone by the time the answer
            // arrives.
            QVERIFY(form.isNull());
        }
        QCOMPARE(plainRx.takePosts().size(), 20);
        // No box is recorded for an answer that finds no window, and the busy cursor is still
        // removed.
        QVERIFY(io.messages.isEmpty());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void windowPaintsWhileSending() {
        // The service holds its answer until the test has seen the window
        // paint during the send; a window that does not paint then gets no
        // answer within its time-out.
        std::mutex mutex;
        std::condition_variable cv;
        bool answerNow = false;
        // Set by the server thread before it blocks, so the GUI-thread probe knows the request is
        // out.
        std::atomic<bool> arrived{false};
        TestServer held;
        held.http().Post(kFeedbackPath, [&](const httplib::Request&, httplib::Response& res) {
            arrived = true;
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate covers spurious wake-ups and the case where letGo already ran before
            // the wait began.
            cv.wait(lock, [&answerNow] { return answerNow; });
            // A failing answer keeps the window open, so its state can be checked afterwards.
            res.set_content("NO", "text/plain");
        });
        QVERIFY(held.start() > 0);
        const auto letGo = [&] {
            const std::lock_guard<std::mutex> lock(mutex);
            answerNow = true;
            cv.notify_all();
        };
        // Declared after held, so it is destroyed first and the handler is never left blocked.
        const auto release = qScopeGuard(letGo);  // on every path, before the server stops
        useHost(held.host());

        openForm();
        form->messageEdit->setPlainText(QStringLiteral("hello"));
        PaintCounter counter;
        form->installEventFilter(&counter);
        int paintsAtWait = -1;
        bool busyCursor = false;
        // Ticks every 10 ms, but only if the window runs events during its send; if it does not,
        // paintsAtWait stays -1.
        QTimer probe;
        probe.setInterval(10);
        connect(&probe, &QTimer::timeout, this, [&] {
            if (!arrived) return;  // the request is out: the window waits
            // First tick after the request is out: note the paint count and cursor, send input the
            // window should ignore, and ask for a repaint.
            if (paintsAtWait < 0) {
                paintsAtWait = counter.paints;
                const QCursor* c = QApplication::overrideCursor();
                busyCursor = c && c->shape() == Qt::BusyCursor;
                // Input meanwhile goes nowhere.
                QTest::keyClick(form->messageEdit, Qt::Key_Z);
                QTest::mouseClick(form->dislikePanel, Qt::LeftButton);
                form->update();
            } else if (counter.paints > paintsAtWait) {
                probe.stop();
                letGo();
            }
        });
        probe.start();
        QTest::mouseClick(form->sendButton, Qt::LeftButton);
        probe.stop();
        QVERIFY2(paintsAtWait >= 0, "no events ran while the window waited");
        QVERIFY(counter.paints > paintsAtWait);
        QVERIFY(busyCursor);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(io.messages.size(), 1);
        QCOMPARE(io.messages[0].text, kFailureText);
        // The Z typed and the dislike clicked during the wait left no trace.
        QCOMPARE(form->messageEdit->toPlainText(), QStringLiteral("hello"));
        QVERIFY(!form->dislikePanel->isSelected());
    }

    // ---- looks, keys and limits ----

    void ratingLooks() {
        // An unselected panel is raised, with the system Button colour as background; a selected
        // one is sunken, in Highlight and HighlightedText. A click on a picture selects its panel
        // and unselects the other.
        openForm();
        const QPalette system = QApplication::palette();
        for (feedback::RatingPanel* p : {form->likePanel, form->dislikePanel}) {
            QVERIFY(!p->isSelected());
            QCOMPARE(p->palette().color(QPalette::Window), system.color(QPalette::Button));
            QCOMPARE(p->palette().color(QPalette::WindowText), system.color(QPalette::WindowText));
            QCOMPARE(p->frameShadow(), QFrame::Raised);
        }
        QTest::mouseClick(form->likePicture, Qt::LeftButton);
        QCOMPARE(form->likePanel->palette().color(QPalette::Window), system.color(QPalette::Highlight));
        QCOMPARE(form->likePanel->palette().color(QPalette::WindowText),
                 system.color(QPalette::HighlightedText));
        QCOMPARE(form->likePanel->frameShadow(), QFrame::Sunken);
        QVERIFY(!form->dislikePanel->isSelected());
        QTest::mouseClick(form->dislikePicture, Qt::LeftButton);
        QVERIFY(form->dislikePanel->isSelected());
        QCOMPARE(form->dislikePanel->frameShadow(), QFrame::Sunken);
        QVERIFY(!form->likePanel->isSelected());
        QCOMPARE(form->likePanel->frameShadow(), QFrame::Raised);
        QTest::mouseClick(form->dislikePanel, Qt::LeftButton);
        // Clicking the selected panel again leaves it selected.
        QVERIFY(form->dislikePanel->isSelected());  // a rating can be switched, not removed
    }

    void ratingSurvivesAThemeChange() {
        // A light/dark switch while the window is open keeps the rating the
        // user chose and shows it in the new colours.
        openForm();
        form->messageEdit->setPlainText(QStringLiteral("x"));
        QTest::mouseClick(form->likePicture, Qt::LeftButton);
        const QPalette before = QApplication::palette();
        // Puts back the application palette even if a check fails, so later tests keep the system
        // colours.
        const auto restore = qScopeGuard([before] { QApplication::setPalette(before); });
        QPalette dark = before;
        dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::Window, QColor(0x2a, 0x2a, 0x2a));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        dark.setColor(QPalette::HighlightedText, Qt::black);
        // Only the colours the panels use are changed; the rating itself must not move.
        QApplication::setPalette(dark);
        QVERIFY(form->likePanel->isSelected());
        QVERIFY(!form->dislikePanel->isSelected());
        // The widgets learn of the new colours through posted events.
        QTRY_COMPARE(form->likePanel->palette().color(QPalette::Window), dark.color(QPalette::Highlight));
        QCOMPARE(form->likePanel->palette().color(QPalette::WindowText),
                 dark.color(QPalette::HighlightedText));
        QCOMPARE(form->dislikePanel->palette().color(QPalette::Window), dark.color(QPalette::Button));
        QCOMPARE(form->dislikePanel->palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));
        QVERIFY(form->likePanel->isSelected());
        QVERIFY(!form->dislikePanel->isSelected());
        QTest::mouseClick(form->sendButton, Qt::LeftButton);
        const QList<QStringList> posts = plainRx.takePosts();
        QCOMPARE(posts.size(), 1);
        // value(3) gives an empty string rather than failing if there are fewer lines; with "like"
        // the posted text keeps the chosen rating.
        QCOMPARE(posts[0].value(3), QStringLiteral("feedback=I like it!\rx"));
    }

    void texts_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "";
        QTest::newRow("German") << "German.lang.txt";
        QTest::newRow("French") << "French.lang.txt";
        QTest::newRow("Spanish") << "Spanish.lang.txt";
        QTest::newRow("Turkish") << "Turkish.lang.txt";
    }
    // The window keeps one fixed size in every language, so each label's text must fit inside its
    // width and each panel's caption inside the room right of its picture.
    void texts() {
        // Every text in its language, and nothing cut off.
        QFETCH(QString, language);
        if (!language.isEmpty()) LoadLanguageIn(QStringLiteral(LOADRIX_SOURCE_DIR "/Languages"), language, 0);
        openForm();
        QCOMPARE(form->windowTitle(),
                 names.productName + QLatin1Char(' ') + Translate(QStringLiteral("feedback")));
        QCOMPARE(form->emailLabel->text(), Translate(QStringLiteral("Include my e-mail:")));
        QCOMPARE(form->dislikePanel->text(), Translate(QStringLiteral("I dislike it!")));
        QCOMPARE(form->sendButton->text(), Translate(QStringLiteral("Send")));
        QCOMPARE(form->size(), QSize(525, 326));
        for (QLabel* l : {form->headingLabel, form->questionLabel, form->emailLabel})
            QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width(), qPrintable(l->text()));
        for (feedback::RatingPanel* p : {form->likePanel, form->dislikePanel})
            QVERIFY2(p->captionWidth() <= p->contentsRect().width() - p->image()->geometry().right() - 3,
                     qPrintable(p->text()));
        QVERIFY(form->emailEdit->width() >= 200);
        QVERIFY(form->messageEdit->height() >= 120);
    }

    void escapeCloses_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("memo") << "messageEdit";
        QTest::newRow("button") << "sendButton";
        QTest::newRow("address") << "emailEdit";
    }
    // Escape from any of the three controls closes and frees the window with no post and no box;
    // findChild relies on these object names.
    void escapeCloses() {
        QFETCH(QString, control);
        openForm();
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->emailEdit->setText(QStringLiteral("a@b.c"));
        QWidget* w = form->findChild<QWidget*>(control);
        QVERIFY(w);
        w->setFocus();
        int edits = 0;
        // textEdited fires only for user edits, not for setText, so any count here would mean the
        // Escape key edited the address.
        connect(form->emailEdit, &QLineEdit::textEdited, this, [&edits] { ++edits; });
        QTest::keyClick(w, Qt::Key_Escape);
        QCOMPARE(edits, 0);
        flushDeletes();
        QVERIFY(form.isNull());
        QVERIFY(plainRx.takePosts().isEmpty());
        QVERIFY(io.messages.isEmpty());
    }

    void returnInAddressSendsNothing() {
        // Only the button sends; Enter in the address is no shortcut for it.
        openForm();
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->messageEdit->setPlainText(QStringLiteral("x"));
        // The send button has had focus once before the address takes it, and Enter in the address
        // still sends nothing.
        form->sendButton->setFocus();
        form->emailEdit->setFocus();
        QTest::keyClick(form->emailEdit, Qt::Key_Return);
        // Both the main Return key and the keypad Enter are tried.
        QTest::keyClick(form->emailEdit, Qt::Key_Enter);
        QVERIFY(plainRx.takePosts().isEmpty());
        QVERIFY(io.messages.isEmpty());
        QVERIFY(form->isVisible());
    }

    // The menu item opens the window modally, so trigger returns only after it closes; the checks
    // therefore run from a zero-delay timer that fires inside that modal loop.
    void freshWindowEachTime() {
        // Through the main window's menu item and its modal path: the
        // second window knows nothing of the first.
        StartedForm main;
        QStringList seen;
        for (int round = 0; round < 2; ++round) {
            // The window the item opened, while it is open.
            QPointer<FeedbackWindow> opened;
            QTimer::singleShot(0, this, [&seen, &main, &opened] {
                opened = main.findChild<FeedbackWindow*>();
                QVERIFY(opened);
                // "|" means the memo and the address were both empty when the window opened.
                seen << opened->messageEdit->toPlainText() + QLatin1Char('|') + opened->emailEdit->text();
                QVERIFY(!opened->likePanel->isSelected());
                QTest::mouseClick(opened->likePanel, Qt::LeftButton);
                opened->messageEdit->setPlainText(QStringLiteral("typed"));
                opened->emailEdit->setText(QStringLiteral("x@y.z"));
                // Escape closes the window, which ends the modal loop so trigger returns.
                QTest::keyClick(opened->messageEdit, Qt::Key_Escape);
            });
            part<QAction>(main, "sendFeedbackAction")->trigger();
            flushDeletes();
            // Once deletes are flushed the window is gone, so the next round's search cannot find
            // it again.
            QVERIFY(opened.isNull());
        }
        QCOMPARE(seen, QStringList({QStringLiteral("|"), QStringLiteral("|")}));
    }

    // The address is held to 100 characters and the memo to 10000.
    void limits() {
        openForm();
        form->emailEdit->setText(QString(150, QLatin1Char('a')));
        QCOMPARE(form->emailEdit->text().size(), 100);
        form->messageEdit->setPlainText(QString(9990, QLatin1Char('m')));
        form->messageEdit->moveCursor(QTextCursor::End);
        // Into 9990 characters only 10 of the 30 fit; the rest are dropped.
        form->messageEdit->insertPlainText(QString(30, QLatin1Char('n')));
        QCOMPARE(form->messageEdit->toPlainText(),
                 QString(9990, QLatin1Char('m')) + QString(10, QLatin1Char('n')));
        // At the limit typed characters are refused.
        QTest::keyClicks(form->messageEdit, QStringLiteral("zz"));
        QCOMPARE(form->messageEdit->toPlainText().size(), 10000);
        // Text set from code is cut to the limit as well.
        form->messageEdit->setPlainText(QString(12000, QLatin1Char('p')));
        QCOMPARE(form->messageEdit->toPlainText().size(), 10000);
        // Text can still be replaced at the limit.
        form->messageEdit->selectAll();
        // Replacing a selection works at the limit, since the result is shorter.
        QTest::keyClicks(form->messageEdit, QStringLiteral("short"));
        QCOMPARE(form->messageEdit->toPlainText(), QStringLiteral("short"));
    }
};

// Creates the application and runs every private slot, with init and cleanup around each; the moc
// include that follows is needed because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestFeedback)
#include "tst_feedback.moc"
