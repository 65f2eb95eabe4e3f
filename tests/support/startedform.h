#pragma once
// Test support: the main window as the program starts it.
#include <memory>

#include "core/startup.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/platform/userio.h"

namespace support_detail {
// Holds the values so that they are made before the window and outlive it.
struct StartedValues {
    // Its failures go through the user-interaction object (a test's
    // recorder, when installed), as the program's do.
    std::unique_ptr<AppContext> startedValues = startShowingErrors();
};
}  // namespace support_detail

// The main window over values of its own, made by start-up as the program
// makes them; the values live as long as the window.
class StartedForm : private support_detail::StartedValues, public MainWindow {
public:
    explicit StartedForm(QWidget* parent = nullptr) : MainWindow(*startedValues, parent) {}
};
