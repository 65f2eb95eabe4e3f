// Form posts to the web service over real HTTP and HTTPS servers on
// 127.0.0.1, the answer reader, the client identity fields and the
// scrambling of stored texts.
#include <sys/stat.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <mutex>

#include "core/config.h"
#include "core/online/clientinfo.h"
#include "core/online/webrequest.h"
#include "testcert.h"
#include "testserver.h"

namespace {
// What the server saw of the last request.
struct Seen {
    // Guards every field: handlers fill them on the server's threads while the test reads them, as
    // formFieldsArriveInOrder does under this lock.
    std::mutex mutex;
    std::string body, contentType, connection, acceptEncoding;
    int requests = 0;
    // Copies the body and three headers of the request; a missing header reads as an empty string.
    void record(const httplib::Request& req) {
        const std::lock_guard<std::mutex> lock(mutex);
        body = req.body;
        contentType = req.get_header_value("Content-Type");
        connection = req.get_header_value("Connection");
        acceptEncoding = req.get_header_value("Accept-Encoding");
        ++requests;
    }
};

// A server socket that answers every connection with bytes that are not HTTP.
class GarbageServer {
public:
    // Serves from its own thread on the listener's socket. Each connection gets one read of up to
    // 4096 bytes, receives the fixed junk bytes and is closed.
    GarbageServer() {
        thread_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd(), nullptr, nullptr);
                // accept fails once the destructor shuts the socket down; a connection accepted
                // after stop_ is set is closed without an answer.
                if (c < 0 || stop_) {
                    if (c >= 0) ::close(c);
                    return;
                }
                char buf[4096];
                (void)::recv(c, buf, sizeof buf, 0);
                static const char junk[] = "\x16\xff\x00garbage\r\n\r\n\x01\x02";
                (void)::send(c, junk, sizeof junk, MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }
    // stop_ is set before the shutdown so the thread returns instead of serving, and join waits
    // for the thread before the listener is destroyed.
    ~GarbageServer() {
        stop_ = true;
        ::shutdown(fd(), SHUT_RDWR);
        thread_.join();
    }
    QString host() const { return listener_.host(); }

private:
    int fd() const { return listener_.fd(); }
    // Declared before thread_, so the listener exists before the constructor starts the thread.
    SilentListener listener_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
}  // namespace

class TestOnline : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // The trusted certificate is the one the client is told to trust; the untrusted one backs the
    // rogue server, which the client must reject.
    TestCertificate trusted, untrusted;
    Seen seen;
    // plain serves HTTP, tls serves HTTPS with the trusted certificate and rogue serves HTTPS with
    // the untrusted one; all three get the handlers from route.
    std::unique_ptr<TestServer> plain, tls, rogue;

