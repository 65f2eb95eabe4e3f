#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/startup.h"

class UpdateCheck;
class UpdateNotice;

// The program's side of the update check, driven by the main window's
// checker timer: the check's worker, the important notice it may raise and
// the update notice at its end. It knows nothing of the main window but the
// widget its boxes belong to; the window listens to checkEnded.
class UpdateCheckTicker : public QObject {
    Q_OBJECT
public:
    // window: the parent of the important notice and the update notice.
    UpdateCheckTicker(ProgramNames names, QWidget* window);
    // Stops the check as stop() does, so that no running worker is waited
    // for without end.
    ~UpdateCheckTicker() override;

    // One tick of the checker timer: starts the check on the first tick;
    // once the check is done, reports checkEnded and shows the update notice
    // when one is due.
    void tick();

    // Ends a running check at once (program end): network waits and a
    // pending important notice are abandoned; waits at most waitMs for the
    // worker, and leaves a worker that does not end by then to itself.
    void stop(int waitMs);

    // Stores the Update Notifications switch for the next start; only once
    // the check is done (the item is disabled until then).
    void storeNotificationsOn(bool on);

    // Whether this run's check has been started.
    bool started() const { return started_; }
    // This run's check: null before the first tick and once stop() has left
    // it running.
    const UpdateCheck* check() const { return check_.get(); }
    // This run's update notice, once shown; at most one is made.
    UpdateNotice* notice() const;

signals:
    // The check is done: the timer has no more to do, and the Update
    // Notifications item shows notificationsOn.
    void checkEnded(bool notificationsOn);

private:
    const ProgramNames names_;
    QPointer<QWidget> window_;
    bool started_ = false;  // CheckStarted
    std::unique_ptr<UpdateCheck> check_;
    QPointer<UpdateNotice> notice_;  // NewVer
};
