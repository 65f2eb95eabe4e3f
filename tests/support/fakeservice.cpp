// A stand-in for the maker's web service: answers the update check
// (/php/check2.php) and feedback (/php/feedback.php) as the command line
// says, and prints every request it receives. Start it, then run the
// program with LOADRIX_SERVICE_HOST=127.0.0.1:<port>.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>

#include "testcert.h"
#include "testserver.h"

namespace {
// Server handlers may run on several threads at once; the lock keeps the lines of two requests
// from mixing.
std::mutex printMutex;
// Written only by the signal handlers and read by the timer in main, so the quit itself happens on
// the event loop's thread.
std::atomic<bool> stopRequested{false};

// Prints the scheme and path, then each line decodeFormLines makes of the body, indented by four
// spaces.
void printRequest(const char* scheme, const httplib::Request& req) {
    const std::lock_guard<std::mutex> lock(printMutex);
    QTextStream out(stdout);
    out << scheme << " POST " << QString::fromStdString(req.path) << "\n";
    for (const QString& line : decodeFormLines(req.body)) out << "    " << line << "\n";
    out.flush();
}

// Set once from the command line before the server starts and read by the handlers through a
// reference; declared in main before the server, so it outlives them.
struct Answers {
    QString version, url, result, important;
    bool error = false, silent = false;
    int lines = 6, status = 200;
    QString feedback;
    int feedbackStatus = 200;

    // With error set the answer is one ERROR line and every other field is ignored.
    std::string checkBody() const {
        if (error) return "ERROR: unknown application\r\n";
        const QStringList all = {
            QStringLiteral("<version>%1</version>").arg(version),
            QStringLiteral("<url>%1</url>").arg(url),
            QStringLiteral("<date>%1</date>").arg(QDate::currentDate().toString(Qt::ISODate)),
            QStringLiteral("<result>%1</result>").arg(result),
            QString(),
            QStringLiteral("<important>%1</important>").arg(important),
        };
        return all.mid(0, lines).join(QStringLiteral("\r\n")).toStdString() + "\r\n";
    }
};

void route(httplib::Server& server, const Answers& a, const char* scheme) {
    // Both handlers capture the answers by reference, so they read the values main set before the
    // server started.
    server.Post("/php/check2.php", [&a, scheme](const httplib::Request& req, httplib::Response& res) {
        printRequest(scheme, req);
        if (a.silent) {
            // Hold the connection without a byte until the client gives up.
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return sink.is_writable();
            });
            return;
        }
        res.status = a.status;
        res.set_content(a.checkBody(), "text/plain; charset=utf-8");
    });
    server.Post("/php/feedback.php", [&a, scheme](const httplib::Request& req, httplib::Response& res) {
        printRequest(scheme, req);
        // Feedback answers with the given text and status, whatever the request holds.
        res.status = a.feedbackStatus;
        res.set_content(a.feedback.toStdString(), "text/plain; charset=utf-8");
    });
}
}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(
        "Stand-in for the maker's web service. Run the program with\n"
        "LOADRIX_SERVICE_HOST=127.0.0.1:<port> (and LOADRIX_CA_BUNDLE=<printed file> with --tls).");
    p.addHelpOption();
    const QCommandLineOption port("port", "plain HTTP port (default 8080)", "n", "8080");
    const QCommandLineOption tlsOption("tls", "serve HTTPS (a fresh certificate) instead of plain HTTP");
    const QCommandLineOption version("version", "version in the answer (default 9.9)", "text", "9.9");
    const QCommandLineOption url("url", "download address in the answer", "text",
                                 "https://www.torvane.com/loadrix/download/");
    const QCommandLineOption result("result", "result value (default 1)", "text", "1");
    const QCommandLineOption important("important", "important notice text (default none)", "text");
    const QCommandLineOption error("error", "answer the check with an ERROR line");
    const QCommandLineOption lines("lines", "send only the first n lines of the check answer", "n", "6");
    const QCommandLineOption status("status", "HTTP status of the check answer (default 200)", "code", "200");
    const QCommandLineOption silent("silent", "accept the check but never answer it");
    const QCommandLineOption feedback("feedback-answer", "answer of the feedback script (default OK)", "text",
                                      "OK");
    const QCommandLineOption feedbackStatus("feedback-status", "HTTP status of the feedback answer", "code",
                                            "200");
    p.addOptions({port, tlsOption, version, url, result, important, error, lines, status, silent, feedback,
                  feedbackStatus});
    p.process(app);

    Answers a;
    a.version = p.value(version);
    a.url = p.value(url);
    a.result = p.value(result);
    a.important = p.value(important);
    a.error = p.isSet(error);
    a.silent = p.isSet(silent);
    a.lines = p.value(lines).toInt();
    a.status = p.value(status).toInt();
    a.feedback = p.value(feedback);
    a.feedbackStatus = p.value(feedbackStatus).toInt();

    // Holds the certificate and key files; it is removed with them when main returns.
    QTemporaryDir certDir;
    std::unique_ptr<TestServer> server;
    TestCertificate cert;
    if (p.isSet(tlsOption)) {
        cert = makeTestCertificate(certDir.path().toStdString(), "fakeservice");
        server = std::make_unique<TestServer>(cert.certFile, cert.keyFile);
    } else {
        server = std::make_unique<TestServer>();
    }
    const char* scheme = p.isSet(tlsOption) ? "https" : "http";
    route(server->http(), a, scheme);
    // Routes are set before start; a result of zero or less is taken as failure to listen, ending
    // with exit code 1.
    if (server->start(p.value(port).toInt()) <= 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n", qPrintable(p.value(port)));
        return 1;
    }
    // server->port() gives the port actually in use.
    std::printf("serving %s://127.0.0.1:%d\n", scheme, server->port());
    // The client needs this file to trust the freshly made certificate.
    if (p.isSet(tlsOption)) std::printf("LOADRIX_CA_BUNDLE=%s\n", cert.certFile.c_str());
    // Flushed at once so a script reading the output through a pipe sees the address before the
    // first request.
    std::fflush(stdout);
    // Ctrl+C or kill: leave through the event loop, so the certificate's
    // temporary folder is removed.
    std::signal(SIGINT, [](int) { stopRequested = true; });
    std::signal(SIGTERM, [](int) { stopRequested = true; });
    // Checks the flag every 100 ms; quit returns from exec, and the locals, the server and the
    // temporary folder among them, are destroyed in reverse order.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [] {
        if (stopRequested) QCoreApplication::quit();
    });
    poll.start(100);
    return app.exec();
}
