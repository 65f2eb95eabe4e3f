/*
 * Runs start-up over this program's own paths and shows each failure message in an error box.
 */
#include "support/startedform.h"

#include "gui/platform/userio.h"

std::unique_ptr<AppContext> startApp() {
    return runStartup(StartupPaths::ofThisProgram(),
                      [](const QString& message) { showErrorBox(nullptr, errorBoxText(message)); });
}