    // Installs the same handlers on every server; /echo, /status and /hold record what they
    // receive in seen.
    void route(httplib::Server& s) {
        s.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            seen.record(req);
            // Two lines separated by CR LF, one of them non-ASCII, declared as UTF-8.
            res.set_content("<result>1</result>\r\nzweite Zeile ü", "text/plain; charset=utf-8");
        });
        s.Post("/status", [this](const httplib::Request& req, httplib::Response& res) {
            seen.record(req);
            // A 503 with a body, to compare how each scheme treats an error status.
            res.status = 503;
            res.set_content("busy, try later", "text/plain");
        });
        s.Post("/latin1", [](const httplib::Request&, httplib::Response& res) {
            // A single Latin-1 byte for é, under a Latin-1 charset.
            res.set_content(std::string("caf\xe9"), "text/plain; charset=ISO-8859-1");
        });
        s.Post("/nocharset", [](const httplib::Request&, httplib::Response& res) {
            // The UTF-8 bytes of "café" with no charset, so the client must choose the encoding
            // itself.
            res.set_content(std::string("caf\xc3\xa9"), "text/plain");
        });
        s.Post("/big", [](const httplib::Request& req, httplib::Response& res) {
            const auto n = std::stoll(req.get_param_value("n"));
            // n bytes of 'x', where n comes from the request's form field; used for compression
            // and size limits.
            res.set_content(std::string(size_t(n), 'x'), "text/plain");
        });
        s.Post("/trickle", [](const httplib::Request& req, httplib::Response& res) {
            // One byte every 100 ms, n bytes in all (a live but slow answer).
            const int n = std::stoi(req.get_param_value("n"));
            // Not a text type, so the server sends each byte as it comes
            // instead of gathering them for compression.
            res.set_chunked_content_provider("application/octet-stream",
                                             [n](size_t offset, httplib::DataSink& sink) {
                                                 // offset counts the bytes already sent, so the
                                                 // stream ends after exactly n.
                                                 if (offset >= size_t(n)) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                                 return sink.write("x", 1);
                                             });
        });
        s.Post("/hold", [this](const httplib::Request& req, httplib::Response& res) {
            seen.record(req);
            // Headers out, then silence until the client leaves.
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // The provider runs again every 50 ms, writes nothing, and stops once the client
                // has gone.
                return sink.is_writable();
            });
        });
    }

    QString url(const char* scheme, const TestServer& s, const char* path) const {
        return QStringLiteral("%1://%2%3").arg(QLatin1String(scheme), s.host(), QLatin1String(path));
    }

    // The message of the failure of a post, empty when it succeeded.
    static QString failure(const QString& u, const QStringList& fields, int timeoutMs) {
        // Any exception other than WebRequestError passes through and fails the test.
        try {
            PostFields(u, fields, timeoutMs);
        } catch (const WebRequestError& e) {
            // An empty message is replaced so that a failure can never look like the empty string
            // that means success.
            return e.message().isEmpty() ? QStringLiteral("(empty message)") : e.message();
        }
        return QString();
    }

