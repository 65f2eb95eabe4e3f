/*
 * Drives the update check from the main window's checker timer. The first tick builds a TChecker
 * from the program's title and short version and starts it; later ticks poll CheckDone until the
 * check has ended, then stop the timer and set up the Update Notifications item. The checker lives
 * in a file-level pointer shared by the tick, StopUpdateCheck and ResetUpdateCheck, and
 * CheckStarted tells the first tick from the rest.
 */
#include "gui/online/checkertimer.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "core/online/checker.h"
#include "core/startup.h"
#include "gui/mainwindow/appform.h"
#include "gui/online/newver.h"
#include "gui/platform/userio.h"

bool CheckStarted = false;

namespace {
std::unique_ptr<TChecker> runningChecker;

// The box is raised by the user-interface thread on the worker's behalf,
// over the main window while it exists.
void showImportantNotice(const QPointer<QWidget>& window, const QString& text, const QString& caption,
                         std::function<void()> done) {
    // The lambda holds copies of the pointer, texts and callback, so they outlive the worker's
    // call; queued on qApp, it runs later in the user-interface thread.
    QMetaObject::invokeMethod(
        qApp,
        [window, text, caption, done] {
            plat::userIO().messageBox(window.data(), text, caption, plat::MsgIcon::Warning, plat::MbOk);
            done();
        },
        Qt::QueuedConnection);
}
}  // namespace

void CheckerTimerTick(TAppForm& form) {
    if (!CheckStarted) {
        CheckStarted = true;
        CheckerSetup setup;
        setup.appTitle = AppTitle;
        setup.shortVersion = ShortVersion;
        // A QPointer becomes null once the form is destroyed, so a late notice then gets a null
        // owner instead of a dangling one.
        setup.importantNotice = [window = QPointer<QWidget>(&form)](
                                    const QString& text, const QString& caption, std::function<void()> done) {
            showImportantNotice(window, text, caption, std::move(done));
        };
        runningChecker = std::make_unique<TChecker>(std::move(setup));
        runningChecker->start();
    } else if (CheckDone.load(std::memory_order_acquire)) {
        form.TimerChecker->stop();
        form.UpdateNotifications1->setEnabled(true);
        if (ShowUpdateSetting == 0) form.UpdateNotifications1->setChecked(false);
        if (UpdateAvailable && !NewVer) NewVer = new TNewVer(&form);
    }
}

void UpdateNotificationsClick(TAppForm& form) {
    const bool on = !form.UpdateNotifications1->isChecked();
    form.UpdateNotifications1->setChecked(on);
    WriteShowUpdate(on);
}

void StopUpdateCheck(int waitMs) {
    if (!runningChecker) return;
    runningChecker->cancel();
    if (runningChecker->wait(waitMs))
        runningChecker.reset();
    else
        (void)runningChecker.release();  // never destroy a running thread
}

void ResetUpdateCheck() {
    // Waits up to ten seconds for the worker before the state is cleared.
    StopUpdateCheck(10000);
    CheckStarted = false;
    ResetCheckHandOver();
    // NewVer is set back to null, so the next check's tick can make a new notice.
    delete NewVer.data();
    NewVer = nullptr;
    CloseCountdown = 11;
}
