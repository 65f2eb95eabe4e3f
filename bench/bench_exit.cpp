// Time from closing the main window to the end of the process while the
// update check waits on a server that accepts the connection and never
// answers, or (with "lookup") on a name lookup that never returns.
//
//   bench_exit [runs] [lookup]
//
// Each run starts this program again as a child with the web service
// pointed at a silent socket of this process; the child closes its window
// 2.5 s after start (the check started at about 1 s and is waiting) and
// prints the moment it did; this process notes when the child has ended.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/online/updatecheck.h"
#include "gui/mainwindow/mainwindow.h"
#include "gui/online/updatecheckticker.h"
#include "support/hanginglookup.h"
#include "support/listener.h"
#include "support/startedform.h"

extern char** environ;

namespace {
double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

int child(int argc, char* argv[]) {
    QApplication app(argc, argv);
    StartedForm form;
    form.show();
    QTimer::singleShot(2500, &form, [&form] {
        const UpdateCheckTicker* ticker = form.findChild<UpdateCheckTicker*>();
        const bool waiting = ticker && ticker->started() && ticker->check() && !ticker->check()->done();
        std::printf("%.3f %d\n", nowMs(), waiting ? 1 : 0);
        std::fflush(stdout);
        form.close();
    });
    return app.exec();
}
}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && std::strcmp(argv[1], "child") == 0) return child(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool lookup = argc > 2 && std::strcmp(argv[2], "lookup") == 0;

    // Connections to it stand, and no byte comes.
    const SilentListener silent;

    QTemporaryDir home;
    std::vector<std::string> env = {
        "QT_QPA_PLATFORM=offscreen",
        "HOME=" + home.path().toStdString(),
        "XDG_CONFIG_HOME=" + home.path().toStdString() + "/.config",
        "LOADRIX_SERVICE_HOST=" + (lookup ? std::string(kHangingHost) : silent.host().toStdString()),
    };
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) && std::strncmp(*e, "HOME=", 5) &&
            std::strncmp(*e, "XDG_CONFIG_HOME=", 16) && std::strncmp(*e, "LOADRIX_SERVICE_HOST=", 21))
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);

    double worst = 0, sum = 0;
    for (int run = 0; run < runs; ++run) {
        int out[2];
        if (pipe(out) != 0) return 1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char childArg[] = "child";
        char* args[] = {argv[0], childArg, nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, args, envp.data()) != 0) return 1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char line[128] = {};
        ssize_t got = 0, n = 0;
        while ((n = ::read(out[0], line + got, sizeof line - 1 - size_t(got))) > 0) {
            got += n;
            if (std::memchr(line, '\n', size_t(got))) break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        const double end = nowMs();
        ::close(out[0]);
        double closedAt = 0;
        int waiting = 0;
        if (std::sscanf(line, "%lf %d", &closedAt, &waiting) != 2) {
            std::fprintf(stderr, "run %d: the child reported nothing\n", run + 1);
            return 1;
        }
        const double ms = end - closedAt;
        worst = std::max(worst, ms);
        sum += ms;
        std::printf("run %d: close to exit %.1f ms (check waiting at close: %s, exit status %d)\n", run + 1,
                    ms, waiting ? "yes" : "no", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    std::printf("%s: ", lookup ? "name lookup hangs" : "server silent");
    std::printf("close to exit over %d runs: mean %.1f ms, worst %.1f ms (target < 1000 ms)\n", runs,
                sum / runs, worst);
    return 0;
}
