#include "gui/online/updatecheckticker.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "core/online/updatecheck.h"
#include "gui/online/updatenotice.h"
#include "gui/platform/userio.h"

namespace {
// How long destroying the ticker waits for its worker at most.
constexpr int kStopWaitMs = 1000;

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

UpdateCheckTicker::~UpdateCheckTicker() {
    stop(kStopWaitMs);
}

void UpdateCheckTicker::tick() {
    if (!started_) {
        started_ = true;
        UpdateCheckSetup setup;
        setup.appTitle = names_.appTitle;
        setup.shortVersion = names_.shortVersion;
        setup.importantNotice = [window = window_](const QString& text, const QString& caption,
                                                   std::function<void()> done) {
            showImportantNotice(window, text, caption, std::move(done));
        };
        check_ = std::make_unique<UpdateCheck>(std::move(setup));
        check_->start();
    } else if (check_ && check_->done()) {
        const UpdateFindings& found = check_->findings();
        emit checkEnded(found.showUpdate != 0);
        if (found.updateAvailable && !notice_)
            notice_ =
                new UpdateNotice(names_.productName, found.latestVersion, found.latestVersionUrl, window_);
    }
}

void UpdateCheckTicker::stop(int waitMs) {
    if (!check_) return;
    check_->cancel();
    // An ended check stays, its findings readable; a worker still running
    // is never destroyed.
    if (!check_->wait(waitMs)) (void)check_.release();
}

UpdateNotice* UpdateCheckTicker::notice() const {
    return notice_;
}

void UpdateCheckTicker::storeNotificationsOn(bool on) {
    if (check_) check_->writeShowUpdate(on);
}
