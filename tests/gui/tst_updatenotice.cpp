// The main window's checker timer, its Update Notifications item and the
// update notice window, against a stand-in web service on 127.0.0.1.
#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <mutex>

#include "core/i18n/catalogue.h"
#include "core/online/clientinfo.h"
#include "core/online/updatecheck.h"
#include "core/online/webrequest.h"
#include "core/startup.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/online/updatecheckticker.h"
#include "gui/online/updatenotice.h"
#include "gui/platform/userio.h"
#include "support/formparts.h"
#include "support/hanginglookup.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"
#include "testserver.h"

namespace {
const QString kShipped = QStringLiteral(LOADRIX_SOURCE_DIR "/Languages");

// Builds one mouse event at a point local to the widget and delivers it with sendEvent, which is
// synchronous, so the widget's handlers have already run when a caller checks the window's
// position. A release reports no buttons held, while a press or a move reports the given button as
// held.
void sendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, const QPoint& local) {
    const QPoint global = w->mapToGlobal(local);
    QMouseEvent e(type, QPointF(local), QPointF(global), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The update check's side of the main window.
UpdateCheckTicker* tickerOf(const QObject& form) {
    // findChild searches the form's children recursively and returns the first match. qFatal ends
    // the whole run rather than one case, since every caller uses the result straight away.
    auto* ticker = form.findChild<UpdateCheckTicker*>();
    if (!ticker) qFatal("the main window has no update check ticker");
    return ticker;
}
}  // namespace

// QtTest runs each private slot as a case, calling init before and cleanup after each one.
// initTestCase runs once before all of them: it starts the local HTTP server and sets
// LOADRIX_SERVICE_HOST to its host, so the forms made below send their checks there.
class TestUpdateNotice : public QObject {
    Q_OBJECT
    plat::InstalledRecorder io;
    TestServer server;
    // Guards answer and requests, which the server's handler uses on the server's own thread while
    // the slots read and write them on the GUI thread.
    std::mutex mutex;
    // The body that every POST to kCheckPath gets back; serve replaces it.
    std::string answer;
    // The number of POSTs received since init last set it to zero.
    int requests = 0;

    void serve(const QString& text) {
        const std::lock_guard<std::mutex> lock(mutex);
        answer = text.toStdString();
    }
    // Reads under the lock because the handler may be adding to the count at the same moment.
    int requestCount() {
        const std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }
    // Filled once in initTestCase: appTitle names the settings store, and productName goes into
    // the expected link texts.
    ProgramNames names;  // as start-up gives them
    // Each call returns a fresh QSettings under the same names, so a writer calls sync before a
    // form reads Settings/ShowUpdate.
    QSettings store() const { return QSettings(QStringLiteral("TORVANE"), Md5Hex(names.appTitle)); }

    // A notice as the checker timer makes it, for the version and address given.
    UpdateNotice* makeNotice(const QString& version, const QString& url,
                             QWidget* mainWindow = nullptr) const {
        // With a null mainWindow the caller owns the notice, which is why the tests hold it in a
        // unique_ptr.
        return new UpdateNotice(names.productName, version, url, mainWindow);
    }

private slots:
    void initTestCase() {
        // The handler ignores the request and answers every POST with the current answer, counting
        // it under the same lock that serve uses.
        server.http().Post(kCheckPath, [this](const httplib::Request&, httplib::Response& res) {
            const std::lock_guard<std::mutex> lock(mutex);
            ++requests;
            res.set_content(answer, "text/plain; charset=utf-8");
        });
        // start must return more than zero for the run to go on.
        QVERIFY(server.start() > 0);
        // Set before any form exists. closingTheWindowEndsAWaitingCheck changes it for one case
        // and then puts it back.
        qputenv("LOADRIX_SERVICE_HOST", server.host().toLatin1());
        names = startShowingErrors()->names();  // the version block and the title
    }

    void init() {
        // Each case starts with the recorder empty, the default language, empty settings and the
        // default answer, so no case sees another case's state.
        io.reset();
        ResetLanguage();
        // clear is followed by sync so the empty state is written before a form opens its own
        // QSettings.
        store().clear();
        store().sync();
        // Fields are sent as tagged lines separated by CRLF; the 9.9 here is the version that
        // newerVersionShowsTheNoticeOnce expects to see in the link text.
        serve(
            "<version>9.9</version>\r\n<url>https://www.torvane.com/dl/</url>\r\n\r\n<result>1</result>\r\n");
        // Zeroed under the lock because the server thread writes it too.
        const std::lock_guard<std::mutex> lock(mutex);
        requests = 0;
    }

    // Reset after each case as well, so the last case does not leave a loaded language behind.
    void cleanup() { ResetLanguage(); }

    // With ShowUpdate stored as "0", the item starts disabled but checked. Once start-up ends it
    // becomes enabled and unchecked, the timer stays off, no notice is made and the server
    // receives no request.
    void notificationsOffEnablesTheItemUnchecked() {
        store().setValue("Settings/ShowUpdate", "0");
        store().sync();
        StartedForm form;
        const UpdateCheckTicker* ticker = tickerOf(form);
        // These two checks must run before the ticker finishes, which is why they come before the
        // timed wait.
        QVERIFY(!part<QAction>(form, "updateNotificationsAction")->isEnabled());
        QVERIFY(part<QAction>(form, "updateNotificationsAction")->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(part<QAction>(form, "updateNotificationsAction")->isEnabled(), 10000);
        QVERIFY(!part<QAction>(form, "updateNotificationsAction")->isChecked());
        QVERIFY(!part<QTimer>(form, "updateCheckTimer")->isActive());
        QVERIFY(!ticker->notice());
        QCOMPARE(requestCount(), 0);
    }

    // With the default settings and the 9.9 answer, the notice appears, the item stays enabled and
    // checked, the timer stops, and exactly one request reaches the server.
    void newerVersionShowsTheNoticeOnce() {
        StartedForm form;
        const UpdateCheckTicker* ticker = tickerOf(form);
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(ticker->notice() && ticker->notice()->isVisible(), 10000);
        QVERIFY(part<QAction>(form, "updateNotificationsAction")->isEnabled());
        QVERIFY(part<QAction>(form, "updateNotificationsAction")->isChecked());
        QVERIFY(!part<QTimer>(form, "updateCheckTimer")->isActive());
        QCOMPARE(requestCount(), 1);
        UpdateNotice* first = ticker->notice();
        form.updateCheckTick();  // a late tick changes nothing
        // The same pointer after the tick shows that no second notice was made.
        QCOMPARE(ticker->notice(), first);
        // The link reads "Click to download ", then the product name, a space and the answered
        // version, here 9.9.
        QCOMPARE(ticker->notice()->downloadLink->text(), "Click to download " + names.productName + " 9.9");
    }

    // An important block after the usual fields gives a warning box captioned IMPORTANT that holds
    // the block's inner HTML. By the time the notice exists, exactly one message has been
    // recorded.
    void importantNoticeComesFirst() {
        serve(
            "<version>9.9</version>\r\n<url>u</url>\r\n\r\n<result>1</result>\r\n\r\n"
            "<important><a href='x'>Please update</a></important>\r\n");
        StartedForm form;
        QTRY_VERIFY_WITH_TIMEOUT(tickerOf(form)->notice(), 10000);
        QCOMPARE(io.messages.size(), 1);
        QCOMPARE(io.messages[0].text, QStringLiteral("<a href='x'>Please update</a>"));
        QCOMPARE(io.messages[0].caption, QStringLiteral("IMPORTANT"));
        QCOMPARE(io.messages[0].icon, plat::MsgIcon::Warning);
    }

    void longNoticeBoxFitsTheScreen_data() {
        QTest::addColumn<QString>("text");
        // Sentences are appended until the text reaches at least kMaxNoticeChars; NoticeExcerpt
        // then shapes it, as it does the single 100000-character word and the 1000 lines. The
        // short row is passed as it is.
        QString words;
        while (words.size() < kMaxNoticeChars) words += QStringLiteral("Please read this notice. ");
        QTest::newRow("words") << NoticeExcerpt(words);
        QTest::newRow("one long word") << NoticeExcerpt(QString(100000, QLatin1Char('x')));
        QTest::newRow("many lines") << NoticeExcerpt(QStringLiteral("line\n").repeated(1000));
        QTest::newRow("short") << QStringLiteral("Please update.");
    }
    // messageBox blocks until the box closes. A 5 ms timer, running in the box's event loop, finds
    // the active modal widget, records its frame and screen, the longest text the user can see and
    // whether the text area needs more width, then closes the box.
    void longNoticeBoxFitsTheScreen() {
        // The real box, closed by the test as soon as it is up.
        QFETCH(QString, text);
        plat::setUserIO(nullptr);
        // Puts the recorder back on every way out, including a failed check, because the later
        // cases read io.
        const auto restore = qScopeGuard([this] { plat::setUserIO(&io); });
        QRect box, screen;
        QString shown;
        bool wide = false;
        QTimer closer;
        closer.setInterval(5);
        connect(&closer, &QTimer::timeout, this, [&] {
            QWidget* w = QApplication::activeModalWidget();
            // Ticks that come before the box is up simply return and try again 5 ms later.
            if (!w || !w->isVisible()) return;
            box = w->frameGeometry();
            screen = w->screen()->availableGeometry();
            // The longest text among the visible labels and the plain-text area is taken as what
            // the box shows, and it is compared with text at the end.
            for (const QLabel* l : w->findChildren<QLabel*>())
                if (l->isVisibleTo(w) && l->text().size() > shown.size()) shown = l->text();
            if (const auto* area = w->findChild<QPlainTextEdit*>()) {
                if (area->toPlainText().size() > shown.size()) shown = area->toPlainText();
                // Every line of it is whole: wrapped, never wider than the area.
                wide = area->document()->idealWidth() > area->viewport()->width();
            }
            // Optional picture; at a device pixel ratio of 1.5 the "one long word" row saves
            // important-one-long-word-144.png, since 96 × 1.5 = 144.
            const QString dir = qEnvironmentVariable("LOADRIX_SCREENSHOT_DIR");
            if (!dir.isEmpty())
                w->grab().save(QStringLiteral("%1/important-%2-%3.png")
                                   .arg(dir, QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'))
                                   .arg(qRound(96 * w->devicePixelRatioF())));
            // Closing the box lets messageBox return to the test body.
            w->close();
        });
        closer.start();
        plat::userIO().messageBox(nullptr, text, QStringLiteral("IMPORTANT"), plat::MsgIcon::Warning,
                                  plat::MbOk);
        closer.stop();
        // An empty box means the timer never caught the box while it was up.
        QVERIFY(!box.isEmpty());
        // Only the size is checked: a rect of the box's size placed at the screen's top-left must
        // fit inside the available area. On failure the message prints the size as WIDTHxHEIGHT.
        QVERIFY2(screen.contains(QRect(screen.topLeft(), box.size())),
                 qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
        QCOMPARE(shown, text);
        QVERIFY(!wide);
    }

    // Once the item is enabled, each trigger flips it, starting from checked, to false, then true,
    // then false, and writes "0" or "1" under Settings/ShowUpdate. The check's findings keep
    // showUpdate at 1 whatever the item does.
    void itemWritesTheStateItShows() {
        StartedForm form;
        QTRY_VERIFY_WITH_TIMEOUT(part<QAction>(form, "updateNotificationsAction")->isEnabled(), 10000);
        for (const bool expected : {false, true, false}) {
            part<QAction>(form, "updateNotificationsAction")->trigger();
            QCOMPARE(part<QAction>(form, "updateNotificationsAction")->isChecked(), expected);
            QCOMPARE(store().value("Settings/ShowUpdate").toString(), expected ? QString("1") : QString("0"));
        }
        QCOMPARE(tickerOf(form)->check()->findings().showUpdate, 1);
    }

    // The first row points the check at the silent listener's host, and the second at
    // kHangingHost, whose name lookup HangingLookup holds.
    void closingTheWindowEndsAWaitingCheck_data() {
        QTest::addColumn<bool>("lookupHangs");
        QTest::newRow("server silent") << false;
        QTest::newRow("name lookup hangs") << true;
    }
    // Closing the form must end the check at once: right after close, the check reports done. In
    // the hanging case the lookup is still held, which shows the check did not wait for it.
    void closingTheWindowEndsAWaitingCheck() {
        QFETCH(bool, lookupHangs);
        SilentListener silent;
        HangingLookup& lookup = HangingLookup::instance();
        lookup.arm();
        // Released on every path, so no lookup outlives the test.
        const auto release = qScopeGuard([&lookup] { lookup.release(); });
        qputenv("LOADRIX_SERVICE_HOST", lookupHangs ? QByteArray(kHangingHost) : silent.host().toLatin1());
        {
            StartedForm form;
            const UpdateCheckTicker* ticker = tickerOf(form);
            form.show();
            // The test waits for started so that close meets a check already under way.
            QTRY_VERIFY_WITH_TIMEOUT(ticker->started(), 5000);
            if (lookupHangs) QTRY_VERIFY_WITH_TIMEOUT(lookup.hanging() > 0, 5000);
            form.close();
            QVERIFY(ticker->check() && ticker->check()->done());
            if (lookupHangs) QVERIFY(lookup.hanging() > 0);  // ended without waiting for it
        }
        // Points later cases back at the counting server.
        qputenv("LOADRIX_SERVICE_HOST", server.host().toLatin1());
    }

    // A notice with no parent is 320x68 and sits 5 px in from the top-right of the primary screen;
    // on a 1920-wide screen at x 0 that puts it at x 1595, y 5. It is a frameless, always-on-top
    // tool window that takes no focus.
    void placedInTheTopRightCorner() {
        std::unique_ptr<UpdateNotice> w(makeNotice("1.6", ""));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(w->pos(), QPoint(screen.x() + screen.width() - 325, screen.y() + 5));
        QCOMPARE(w->size(), QSize(320, 68));
        QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(w->windowFlags() & Qt::WindowType_Mask, Qt::Tool);  // no taskbar entry
        QVERIFY(w->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(!w->isVisible());  // shows itself on its first start tick
        QTRY_VERIFY(w->isVisible());
        // Waits until the size settles back at 320x68 after showing.
        QTRY_COMPARE(w->size(), QSize(320, 68));
    }

    // With the main window active, showing a notice owned by that window leaves the main window
    // active.
    void neverTakesTheFocus() {
        StartedForm form;
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        std::unique_ptr<UpdateNotice> w(makeNotice("1.6", "", &form));
        QTRY_VERIFY(w->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), &form);
    }

    // An empty version leaves the link ending with the space that would come before the version.
    void linkTextWithoutLanguage() {
        std::unique_ptr<UpdateNotice> w(makeNotice("", ""));
        QCOMPARE(w->heading->text(), QStringLiteral("UPDATE AVAILABLE"));
        QCOMPARE(w->downloadLink->text(), "Click to download " + names.productName + " ");
    }

    // The English row loads nothing and keeps the built-in texts; the other rows load the shipped
    // files.
    void textsFitInEveryLanguage_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("English") << "";
        for (const char* l : {"French", "German", "Spanish", "Turkish"})
            QTest::newRow(l) << QString::fromLatin1(l) + ".lang.txt";
    }
    // In every language, with version "10.12", the heading fits the label's width and its line
    // height fits the label's height plus 2 px. The link fits on one unwrapped line in both width
    // and height, and its font stays at 11 px or more.
    void textsFitInEveryLanguage() {
        QFETCH(QString, file);
        if (!file.isEmpty()) LoadLanguageIn(kShipped, file, 1033);
        std::unique_ptr<UpdateNotice> w(makeNotice("10.12", ""));
        const QFontMetrics m1(w->heading->font());
        QVERIFY2(m1.horizontalAdvance(w->heading->text()) <= w->heading->width(),
                 qPrintable(w->heading->text()));
        QVERIFY(m1.height() <= w->heading->height() + 2);
        // The link reads on one line, as in English, never wrapping
        // between its words.
        const QFontMetrics m2(w->downloadLink->font());
        QVERIFY2(!w->downloadLink->wordWrap(), qPrintable(w->downloadLink->text()));
        QVERIFY2(m2.horizontalAdvance(w->downloadLink->text()) <= w->downloadLink->width(),
                 qPrintable(w->downloadLink->text()));
        QVERIFY(m2.height() <= w->downloadLink->height());
        QVERIFY(w->downloadLink->font().pixelSize() >= 11);
    }

    // A version of kMaxAnswerVersionChars nines is measured as wrapped at word breaks inside the
    // link's width, in a 1000 px tall area; the size it needs must fit the label.
    void longVersionStaysWhole() {
        // The longest version an answer may carry wraps, whole, in the label.
        std::unique_ptr<UpdateNotice> w(makeNotice(QString(kMaxAnswerVersionChars, QLatin1Char('9')), ""));
        const QFontMetrics m(w->downloadLink->font());
        const QRect need = m.boundingRect(QRect(0, 0, w->downloadLink->width(), 1000),
                                          Qt::TextWordWrap | Qt::AlignCenter, w->downloadLink->text());
        QVERIFY(need.height() <= w->downloadLink->height());
        QVERIFY(need.width() <= w->downloadLink->width());
    }

    // The window and four of its parts drag with the left or middle button but not the right. The
    // link, the text panel beside it and the close button never drag.
    void dragging_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("moves");
        for (const char* c : {"updateNotice", "frame", "logo", "heading", "closePanel"}) {
            QTest::addRow("%s left", c) << c << int(Qt::LeftButton) << true;
            QTest::addRow("%s middle", c) << c << int(Qt::MiddleButton) << true;
            QTest::addRow("%s right", c) << c << int(Qt::RightButton) << false;
        }
        QTest::newRow("link") << "downloadLink" << int(Qt::LeftButton) << false;
        QTest::newRow("beside the link") << "textPanel" << int(Qt::LeftButton) << false;
        QTest::newRow("close button") << "closeButton" << int(Qt::MiddleButton) << false;
    }
    void dragging() {
        QFETCH(QString, control);
        QFETCH(int, button);
        QFETCH(bool, moves);
        std::unique_ptr<UpdateNotice> w(makeNotice("1.6", "https://www.torvane.com/dl/"));
        // The show timer is stopped and the notice shown directly, so that no timer tick changes
        // the window while the test moves it.
        w->showTimer->stop();
        w->show();
        // "updateNotice" is matched against the notice's own objectName, because findChild
        // searches only its children.
        QWidget* target = control == w->objectName() ? w.get() : w->findChild<QWidget*>(control);
        QVERIFY(target);
        const QPoint before = w->pos();
        const auto b = Qt::MouseButton(button);
        // A press at (2,2) followed by a move of (-30,40): a control that drags must move the
        // window by exactly (-30,40).
        const QPoint at(2, 2);
        sendMouse(target, QEvent::MouseButtonPress, b, at);
        sendMouse(target, QEvent::MouseMove, b, at + QPoint(-30, 40));
        sendMouse(target, QEvent::MouseButtonRelease, b, at + QPoint(-30, 40));
        QCOMPARE(w->pos(), moves ? before + QPoint(-30, 40) : before);
        // The release must clear the drag state, so a later move with no button held does nothing.
        QVERIFY(!w->dragging);
        // After the release further moves do nothing.
        sendMouse(target, QEvent::MouseMove, b, at + QPoint(10, 10));
        QCOMPARE(w->pos(), moves ? before + QPoint(-30, 40) : before);
    }

    // https and http addresses are opened as given, the http row with the opening failing. Empty,
    // file: and javascript: addresses open MakerSiteAddress instead.
    void linkOpensOnlyWebAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<bool>("shellSucceeds");
        QTest::newRow("https") << "https://www.torvane.com/dl/"
                               << "https://www.torvane.com/dl/" << true;
        QTest::newRow("shell fails") << "http://www.torvane.com/dl/"
                                     << "http://www.torvane.com/dl/" << false;
        QTest::newRow("empty") << "" << MakerSiteAddress() << true;
        QTest::newRow("file") << "file:///etc/passwd" << MakerSiteAddress() << true;
        QTest::newRow("command") << "javascript:alert(1)" << MakerSiteAddress() << true;
    }
    void linkOpensOnlyWebAddresses() {
        QFETCH(QString, url);
        QFETCH(QString, opened);
        QFETCH(bool, shellSucceeds);
        // Sets what the recorder reports for the open attempt.
        io.openUrlResult = shellSucceeds;
        std::unique_ptr<UpdateNotice> w(makeNotice("1.6", url));
        QTRY_VERIFY(w->isVisible());
        sendMouse(w->downloadLink, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 5));
        sendMouse(w->downloadLink, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5, 5));
        // Exactly one address is opened and the notice hides even when opening fails.
        QCOMPARE(io.openedUrls.size(), 1);
        QCOMPARE(io.openedUrls[0].toString(), opened);
        QVERIFY(!w->isVisible());
    }

    // The close button hides the notice without opening any address.
    void closeButtonHides() {
        std::unique_ptr<UpdateNotice> w(makeNotice("1.6", ""));
        QTRY_VERIFY(w->isVisible());
        w->closeButton->click();
        QVERIFY(!w->isVisible());
        QVERIFY(io.openedUrls.isEmpty());
    }

    // The close timer ticks every 1000 ms, so the eleventh tick comes about 11 s after it starts.
    // The test stops it and calls countDownToClose itself: ten calls leave the notice up, the
    // eleventh starts it shrinking, and then it hides with the countdown at 0.
    void closesItselfOnTheEleventhTick() {
        std::unique_ptr<UpdateNotice> w(makeNotice("1.6", ""));
        QCOMPARE(w->closeTimer->interval(), 1000);
        QTRY_VERIFY(w->isVisible());
        w->closeTimer->stop();
        for (int tick = 1; tick <= 10; ++tick) w->countDownToClose();
        QVERIFY(w->isVisible());
        w->countDownToClose();
        QVERIFY(w->isVisible());  // shrinking out of view first
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(w->closeCountdown(), 0);
    }

    void linkColourFollowsTheMouse() {
        std::unique_ptr<UpdateNotice> w(makeNotice("1.6", ""));
        QTRY_VERIFY(w->isVisible());
        QTRY_COMPARE(w->size(), QSize(320, 68));
        // setPos followed by a direct call to colourLinkUnderMouse needs no hover event.
        QCursor::setPos(w->downloadLink->mapToGlobal(w->downloadLink->rect().center()));
        w->colourLinkUnderMouse();
        QCOMPARE(w->downloadLink->palette().color(QPalette::WindowText),
                 QApplication::palette().color(QPalette::Highlight));
        // A point at x equal to the width lies outside rect, which spans 0 to width-1, so the link
        // takes the plain text colour again.
        QCursor::setPos(
            w->downloadLink->mapToGlobal(QPoint(w->downloadLink->width(), 0)));  // right edge is outside
        w->colourLinkUnderMouse();
        QCOMPARE(w->downloadLink->palette().color(QPalette::WindowText),
                 QApplication::palette().color(QPalette::WindowText));
    }

    // Renders the notice over the main window for a look when
    // LOADRIX_SCREENSHOT_DIR is set.
    void screenshot() {
        const QString dir = qEnvironmentVariable("LOADRIX_SCREENSHOT_DIR");
        // The case is skipped when no folder is set, so ordinary runs pass without writing
        // anything.
        if (dir.isEmpty()) QSKIP("LOADRIX_SCREENSHOT_DIR not set");
        for (const QString& lang : {QString(), QStringLiteral("French"), QStringLiteral("German"),
                                    QStringLiteral("Spanish"), QStringLiteral("Turkish")}) {
            // Each language is loaded onto the defaults, not onto the one loaded before it.
            ResetLanguage();
            if (!lang.isEmpty()) LoadLanguageIn(kShipped, lang + ".lang.txt", 1033);
            std::unique_ptr<UpdateNotice> w(makeNotice("9.9", ""));
            QTRY_VERIFY(w->isVisible());
            QTRY_COMPARE(w->size(), QSize(320, 68));
            // 96 times the device pixel ratio, so a ratio of 1.5 gives "144" in names such as
            // update-notice-French-144.png.
            const QString dpi = QString::number(qRound(96 * w->devicePixelRatioF()));
            w->grab().save(dir + "/update-notice-" + (lang.isEmpty() ? QStringLiteral("English") : lang) +
                           "-" + dpi + ".png");
        }
    }
};

// The moc output is included here because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestUpdateNotice)
#include "tst_updatenotice.moc"