private slots:
    // Two certificates are made in the temporary directory, and the CA bundle variable names the
    // trusted one before any server starts or any post is sent.
    void initTestCase() {
        QVERIFY(dir.isValid());
        trusted = makeTestCertificate(dir.path().toStdString(), "trusted");
        untrusted = makeTestCertificate(dir.path().toStdString(), "untrusted");
        qputenv("LOADRIX_CA_BUNDLE", QByteArray::fromStdString(trusted.certFile));
        plain = std::make_unique<TestServer>();
        tls = std::make_unique<TestServer>(trusted.certFile, trusted.keyFile);
        rogue = std::make_unique<TestServer>(untrusted.certFile, untrusted.keyFile);
        for (TestServer* s : {plain.get(), tls.get(), rogue.get()}) {
            route(s->http());
            // Setup stops unless every server's start returns a positive value.
            QVERIFY(s->start() > 0);
        }
    }

    // ---- answer reader ----

    void tagValue_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // The line must be exactly the open tag, the value and the close tag. The name matches in
        // any case against tags written in lower case, and surrounding spaces, another tag or an
        // empty value give an empty result. Spaces inside the value are kept.
        QTest::newRow("plain") << "<version>1.6</version>"
                               << "version"
                               << "1.6";
        QTest::newRow("name in capitals") << "<version>1.6</version>"
                                          << "VERSION"
                                          << "1.6";
        QTest::newRow("tags spelled with a capital") << "<Version>1.6</Version>"
                                                     << "version"
                                                     << "";
        QTest::newRow("space before") << " <version>1.6</version>"
                                      << "version"
                                      << "";
        QTest::newRow("space after") << "<version>1.6</version> "
                                     << "version"
                                     << "";
        QTest::newRow("nothing between") << "<url></url>"
                                         << "url"
                                         << "";
        QTest::newRow("other tag") << "<url>x</url>"
                                   << "version"
                                   << "";
        QTest::newRow("empty name") << "<>x</>"
                                    << ""
                                    << "";
        QTest::newRow("overlapping tags") << "<a></a>"
                                          << "a"
                                          << "";
        // Three characters cannot hold both "<a>" and "</a>", so nothing is found.
        QTest::newRow("too short to hold both tags") << "<a>"
                                                     << "a"
                                                     << "";
        QTest::newRow("value keeps its spaces") << "<important> Hi there </important>"
                                                << "important"
                                                << " Hi there ";
    }
    void tagValue() {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QCOMPARE(TagValue(line, name), value);
    }

    void answerLines_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("lines");
        // CR LF, LF and a lone CR each end a line. Inner empty lines are kept, a final line break
        // adds no empty line, and an empty body has no lines.
        QTest::newRow("CR LF") << "a\r\nb" << QStringList{"a", "b"};
        QTest::newRow("LF and CR") << "a\nb\rc" << QStringList{"a", "b", "c"};
        QTest::newRow("empty lines count") << "a\r\n\r\nb\r\n" << QStringList{"a", "", "b"};
        QTest::newRow("empty body") << "" << QStringList{};
    }
    void answerLines() {
        QFETCH(QString, body);
        QFETCH(QStringList, lines);
        QCOMPARE(AnswerLines(body), lines);
    }

    // ---- identity ----

    void md5Hex_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        // Digests are upper-case hex; the last row is checked against Qt's own MD5 of the same
        // text.
        QTest::newRow("empty") << ""
                               << "D41D8CD98F00B204E9800998ECF8427E";
        QTest::newRow("abc") << "abc"
                             << "900150983CD24FB0D6963F7D28E17F72";
        QTest::newRow("title")
            << "TORVANE - Loadrix"
            << QString::fromLatin1(
                   QCryptographicHash::hash("TORVANE - Loadrix", QCryptographicHash::Md5).toHex().toUpper());
    }
    void md5Hex() {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(Md5Hex(text), digest);
    }

    void osDescription_data() {
        QTest::addColumn<QByteArray>("osRelease");
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<bool>("is64");
        QTest::addColumn<QString>("text");
        // The pretty name comes from os-release, quoted or not, followed by the kernel's first two
        // numbers as the Version and its third as the Build: "6.1.0-18-amd64" gives 6.1 and Build
        // 0, "5.15.3" gives 5.15 and Build 3.
        QTest::newRow("debian")
            << QByteArray("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n")
            << "6.1.0-18-amd64" << true
            << "Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)";
        QTest::newRow("unquoted, 32-bit") << QByteArray("PRETTY_NAME=Alpine\n") << "5.15.3" << false
                                          << "Alpine (Version 5.15, Build 3, 32-bit Edition)";
        // Without os-release the name falls back to "Linux", and a kernel string with no numbers
        // reads as 0.0, Build 0.
        QTest::newRow("no os-release")
            << QByteArray() << "garbage" << true << "Linux (Version 0.0, Build 0, 64-bit Edition)";
    }
    void osDescription() {
        QFETCH(QByteArray, osRelease);
        QFETCH(QString, kernel);
        QFETCH(bool, is64);
        QFETCH(QString, text);
        QCOMPARE(OsDescriptionFrom(osRelease, kernel, is64), text);
        // The description read from this machine stays on one line.
        QVERIFY(!OsDescription().contains(QLatin1Char('\n')));
    }

    void clientLocaleName_data() {
        QTest::addColumn<QString>("posix");
        QTest::addColumn<QString>("name");
        QTest::newRow("en_US") << "en_US"
                               << "en-US";
        QTest::newRow("de_DE") << "de_DE"
                               << "de-DE";
        QTest::newRow("pt_BR") << "pt_BR"
                               << "pt-BR";
        // A POSIX locale maps to language-country with a dash; the C locale has no country and
        // maps to "xx".
        QTest::newRow("C") << "C"
                           << "xx";
    }
    void clientLocaleName() {
        QFETCH(QString, posix);
        QFETCH(QString, name);
        QCOMPARE(ClientLocaleNameFor(QLocale(posix)), name);
    }

    void machineGuidNeverCarriesTheMachineId() {
        const QByteArray id = "0123456789abcdef0123456789abcdef";
        // A 32-digit hex machine id gives the same lower-case, UUID-shaped text with or without
        // its trailing newline.
        const QString guid = MachineGuidFor(id + "\n");
        static const QRegularExpression shape(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        QVERIFY2(shape.match(guid).hasMatch(), qPrintable(guid));
        QCOMPARE(MachineGuidFor(id), guid);                                   // stable
        QVERIFY(MachineGuidFor("fedcba9876543210fedcba9876543210") != guid);  // per machine
        // The first eight digits of the id do not appear in the GUID, so the id is not passed
        // through as is.
        QVERIFY(!QString(guid).remove(QLatin1Char('-')).contains(QString::fromLatin1(id.left(8))));
        // Text that is not such an id, and the empty text, give an empty GUID.
        QCOMPARE(MachineGuidFor("not a machine id"), QString());
        QCOMPARE(MachineGuidFor(""), QString());
    }

    void machineGuidReadsOnlyRegularFiles() {
        QTemporaryDir d;
        const QString fifo = d.filePath("fifo");
        // A named pipe; opening it for reading would wait for a writer.
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        const QString broken = d.filePath("broken");
        const QString good = d.filePath("good");
        for (const auto& [path, text] : {std::pair{broken, QByteArray("xyz\n")},
                                         std::pair{good, QByteArray("0123456789abcdef0123456789abcdef\n")}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        // A FIFO would block a reader forever: it is passed over.
        QCOMPARE(ReadMachineGuidFrom({fifo, d.filePath("missing"), broken, good}),
                 MachineGuidFor("0123456789abcdef0123456789abcdef"));
        // Candidates are tried in order and the first valid one wins: the pipe, the missing file
        // and the malformed file are passed over. With no valid candidate the result is empty.
        QCOMPARE(ReadMachineGuidFrom({fifo, broken}), QString());
    }

    // ---- scrambling ----

    void scrambleRoundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seed");
        // The seeds include zero and the largest 16-bit value; the texts cover empty, address-like
        // and non-ASCII input.
        QTest::newRow("empty") << "" << 0x4C58;
        QTest::newRow("address") << "https://www.torvane.com/loadrix/download/?v=1.6&x=y" << 0x4C58;
        QTest::newRow("non-ASCII") << "İndir ünlü ç 下载 😀" << 0;
        QTest::newRow("seed 65535") << "abc" << 65535;
    }
    void scrambleRoundTrip() {
        QFETCH(QString, text);
        QFETCH(int, seed);
        // Two upper-case hex digits per UTF-8 byte, not per character, so non-ASCII text gives
        // more digits than it has characters.
        const QString hex = ScrambleText(text, std::uint16_t(seed));
        QCOMPARE(hex.size(), text.toUtf8().size() * 2);
        QCOMPARE(hex, hex.toUpper());
        QCOMPARE(UnscrambleText(hex, std::uint16_t(seed)), text);
        // Unscrambling accepts lower-case hex as well.
        QCOMPARE(UnscrambleText(hex.toLower(), std::uint16_t(seed)), text);
        if (!text.isEmpty()) {
            QVERIFY(hex != QString::fromLatin1(text.toUtf8().toHex().toUpper()));         // really scrambled
            // A lone trailing digit, only half a byte, is dropped.
            QCOMPARE(UnscrambleText(hex + QLatin1Char('F'), std::uint16_t(seed)), text);  // odd tail ignored
        }
    }

    void unscrambleRejectsNonHex_data() {
        QTest::addColumn<QString>("hex");
        QTest::newRow("letter") << "0G12";
        QTest::newRow("space") << "12 4";
        QTest::newRow("sign") << "-1";
    }
    void unscrambleRejectsNonHex() {
        QFETCH(QString, hex);
        // Any character that is not a hex digit, including a space or a sign, yields an empty
        // result rather than part of the text.
        QCOMPARE(UnscrambleText(hex, 7), QString());
    }

    void scrambleAdvancesOnTheOutputByte() {
        // Flipping one input byte changes every later output byte.
        const QString a = ScrambleText("aaaa", 1), b = ScrambleText("baaa", 1);
        // The first output byte differs because its input differs. The rest differs although the
        // inputs there are equal, so each step depends on the bytes before it.
        QVERIFY(a.mid(0, 2) != b.mid(0, 2));
        QVERIFY(a.mid(2) != b.mid(2));
    }

    // ---- form posts ----

    void formFieldsArriveInOrder_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QStringList>("fields");
        // Values with '+', '&', '=', a space, non-ASCII letters, unreserved symbols and an empty
        // value, plus one field with no '=' at all.
        const QStringList tricky = {"cmd=check",  "appname=TORVANE - Loadrix",
                                    "plus=1+1=2", "amp=a&b",
                                    "eq==lead",   "uml=Grüße İ ç 下载",
                                    "keep=*-._~", "empty=",
                                    "noequals",   "sp ace=x y"};
        QTest::newRow("https") << "https" << tricky;
        QTest::newRow("http") << "http" << tricky;
        QTest::newRow("HTTPS in capitals") << "HTTPS" << QStringList{"a=b c"};
    }
    void formFieldsArriveInOrder() {
        QFETCH(QString, scheme);
        QFETCH(QStringList, fields);
        // The scheme is compared without regard to case, so "HTTPS" still goes to the TLS server.
        const bool https = scheme.toLower() == QLatin1String("https");
        const TestServer& s = https ? *tls : *plain;
        const QString answer = PostFields(url(scheme.toLatin1().constData(), s, "/echo"), fields, 2000);
        QCOMPARE(answer, QStringLiteral("<result>1</result>\r\nzweite Zeile ü"));
        // Hold the lock while reading what the server thread recorded.
        const std::lock_guard<std::mutex> lock(seen.mutex);
        QStringList expected = fields;
        // A field without '=' arrives with an empty value, as "noequals=".
        expected.replaceInStrings(QRegularExpression(QStringLiteral("^noequals$")),
                                  QStringLiteral("noequals="));
        QCOMPARE(decodeFormLines(seen.body), expected);
        const QByteArray raw = QByteArray::fromStdString(seen.body);
        // HTTPS posts declare UTF-8 and ask the server to close the connection; HTTP posts send
        // the bare type and no Accept-Encoding header.
        if (https) {
            QCOMPARE(seen.contentType, std::string("application/x-www-form-urlencoded; charset=utf-8"));
            QCOMPARE(seen.connection, std::string("close"));
        } else {
            QCOMPARE(seen.contentType, std::string("application/x-www-form-urlencoded"));
            QVERIFY(seen.acceptEncoding.empty());
        }
        if (fields.size() > 1) {
            // Spaces become '+', while '+', '=' and '&' inside a value are percent-encoded so the
            // server can still split fields and pairs. Non-ASCII letters go as percent-encoded
            // UTF-8.
            QVERIFY(raw.contains("appname=TORVANE+-+Loadrix&"));
            QVERIFY(raw.contains("plus=1%2B1%3D2&amp=a%26b&eq=%3Dlead&"));
            QVERIFY(raw.contains("uml=Gr%C3%BC%C3%9Fe+%C4%B0+%C3%A7+"));
            // The two encodings differ only in the characters they keep.
            QVERIFY(raw.contains(https ? "keep=%2A-._~&" : "keep=*-._%7E&"));
            // Fields are joined with '&', and no separator follows the last one.
            QVERIFY(!raw.endsWith('&'));
        }
    }

    void errorStatusIsAnAnswerOnlyOverHttps() {
        // Over HTTPS the body of a 503 comes back as the answer, while over HTTP the status raises
        // an error that carries the status line.
        QCOMPARE(PostFields(url("https", *tls, "/status"), {"a=1"}, 2000), QStringLiteral("busy, try later"));
        QCOMPARE(failure(url("http", *plain, "/status"), {"a=1"}, 2000),
                 QStringLiteral("HTTP/1.1 503 Service Unavailable"));
    }

    void bodyDecodedByDeclaredCharset_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("https latin-1") << "https"
                                       << "/latin1"
                                       << "café";
        QTest::newRow("http latin-1") << "http"
                                      << "/latin1"
                                      << "café";
        // A declared charset decides for both schemes. Without one, HTTPS reads the bytes as
        // UTF-8, while HTTP maps each byte to one character, so the two UTF-8 bytes of é become
        // two characters.
        QTest::newRow("https no charset: UTF-8") << "https"
                                                 << "/nocharset"
                                                 << "café";
        QTest::newRow("http no charset: a character per byte")
            << "http"
            << "/nocharset" << QString::fromLatin1("caf\xc3\xa9");
    }
    void bodyDecodedByDeclaredCharset() {
        QFETCH(QString, scheme);
        QFETCH(QString, path);
        QFETCH(QString, text);
        const TestServer& s = scheme == QLatin1String("https") ? *tls : *plain;
        QCOMPARE(PostFields(url(scheme.toLatin1().constData(), s, path.toLatin1().constData()), {}, 2000),
                 text);
    }

    void gzipAnswerIsUnpacked() {
        std::string encoding;
        // The logger records whether the server compressed the /big answer.
        tls->http().set_logger([&encoding](const httplib::Request& req, const httplib::Response& res) {
            if (req.path == "/big") encoding = res.get_header_value("Content-Encoding");
        });
        const QString answer = PostFields(url("https", *tls, "/big"), {"n=5000"}, 2000);
        // Replaced right away, because the first logger holds a reference to a local that ends
        // with this function.
        tls->http().set_logger([](const httplib::Request&, const httplib::Response&) {});
        // The answer travelled gzip-compressed, and PostFields returns it unpacked.
        QCOMPARE(encoding, std::string("gzip"));
        QCOMPARE(answer, QString(5000, QLatin1Char('x')));
    }

    void answerSizeIsBounded_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        for (const char* scheme : {"http", "https"}) {
            // Exactly kMaxAnswerBytes passes, and one byte more already fails, on either scheme.
            QTest::addRow("%s 1 MiB", scheme) << scheme << kMaxAnswerBytes << true;
            QTest::addRow("%s 1 MiB + 1", scheme) << scheme << kMaxAnswerBytes + 1 << false;
            QTest::addRow("%s 2 MiB", scheme) << scheme << 2 * kMaxAnswerBytes << false;
        }
    }
    void answerSizeIsBounded() {
        QFETCH(QString, scheme);
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        const TestServer& s = scheme == QLatin1String("https") ? *tls : *plain;
        const QString u = url(scheme.toLatin1().constData(), s, "/big");
        const QStringList fields = {QStringLiteral("n=%1").arg(size)};
        if (accepted) {
            QCOMPARE(PostFields(u, fields, 3000).size(), size);
        } else {
            // A refused answer raises a message that mentions "larger".
            QVERIFY(failure(u, fields, 3000).contains(QLatin1String("larger")));
        }
    }

    // Each failure raises with the transport's message; none hangs.
    void failuresRaise_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("message");
        for (const char* scheme : {"http", "https"}) {
            // message is a case-insensitive pattern of alternatives, since the wording comes from
            // the transport; "." accepts any non-empty failure text.
            QTest::addRow("%s closed port", scheme) << "closed" << scheme << "refused|Couldn't connect";
            QTest::addRow("%s silent server", scheme) << "silent" << scheme << "no data|timed out|Timeout";
            QTest::addRow("%s endless trickle", scheme) << "trickle" << scheme << "Operation timed out";
            QTest::addRow("%s garbage", scheme) << "garbage" << scheme << ".";
        }
        QTest::newRow("https certificate not trusted") << "rogue"
                                                       << "https"
                                                       << "certificate|SSL";
    }
    void failuresRaise() {
        QFETCH(QString, which);
        QFETCH(QString, scheme);
        QFETCH(QString, message);
        const char* sch = scheme == QLatin1String("https") ? "https" : "http";
        // Both helper servers are built for every row and torn down at its end, whichever one the
        // row uses.
        SilentListener silent;
        GarbageServer garbage;
        QString u;
        QStringList fields;
        // closed is a port with no listener, silent a listener that never answers, garbage one
        // that sends junk bytes, and rogue the server with the untrusted certificate; any other
        // row uses the endless trickle.
        if (which == QLatin1String("closed"))
            u = QStringLiteral("%1://127.0.0.1:%2/x").arg(QLatin1String(sch)).arg(closedPort());
        else if (which == QLatin1String("silent"))
            u = QStringLiteral("%1://%2/x").arg(QLatin1String(sch), silent.host());
        else if (which == QLatin1String("garbage"))
            u = QStringLiteral("%1://%2/x").arg(QLatin1String(sch), garbage.host());
        else if (which == QLatin1String("rogue"))
            u = url(sch, *rogue, "/echo");
        else {
            // 100 ms per byte keeps the no-progress limit from firing; only
            // the cap of three time-outs ends it.
            u = url(sch, scheme == QLatin1String("https") ? *tls : *plain, "/trickle");
            // 1000 bytes at 100 ms each would take 100 s; with a 600 ms time-out the cap of three
            // ends the call after roughly 1.8 s.
            fields = {"n=1000"};
        }
        // 400 ms keeps the hanging cases short; the trickle gets 600 ms, more than its 100 ms gap
        // between bytes.
        const QString m = failure(u, fields, which == QLatin1String("trickle") ? 600 : 400);
        QVERIFY2(m.contains(QRegularExpression(message, QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(m));
    }

    void untrustedCertificateStillServesPlainHttp() {
        // What the callers fall back to when HTTPS fails.
        QVERIFY(!failure(url("https", *rogue, "/echo"), {"a=1"}, 2000).isEmpty());
        // HTTPS to the rogue server fails while plain HTTP to the test server still answers.
        QVERIFY(PostFields(url("http", *plain, "/echo"), {"a=1"}, 2000).startsWith("<result>1</result>"));
    }

    void slowButLiveAnswerIsNotCut_data() {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("http") << "http";
        QTest::newRow("https") << "https";
    }
    void slowButLiveAnswerIsNotCut() {
        // Six bytes at 100 ms each take longer than the time-out of 400 ms,
        // but no wait for data does.
        QFETCH(QString, scheme);
        const TestServer& s = scheme == QLatin1String("https") ? *tls : *plain;
        QString answer;
        // A raised error becomes a test failure carrying its message, instead of an uncaught
        // exception.
        try {
            answer = PostFields(url(scheme.toLatin1().constData(), s, "/trickle"), {"n=6"}, 400);
        } catch (const WebRequestError& e) {
            QFAIL(qPrintable(e.message()));
        }
        QCOMPARE(answer, QStringLiteral("xxxxxx"));
    }

    void cancelEndsTheWait() {
        // The flag is raised while the server holds the answer back; the
        // time-out is long, so only the flag can end the call.
        std::atomic<bool> cancel{false};
        // Registered on the plain server during the test. The handler raises the flag as soon as
        // the request arrives, then holds the answer open until the client leaves.
        plain->http().Post("/hold-cancel", [&cancel](const httplib::Request&, httplib::Response& res) {
            cancel.store(true);
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return sink.is_writable();
            });
        });
        PostLimits limits;
        // A minute-long time-out, so a quick return can only come from the cancel flag.
        limits.timeoutMs = 60000;
        limits.cancel = &cancel;
        QString message;
        try {
            PostFields(url("http", *plain, "/hold-cancel"), {"a=1"}, limits);
        } catch (const WebRequestError& e) {
            message = e.message();
        }
        // Cancelling raises a WebRequestError with exactly this message.
        QCOMPARE(message, QStringLiteral("Request cancelled"));
    }

    void serviceHostIsASetting() {
        // The variable overrides the service host, and each endpoint is that host followed by its
        // fixed path.
        qputenv("LOADRIX_SERVICE_HOST", "127.0.0.1:4711");
        QCOMPARE(CheckEndpoint(), QStringLiteral("127.0.0.1:4711/php/check2.php"));
        QCOMPARE(FeedbackEndpoint(), QStringLiteral("127.0.0.1:4711/php/feedback.php"));
        // Unset again so that later tests see the built-in default host.
        qunsetenv("LOADRIX_SERVICE_HOST");
        QCOMPARE(ServiceHost(), QStringLiteral(LOADRIX_SERVICE_HOST_DEFAULT));
    }

    void onlyWebAddressesAreOpened_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("web");
        // Only http and https, in any case and with a host, count as web addresses; file,
        // javascript, a bare host name, empty text and an empty host do not.
        QTest::newRow("https") << "https://www.torvane.com/x" << true;
        QTest::newRow("http") << "HTTP://example.org/" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no scheme") << "www.torvane.com" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no host") << "http:///x" << false;
    }
    void onlyWebAddressesAreOpened() {
        QFETCH(QString, address);
        QFETCH(bool, web);
        QCOMPARE(IsWebAddress(address), web);
    }
};

QTEST_GUILESS_MAIN(TestOnline)
#include "tst_online.moc"
