#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "core/startup.h"

// The program's side of the update check, driven by the main window's
// checker timer: the check's worker, the important notice it may raise and
// the update notice at its end. It knows nothing of the main window but the
// widget its boxes belong to; the window listens to checkEnded.
class UpdateCheckTicker : public QObject {
    Q_OBJECT
public:
    // window: the parent of the important notice and the update notice.
    UpdateCheckTicker(ProgramNames names, QWidget* window);

    // One tick of the checker timer: starts the check on the first tick;
    // once the check is done, reports checkEnded and shows the update notice
    // when one is due.
    void tick();

signals:
    // The check is done: the timer has no more to do, and the Update
    // Notifications item shows notificationsOn.
    void checkEnded(bool notificationsOn);

private:
    const ProgramNames names_;
    QPointer<QWidget> window_;
};

// Whether this run's update check has been started.
extern bool CheckStarted;

// Ends a running check at once (program end): network waits and a pending
// important notice are abandoned; waits at most waitMs for the worker.
void StopUpdateCheck(int waitMs);

// Back to the state of a program start (tests run several windows).
void ResetUpdateCheck();
