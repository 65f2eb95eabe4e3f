#include "gui/online/updatecheckticker.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "core/online/updatecheck.h"
#include "gui/online/updatenotice.h"
#include "gui/platform/userio.h"

bool CheckStarted = false;

namespace {
std::unique_ptr<TChecker> runningChecker;

// The box is raised by the user-interface thread on the worker's behalf,
// over the main window while it exists.
void showImportantNotice(const QPointer<QWidget>& window, const QString& text, const QString& caption,
                         std::function<void()> done) {
    QMetaObject::invokeMethod(
        qApp,
        [window, text, caption, done] {
            plat::userIO().messageBox(window.data(), text, caption, plat::MsgIcon::Warning, plat::MbOk);
            done();
        },
        Qt::QueuedConnection);
}
}  // namespace

UpdateCheckTicker::UpdateCheckTicker(ProgramNames names, QWidget* window)
    : QObject(window), names_(std::move(names)), window_(window) {}

void UpdateCheckTicker::tick() {
    if (!CheckStarted) {
        CheckStarted = true;
        CheckerSetup setup;
        setup.appTitle = names_.appTitle;
        setup.shortVersion = names_.shortVersion;
        setup.importantNotice = [window = window_](const QString& text, const QString& caption,
                                                   std::function<void()> done) {
            showImportantNotice(window, text, caption, std::move(done));
        };
        runningChecker = std::make_unique<TChecker>(std::move(setup));
        runningChecker->start();
    } else if (CheckDone.load(std::memory_order_acquire)) {
        emit checkEnded(ShowUpdateSetting != 0);
        if (UpdateAvailable && !NewVer) NewVer = new TNewVer(names_.productName, window_);
    }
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
    StopUpdateCheck(10000);
    CheckStarted = false;
    ResetCheckHandOver();
    delete NewVer.data();
    NewVer = nullptr;
    CloseCountdown = 11;
}
