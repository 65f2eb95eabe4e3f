/*
 * Posts form fields to a URL with libcurl and returns the answer as text, throwing WebRequestError
 * for each failure it detects. PostFields encodes the fields by the transport's rules, sets up one
 * easy handle whose callbacks fill a Transfer, and drives it through a multi handle in short poll
 * slices. A shared cancel flag, a stall limit and a total limit are checked between those slices.
 * The callbacks collect the body up to kMaxAnswerBytes, plus the last response's status line and
 * content type, from which the body's charset is chosen. The remaining functions build the service
 * addresses and test web addresses.
 */
#include "core/online/webrequest.h"

#include <curl/curl.h>

#include <QElapsedTimer>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/config.h"

namespace {

void ensureCurl() {
    static std::once_flag once;
    // curl_global_init must run once before any handle is made, and call_once also covers first
    // calls made from several threads at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Percent-encodes the UTF-8 bytes of s, keeping ASCII letters, digits and the
// given characters, a space becoming "+".
QByteArray formEncode(const QString& s, const char* keep) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = s.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // With the HTTPS set, "a b&é" becomes "a+b%26%C3%A9". Letters and digits stay as they are,
        // and every other byte is written as two upper-case hex digits.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            (c != 0 && std::strchr(keep, c) != nullptr)) {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

QByteArray encodeForm(const QStringList& fields, const char* keep) {
    QByteArray body;
    for (const QString& line : fields) {
        // Only the first "=" splits the line, so "k=a=b" sends name k with value "a=b". A line
        // without "=" is sent as the whole line followed by "=" and no value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (!body.isEmpty()) body += '&';
        body += formEncode(name, keep) + '=' + formEncode(value, keep);
    }
    return body;
}

// State shared by the three callbacks and the drive loop of one PostFields call. It lives on that
// call's stack and must outlive the transfer, which holds because the Multi block ends before it.
struct Transfer {
    CURL* handle = nullptr;
    QByteArray body;
    QByteArray contentType;
    QByteArray statusLine;
    bool tooLarge = false;
    bool cancelled = false;
    bool stalled = false;
    const std::atomic<bool>* cancel = nullptr;
    int timeoutMs = 0;
    QElapsedTimer clock;
    qint64 lastActivity = -1;  // ms on clock; -1 until the connection stands
    // The byte counts last seen in onProgress; a change in either one counts as activity.
    curl_off_t seenDown = 0, seenUp = 0;

    bool cancelRequested() const { return cancel && cancel->load(std::memory_order_acquire); }

    // Notes progress and decides whether the call must end now.
    bool mustStop() {
        if (cancelRequested()) {
            cancelled = true;
            return true;
        }
        const qint64 now = clock.elapsed();
        // Until the pre-transfer time is non-zero the request cannot go yet, so no stall is
        // measured before then.
        if (lastActivity < 0) {
            // The connect time-out bounds the time until the request can go.
            curl_off_t pre = 0;
            if (curl_easy_getinfo(handle, CURLINFO_PRETRANSFER_TIME_T, &pre) == CURLE_OK && pre > 0)
                lastActivity = now;
            return false;
        }
        // With timeoutMs 3000, last activity at 1000 ms and now at 4100 ms, the call ends as
        // stalled.
        if (now - lastActivity > timeoutMs) {
            stalled = true;
            return true;
        }
        return false;
    }
};

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Returning fewer bytes than were given makes libcurl fail the transfer with a write error.
    // tooLarge tells that error apart from other failures.
    if (t->body.size() + qint64(n) > kMaxAnswerBytes) {
        t->tooLarge = true;
        return 0;  // ends the transfer with a write error
    }
    t->body.append(data, qsizetype(n));
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new response (after an interim one): forget the earlier headers.
        t->statusLine = line;
        t->contentType.clear();
    } else if (line.toLower().startsWith("content-type:")) {
        // 13 is the length of "content-type:". The name is matched in any case, and the value
        // keeps its own case.
        t->contentType = line.mid(13).trimmed();
    }
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    if (dlnow != t->seenDown || ulnow != t->seenUp) {
        t->seenDown = dlnow;
        t->seenUp = ulnow;
        // Activity is recorded only once the connection stands; before that, mustStop sets the
        // first mark.
        if (t->lastActivity >= 0) t->lastActivity = t->clock.elapsed();
    }
    // A non-zero return aborts the transfer, so a cancel or a stall is also seen inside libcurl's
    // own work.
    return t->mustStop() ? 1 : 0;
}

