// How long the feedback window's send may keep the user-interface thread
// waiting when the web service does not answer properly.
//
//   bench_feedback   wall time of one send (HTTPS, then HTTP) against
//                    a) a server that accepts connections and never answers,
//                    b) a server that answers over plain HTTP one byte every
//                       500 ms without end (TLS fails at once there).
//                    Target: at most the two 3000 ms time-outs (6000 ms).

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/online/feedback.h"
#include "support/listener.h"

namespace {

double sendMs(int port) {
    const QStringList request = feedback::requestLines(
        QStringLiteral("TORVANE - Loadrix"), QStringLiteral("1.0"), QStringLiteral("bench"), QString());
    QElapsedTimer t;
    t.start();
    const QString answer =
        feedback::postFeedback(QStringLiteral("127.0.0.1:%1/php/feedback.php").arg(port), request);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (feedback::isOkAnswer(answer)) std::printf("unexpected success\n");
    return ms;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    qputenv("LOADRIX_CA_BUNDLE", QByteArray());

    {
        const SilentListener silent;
        std::printf("silent server:   %.0f ms\n", sendMs(silent.port()));
    }
    {
        // Accepted here, one connection at a time on a thread of its own.
        const SilentListener listener;
        const int fd = listener.fd();
        std::atomic<bool> stop{false};
        std::vector<std::thread> clients;
        std::thread acceptor([&] {
            for (;;) {
                const int c = ::accept(fd, nullptr, nullptr);
                if (c < 0 || stop) {
                    if (c >= 0) ::close(c);
                    return;
                }
                clients.emplace_back([c, &stop] {
                    char buf[4096];
                    (void)::recv(c, buf, sizeof buf, 0);
                    const char head[] =
                        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n";
                    bool ok = ::send(c, head, sizeof head - 1, MSG_NOSIGNAL) > 0;
                    while (ok && !stop) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(500));
                        ok = ::send(c, "O", 1, MSG_NOSIGNAL) > 0;
                    }
                    ::close(c);
                });
            }
        });
        std::printf("trickling server: %.0f ms\n", sendMs(listener.port()));
        stop = true;
        ::shutdown(fd, SHUT_RDWR);
        acceptor.join();
        for (std::thread& t : clients) t.join();
    }
    return 0;
}
