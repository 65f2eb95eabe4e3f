#pragma once
// What the feedback window sends and how it reads the answer: the request
// lines, the e-mail check and the "OK" rule. No window here.
#include <QString>
#include <QStringList>

namespace feedback {

// Each attempt (HTTPS, then plain HTTP) ends within this time.
inline constexpr int kTimeoutMs = 3000;
inline constexpr int kMaxTextChars = 10000;
inline constexpr int kMaxAddressChars = 100;

inline constexpr char kLikeText[] = "I like it!";
inline constexpr char kDislikeText[] = "I dislike it!";

// The text without leading and trailing spaces, control characters and
// line breaks.
QString trimText(const QString& text);

// The rating line: the English text, followed by " (" shown ")" when the
// panel shows a translation.
QString ratingLabel(const QString& english, const QString& shown);

// The memo's text as sent: trimmed, its line breaks as CR LF.
QString bodyText(const QString& memoText);

// The feedback text: the rating label and a CR when a rating is chosen
// (empty otherwise), then the body.
QString feedbackText(const QString& rating, const QString& body);

// True when the whole address matches
// ^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$
// (PCRE2, UTF-8, case-sensitive, nothing before or after it).
bool isValidEmail(const QString& address);

// The request lines in wire order; "email=" only for a non-empty address.
QStringList requestLines(const QString& appTitle, const QString& version, const QString& text,
                         const QString& address);

// True when the answer, its lines joined with CR LF and trimmed, is "OK".
bool isOkAnswer(const QString& answer);

// Posts the request to https:// and, when that gets no answer, to http://
// of endpoint; each attempt ends within kTimeoutMs. Returns the answer, or
// empty text when neither attempt got one.
QString postFeedback(const QString& endpoint, const QStringList& request);

}  // namespace feedback
