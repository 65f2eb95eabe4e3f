#pragma once

class TAppForm;

// The main window's side of the update check: its checker timer, its Update
// Notifications item and the end of a check that is still running at exit.

// Whether this run's update check has been started.
extern bool CheckStarted;

// One tick of the checker timer: starts the check on the first tick; once
// the check is done, stops the timer, enables the item (unchecked when the
// notices are off) and shows the update notice when one is due.
void CheckerTimerTick(TAppForm& form);

// The Update Notifications item: flips its mark and stores the new state.
void UpdateNotificationsClick(TAppForm& form);

// Ends a running check at once (program end): network waits and a pending
// important notice are abandoned; waits at most waitMs for the worker.
void StopUpdateCheck(int waitMs);

// Back to the state of a program start (tests run several windows).
void ResetUpdateCheck();
