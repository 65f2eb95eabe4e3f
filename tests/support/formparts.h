#pragma once
// Test support: a window's controls reached by their objectName.
#include <QLabel>
#include <QObject>
#include <array>

// The child of window named name, of type T; a test fails loudly (not
// with a crash somewhere later) when there is none.
template <typename T>
T* part(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found) qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

// The main window's three status panels, the calculation's first.
inline QLabel* statusPanel(const QObject& window, int i) {
    static const char* const names[] = {"calculationPanel", "loadTotalPanel", "containerTotalPanel"};
    return part<QLabel>(window, names[i]);
}
inline std::array<QLabel*, 3> statusPanels(const QObject& window) {
    return {statusPanel(window, 0), statusPanel(window, 1), statusPanel(window, 2)};
}