QByteArray declaredCharset(const QByteArray& contentType) {
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        // `text/plain; Charset="ISO-8859-1"` gives ISO-8859-1 without the quotes. A content type
        // with no charset part gives empty.
        if (p.toLower().startsWith("charset=")) {
            QByteArray v = p.mid(8).trimmed();
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

// The body as text by the declared charset; without one (or with one this
// build cannot decode) UTF-8 for the HTTPS transport, one character per
// byte for the plain one.
QString decodeBody(const QByteArray& body, const QByteArray& contentType, bool https) {
    const QByteArray charset = declaredCharset(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        // An unknown charset name leaves the decoder invalid, and the body falls through to the
        // transport's default.
        if (decoder.isValid()) return decoder.decode(body);
    }
    return https ? QString::fromUtf8(body) : QString::fromLatin1(body);
}

class Easy {
public:
    // curl_easy_init can return null; PostFields checks get() before using the handle.
    Easy() : h_(curl_easy_init()) {}
    ~Easy() {
        if (h_) curl_easy_cleanup(h_);
    }
    Easy(const Easy&) = delete;
    Easy& operator=(const Easy&) = delete;
    CURL* get() const { return h_; }

private:
    CURL* h_;
};

class Headers {
public:
    ~Headers() { curl_slist_free_all(list_); }
    void add(const char* line) { list_ = curl_slist_append(list_, line); }
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

class Multi {
public:
    explicit Multi(CURL* easy) : m_(curl_multi_init()), easy_(easy) {
        if (m_) curl_multi_add_handle(m_, easy_);
    }
    // The easy handle is removed before the multi handle is cleaned up. Multi lives in an inner
    // block, so this happens before Easy cleans up the handle.
    ~Multi() {
        if (m_) {
            curl_multi_remove_handle(m_, easy_);
            curl_multi_cleanup(m_);
        }
    }
    Multi(const Multi&) = delete;
    Multi& operator=(const Multi&) = delete;
    CURLM* get() const { return m_; }

private:
    CURLM* m_;
    CURL* easy_;
};

}  // namespace

QByteArray EncodeFormHttps(const QStringList& fields) {
    // Keeps the RFC 3986 unreserved marks. The plain set keeps "*" instead and percent-encodes
    // "~".
    return encodeForm(fields, "-._~");
}

QByteArray EncodeFormPlain(const QStringList& fields) {
    return encodeForm(fields, "*-._");
}

QString PostFields(const QString& url, const QStringList& fields, int timeoutMs) {
    PostLimits limits;
    limits.timeoutMs = timeoutMs;
    return PostFields(url, fields, limits);
}

QString PostFields(const QString& url, const QStringList& fields, const PostLimits& limits) {
    ensureCurl();
    const bool https = url.toLower().startsWith(QStringLiteral("https://"));
    // A zero or negative time-out becomes 1 ms rather than no limit.
    const int timeoutMs = std::max(1, limits.timeoutMs);

    Easy easy;
    if (!easy.get()) throw WebRequestError(QStringLiteral("Cannot create a web client"));
    CURL* h = easy.get();
    Transfer t;
    t.handle = h;
    t.cancel = limits.cancel;
    t.timeoutMs = timeoutMs;

    const QByteArray urlBytes = url.toUtf8();
    const QByteArray body = https ? EncodeFormHttps(fields) : EncodeFormPlain(fields);
    Headers headers;
    if (https) {
        headers.add("Connection: close");
        headers.add("Content-Type: application/x-www-form-urlencoded; charset=utf-8");
    } else {
        headers.add("Content-Type: application/x-www-form-urlencoded");
    }
    headers.add("Expect:");  // no 100-continue round trip
    char errorText[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A name lookup still running when the call ends (cancel, time-out) is
    // left to finish on its own thread instead of being waited for: a lookup
    // that hangs must not hold up the program's exit.
    curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    // A server that keeps trickling is cut after three time-outs in all, or
    // at the total the caller set.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limits.totalMs > 0 ? long(limits.totalMs) : long(timeoutMs) * 3);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxAnswerBytes));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // An environment variable may name a CA bundle file to use instead of libcurl's default.
    const QByteArray caBundle = qgetenv("LOADRIX_CA_BUNDLE");
    if (!caBundle.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, caBundle.constData());
    // gzip is requested only over HTTPS, and libcurl decompresses the body before it reaches
    // onWrite.
    if (https) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);

    // The one handle is driven in short slices, so a cancel request or a
    // stalled answer ends the wait within a few tens of milliseconds.
    t.clock.start();
    CURLcode result = CURLE_OK;
    {
        Multi multi(h);
        if (!multi.get()) throw WebRequestError(QStringLiteral("Cannot create a web client"));
        int running = 1;
        bool stopped = false;
        while (running) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
            if (!running) break;
            // Checked between slices as well as in onProgress, so a cancel or a stall is noticed
            // at most one 50 ms poll late.
            if (t.mustStop()) {
                stopped = true;
                break;
            }
            if (curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr) != CURLM_OK) break;
        }
        if (stopped) {
            result = CURLE_ABORTED_BY_CALLBACK;
        } else {
            int left = 0;
            // If perform or poll failed, or no DONE message for this handle arrives, the call
            // counts as a receive error.
            result = CURLE_RECV_ERROR;
            while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) result = msg->data.result;
        }
    }

    // The checks run in this order, so a cancel is reported as a cancel even when the transfer
    // also stalled or grew too large.
    if (t.cancelled) throw WebRequestError(QStringLiteral("Request cancelled"));
    if (t.stalled) throw WebRequestError(QStringLiteral("Read timed out: no data for %1 ms").arg(timeoutMs));
    if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        throw WebRequestError(QStringLiteral("Answer larger than %1 bytes").arg(kMaxAnswerBytes));
    if (result != CURLE_OK) {
        const QString detail = errorText[0] ? QString::fromUtf8(errorText).trimmed()
                                            : QString::fromUtf8(curl_easy_strerror(result));
        throw WebRequestError(detail);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Only plain HTTP turns a status of 400 or above into an error, carrying the last status line,
    // for example "HTTP/1.1 404 Not Found".
    if (!https && status >= 400) throw WebRequestError(QString::fromLatin1(t.statusLine));
    return decodeBody(t.body, t.contentType, https);
}

QString ServiceHost() {
    // A trimmed environment variable overrides the built-in host; a blank value counts as unset.
    const QString fromEnv = qEnvironmentVariable("LOADRIX_SERVICE_HOST").trimmed();
    return fromEnv.isEmpty() ? QStringLiteral(LOADRIX_SERVICE_HOST_DEFAULT) : fromEnv;
}

QString CheckEndpoint() {
    return ServiceHost() + QLatin1String(kCheckPath);
}

QString FeedbackEndpoint() {
    return ServiceHost() + QLatin1String(kFeedbackPath);
}

QString MakerSiteAddress() {
    return QStringLiteral("https://") + QStringLiteral(LOADRIX_WEB_SITE) + QLatin1Char('/');
}

bool IsWebAddress(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool IsMakerSiteAddress(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https")) return false;
    // An explicit port, even 443, or any user part rejects the address, so only a bare host can
    // pass. The host is compared in its encoded form, ignoring case.
    if (!url.userInfo().isEmpty() || url.port() != -1) return false;
    return url.host(QUrl::FullyEncoded).compare(QLatin1String(LOADRIX_WEB_SITE), Qt::CaseInsensitive) == 0;
}
