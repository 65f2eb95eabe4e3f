#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <cstring>

#include "core/platform/files.h"
#include "core/startup.h"
#include "gui/icons.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/platform/userio.h"

namespace {
// Answered before any window or display connection exists, so both work in
// scripts and over ssh.
bool answerInformationalOption(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Loadrix %s\n", LOADRIX_VERSION);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "Usage: loadrix [--help] [--version] [Qt options]\n"
                "Plans how loads are distributed over containers (desktop program).\n"
                "\n"
                "  -h, --help  show this help and exit\n"
                "  --version   show the version and exit\n"
                "\n"
                "See loadrix(1) for files and environment variables.\n");
            return true;
        }
    }
    return false;
}
}  // namespace

int main(int argc, char* argv[]) {
    if (answerInformationalOption(argc, argv)) return 0;
    plat::createNamedMutex(QStringLiteral("TORVANE_Loadrix"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QApplication::setApplicationDisplayName(QString());
    // Lets the desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.torvane.Loadrix"));
    QApplication::setWindowIcon(namedImage(QStringLiteral("loadrix")));
    // Start-up's failures are shown as they happen; every step runs all the
    // same, so the window comes up complete.
    const std::unique_ptr<AppContext> context = startShowingErrors();
    MainWindow form(*context);
    // Centred on the screen at start.
    if (const QScreen* screen = form.screen()) {
        const QRect avail = screen->availableGeometry();
        form.move(avail.center() - form.rect().center());
    }
    form.show();
    return app.exec();
}
