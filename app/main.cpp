#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/platform/files.h"
#include "core/startup.h"
#include "gui/icons.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/mainwindow/windowplace.h"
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

// True when a Unix socket listens at path ("@..." names an abstract one).
bool socketAnswers(const std::string& path) {
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size());
    std::memcpy(address.sun_path, path.data(), path.size());
    if (path[0] == '@') address.sun_path[0] = '\0';
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;  // cannot tell: leave it to Qt
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return answers;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Whether an X display lets this program in, asked as Qt's X11 plugin asks
// it (through libxcb, which that plugin needs): a display that answers but
// refuses the user (no X authority) makes Qt abort as surely as none. True
// where libxcb cannot be loaded: then Qt decides.
bool xDisplayLetsIn(const std::string& display) {
    void* xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!xcb) return true;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    bool in = true;
    if (connect && hasError && disconnect) {
        void* connection = connect(display.c_str(), nullptr);
        in = connection && hasError(connection) == 0;
        if (connection) disconnect(connection);  // a failed connection is freed this way too
    }
    dlclose(xcb);
    return in;
}

// Whether Qt has a display to open the window on. Qt itself aborts (a core
// dump, "Reinstalling the application may fix this problem") when it finds
// none, so this is asked before the application object exists. A platform
// named on the command line or in QT_QPA_PLATFORM is the user's choice and
// taken as it is; a Wayland display must answer at its socket, an X display
// must let the program in.
bool displayUsable(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    if (!environment("QT_QPA_PLATFORM").empty()) return true;
    const std::string wayland = environment("WAYLAND_DISPLAY");
    if (!wayland.empty()) {
        const std::string path =
            wayland[0] == '/' ? wayland : environment("XDG_RUNTIME_DIR") + "/" + wayland;
        if (socketAnswers(path)) return true;
    }
    const std::string display = environment("DISPLAY");
    return !display.empty() && xDisplayLetsIn(display);
}

// What to do without a display: the same ways on as scripts/run names.
void printDisplayHint(const char* program) {
    std::string folder = program;
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    const std::string planner = folder + "loadrix-plan";
    const std::string self = folder + "loadrix";
    std::fprintf(stderr,
                 "Loadrix is a desktop program and found no display to show its window on (DISPLAY,\n"
                 "WAYLAND_DISPLAY and QT_QPA_PLATFORM name none that lets it in). Start it in a desktop\n"
                 "session, or on a virtual display: xvfb-run -a %s. To plan without a window,\n"
                 "use %s LOADS.csv CONTAINERS.csv (see %s --help).\n",
                 slash == std::string::npos ? "loadrix" : self.c_str(),
                 access(planner.c_str(), X_OK) == 0 ? planner.c_str() : "loadrix-plan",
                 access(planner.c_str(), X_OK) == 0 ? planner.c_str() : "loadrix-plan");
}
}  // namespace

int main(int argc, char* argv[]) {
    if (answerInformationalOption(argc, argv)) return 0;
    if (!displayUsable(argc, argv)) {
        printDisplayHint(argv[0]);
        return 1;
    }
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
    // Centred in the screen's available area at start, and inside it.
    windowplace::placeInAvailableArea(form);
    form.show();
    return app.exec();
}
