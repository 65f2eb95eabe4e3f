/*
 * Builds what the feedback window sends and checks it: the trimmed text, a rating label, the CR LF
 * body, an e-mail check and the request lines. It then posts them and tells an "OK" answer apart
 * from any other. The usual path is trimText and bodyText for the memo, ratingLabel and
 * feedbackText to put the rating in front, isValidEmail on the address, requestLines,
 * postFeedback, and isOkAnswer on what came back. The e-mail pattern is compiled on first use and
 * shared by every later check.
 */
#include "core/online/feedback.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "core/online/clientinfo.h"
#include "core/online/webrequest.h"

namespace feedback {

namespace {

// Besides the ASCII space, CR, LF and tab, which are all at or below 0x20, this also drops DEL and
// the C1 controls, which Unicode puts in Other_Control.
bool isTrimmed(QChar c) {
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
}

const char kEmailPattern[] = "^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$";

struct CodeDeleter {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};

// Compiled once; a compiled pattern may be shared between threads.
const pcre2_code* emailPattern() {
    // The lambda runs once, under the rules for function-local statics. When compilation fails the
    // pointer stays null, and isValidEmail then rejects every address.
    static const std::unique_ptr<pcre2_code, CodeDeleter> code([] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // "$" must not accept a final line break: the address ends where
        // the pattern does.
        return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kEmailPattern), PCRE2_ZERO_TERMINATED,
                             PCRE2_UTF | PCRE2_ANCHORED | PCRE2_ENDANCHORED | PCRE2_DOLLAR_ENDONLY, &error,
                             &offset, nullptr);
    }());
    return code.get();
}

}  // namespace

// For " \tHi\r\n" the result is "Hi". Text made only of trimmed characters gives empty text,
// because begin reaches end.
QString trimText(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin))) ++begin;
    while (end > begin && isTrimmed(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}

QString ratingLabel(const QString& english, const QString& shown) {
    if (shown == english) return english;
    return english + QStringLiteral(" (") + shown + QLatin1Char(')');
}

QString bodyText(const QString& memoText) {
    QStringList lines = AnswerLines(trimText(memoText));
    return lines.join(QStringLiteral("\r\n"));
}

QString feedbackText(const QString& rating, const QString& body) {
    // The CR goes only between the rating and the body, so without a rating the body is sent
    // unchanged.
    return rating.isEmpty() ? body : rating + QLatin1Char('\r') + body;
}

bool isValidEmail(const QString& address) {
    const pcre2_code* code = emailPattern();
    if (!code || address.isEmpty()) return false;
    const QByteArray subject = address.toUtf8();
    // A lone surrogate has no UTF-8 form; such an address is no address.
    if (QString::fromUtf8(subject) != address) return false;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
        pcre2_match_data_create_from_pattern(code, nullptr));
    if (!match) return false;
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.constData()),
                               PCRE2_SIZE(subject.size()), 0, 0, match.get(), nullptr);
    // Negative codes mean no match or a matching error, and either one rejects the address.
    if (rc <= 0) return false;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.get());
    // Only a non-empty match of the whole address counts.
    return ov[0] == 0 && ov[1] == PCRE2_SIZE(subject.size()) && ov[1] > ov[0];
}

QStringList requestLines(const QString& appTitle, const QString& version, const QString& text,
                         const QString& address) {
    QStringList lines{QStringLiteral("cmd=feedback"), QStringLiteral("appname=") + appTitle,
                      QStringLiteral("version=") + version, QStringLiteral("feedback=") + text};
    if (!address.isEmpty()) lines << QStringLiteral("email=") + address;
    return lines;
}

bool isOkAnswer(const QString& answer) {
    // Surrounding spaces and line breaks do not matter, but any further non-blank text makes the
    // answer fail.
    return trimText(AnswerLines(answer).join(QStringLiteral("\r\n"))) == QLatin1String("OK");
}

QString postFeedback(const QString& endpoint, const QStringList& request) {
    // Setting totalMs equal to timeoutMs caps each attempt at kTimeoutMs in all, not just between
    // bytes, so both attempts together end within twice that time.
    PostLimits limits;
    limits.timeoutMs = kTimeoutMs;
    limits.totalMs = kTimeoutMs;
    // The first scheme that returns wins. Only a WebRequestError moves on to plain HTTP; any other
    // exception leaves this function.
    for (const char* scheme : {"https://", "http://"}) {
        try {
            return PostFields(QLatin1String(scheme) + endpoint, request, limits);
        } catch (const WebRequestError&) {
            // Nothing is recorded; the next scheme, or no answer.
        }
    }
    return QString();
}

}  // namespace feedback
