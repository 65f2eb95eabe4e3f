#pragma once
// Web servers on 127.0.0.1 for the online tests and the stand-in service.
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <thread>

#include "listener.h"  // beside this file

// An HTTP (or, with a certificate, HTTPS) server at a free port of
// 127.0.0.1, run on its own thread from start() until destruction.
class TestServer {
public:
    TestServer() : server_(std::make_unique<httplib::Server>()) {}
    TestServer(const std::string& certFile, const std::string& keyFile)
        : server_(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())) {}
    ~TestServer() { stop(); }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    httplib::Server& http() { return *server_; }
    // Binds (port 0: any free one) and serves; returns the port.
    int start(int port = 0) {
        port_ = port ? (server_->bind_to_port("127.0.0.1", port) ? port : -1)
                     : server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return port_;
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::yield();
        return port_;
    }
    int port() const { return port_; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    void stop() {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

// An application/x-www-form-urlencoded body as "name=value" lines in wire
// order ("+" is a space, %XX a byte of UTF-8).
inline QStringList decodeFormLines(const std::string& body) {
    auto decode = [](const QByteArray& part) {
        QByteArray bytes = part;
        bytes.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
    };
    QStringList lines;
    if (body.empty()) return lines;
    for (const QByteArray& pair : QByteArray::fromStdString(body).split('&')) {
        const qsizetype eq = pair.indexOf('=');
        lines << decode(eq < 0 ? pair : pair.left(eq)) + QLatin1Char('=') +
                     (eq < 0 ? QString() : decode(pair.mid(eq + 1)));
    }
    return lines;
}
