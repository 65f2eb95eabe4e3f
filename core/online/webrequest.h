#pragma once
#include <QString>
#include <QStringList>
#include <atomic>

#include "core/platform/rtlerror.h"

// Form posts to the maker's web service. Every request is an HTTP POST of a
// form whose fields are given as "name=value" lines in wire order; every
// answer is plain text.

// Raised when no answer could be obtained; carries the transport's message.
class WebRequestError : public plat::RtlError {
public:
    using plat::RtlError::RtlError;
};

// Limits of one call. The time-out bounds connecting (TLS handshake
// included) and every wait for data: a live but slow answer goes on as long
// as bytes keep coming, and is cut at the latest after three time-outs.
struct PostLimits {
    int timeoutMs = 10000;
    // When above zero, the whole call (connecting included) ends after this
    // many milliseconds, however the server trickles.
    int totalMs = 0;
    // Set from another thread to end the call at once (program exit).
    const std::atomic<bool>* cancel = nullptr;
};

// The largest answer body accepted (after unpacking); a larger one fails.
inline constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

// Posts fields to url and returns the answer's body as text.
// "https://" (any case) uses the HTTPS transport: "Connection: close", the
// form encoded with "+" for spaces and "; charset=utf-8" in its
// Content-Type; an error status is an answer; gzip is unpacked; the body is
// decoded by its declared charset, UTF-8 by default. Any other url uses the
// plain transport: its own encoding (letters, digits and "*-._" kept), an
// error status raises, and a body without a declared charset is read one
// character per byte. TLS peers are always verified (LOADRIX_CA_BUNDLE names
// an extra CA file). Raises WebRequestError; nothing is logged.
QString PostFields(const QString& url, const QStringList& fields, int timeoutMs);
QString PostFields(const QString& url, const QStringList& fields, const PostLimits& limits);

// The two form encodings, exposed for tests and for the stand-in service.
QByteArray EncodeFormHttps(const QStringList& fields);
QByteArray EncodeFormPlain(const QStringList& fields);

// Host[:port] of the maker's web service: LOADRIX_SERVICE_HOST from the
// environment, else the compiled default.
QString ServiceHost();
// Host + path, without a scheme; the caller puts "https://" or "http://" first.
QString CheckEndpoint();
QString FeedbackEndpoint();
inline constexpr char kCheckPath[] = "/php/check2.php";
inline constexpr char kFeedbackPath[] = "/php/feedback.php";

// The maker's web site root, opened when an answer's address is unusable.
QString MakerSiteAddress();
// True for an absolute http or https address with a host: the only pages
// opened from a server's answer.
bool IsWebAddress(const QString& address);
// True for an https address on the maker's own web site host, with no user
// name, password or port of its own: the only addresses taken from an answer
// that came over plain HTTP, which anyone on the path may have written.
bool IsMakerSiteAddress(const QString& address);
