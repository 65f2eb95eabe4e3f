/*
 * Runs the update check on a thread of its own. body opens the product's store, counts starts of
 * the installed version and reads the stored address and settings. Unless the check is switched
 * off or over the daily limit, askService then posts the request over HTTPS, falling back to plain
 * HTTP. The answer is checked, its version and address stored, any important notice handed to the
 * user-interface thread and waited for, and the update decision made. Failures become messages in
 * UpdateFindings instead of leaving the thread, and the done flag, stored with release at the end
 * of run, is what lets other threads read the findings and the store.
 */
#include "core/online/updatecheck.h"

#include <cxxabi.h>

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "core/i18n/catalogue.h"
#include "core/online/clientinfo.h"
#include "core/online/regsettings.h"
#include "core/online/webrequest.h"
#include "core/platform/numconv.h"

namespace {
const QString kSection = QStringLiteral("Settings");

// Leading and trailing spaces and control characters removed.
QString trimControls(const QString& s) {
    // Only code points up to 0x20 count as blank here, so DEL and the C1 controls are kept, unlike
    // in feedback::trimText.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20) ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20) --e;
    return s.mid(b, e - b);
}

QString typeName(const std::exception& e) {
    int status = 0;
    const char* raw = typeid(e).name();
    // On success __cxa_demangle returns a malloc'ed readable name. On failure the status is
    // non-zero and the raw typeid name is used instead; free on a null pointer does nothing.
    char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : raw);
    std::free(demangled);
    return name;
}

QString errorText(const std::exception& e) {
    // plat::RtlError carries its own message text. For every other exception, what() is read as
    // UTF-8.
    if (const auto* rtl = dynamic_cast<const plat::RtlError*>(&e)) return rtl->message();
    return QString::fromUtf8(e.what());
}

// Shared between the worker and the notice's done callback. It is held by shared_ptr so the
// callback still has a live object if it runs after askService has returned.
struct NoticeWait {
    std::mutex mutex;
    std::condition_variable closedCv;
    bool closed = false;
};
}  // namespace

void UpdateFindings::addMessage(const QString& message) {
    // A blank message changes nothing and does not mark the run as failed. Messages are joined
    // with CR CR, for example "A\r\rB".
    if (trimControls(message).isEmpty()) return;
    failed = true;
    if (messages.isEmpty())
        messages = message;
    else
        messages += QStringLiteral("\r\r") + message;
}

void UpdateFindings::clearMessages() {
    messages.clear();
    failed = false;
}

QString TodayShortDate() {
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}

bool IsAnnouncedVersion(const QString& latest, const QString& own) {
    // Latest "1.6" against own "1.5" gives "16", which is accepted as an integer, so the result is
    // true. Equal text, or "beta", gives false. Only the form is checked, not whether latest is
    // higher.
    if (latest == own) return false;
    QString digits = latest;
    digits.remove(QLatin1Char('.'));
    std::int32_t value = 0;
    return plat::tryStrToInt(digits, value);
}

QString NoticeExcerpt(const QString& notice, int maxChars) {
    if (notice.size() <= maxChars) return notice;
    // The last line or word end within the first maxChars characters (the
    // character right behind them counts: the text may end a word there).
    qsizetype cut = -1;
    // The scan starts at index maxChars, which exists because the notice is longer than maxChars,
    // and stops before index 0. With maxChars 10 and "hello world again", index 10 is "d" and the
    // space at 5 is found. Since 5 is not below 10 / 2, the excerpt is "hello…".
    for (qsizetype i = maxChars; i > 0; --i) {
        if (notice.at(i).isSpace()) {
            cut = i;
            break;
        }
    }
    // A break in the first half would throw most of the allowance away.
    if (cut < maxChars / 2) {
        cut = maxChars;
        // Cutting between a high and a low surrogate would leave half a character, so the cut
        // moves back by one.
        if (notice.at(cut - 1).isHighSurrogate()) --cut;
    }
    QString shown = notice.left(cut);
    while (!shown.isEmpty() && shown.back().isSpace()) shown.chop(1);
    return shown + QChar(0x2026);
}

QString AnswerAddress(const QString& address, bool overHttps) {
    // Over plain HTTP, an address that IsMakerSiteAddress refuses becomes empty.
    if (overHttps || IsMakerSiteAddress(address)) return address;
    return QString();
}

UpdateCheck::UpdateCheck(UpdateCheckSetup setup, QObject* parent)
    : QThread(parent), setup_(std::move(setup)) {
    // The defaults are filled in here, before the thread starts, so the worker never sees an empty
    // host or today.
    if (setup_.host.isEmpty()) setup_.host = ServiceHost();
    if (!setup_.today) setup_.today = TodayShortDate;
}

UpdateCheck::~UpdateCheck() {
    // Cancelling first makes any network wait or notice wait end within tens of milliseconds.
    // Waiting then lets run return before the members are destroyed.
    cancel();
    wait();
    // The worker's last act publishes done (release): reading it orders
    // everything the run wrote before the members go, in the terms of the
    // C++ memory model (and of ThreadSanitizer, which does not see inside
    // QThread::wait).
    (void)done();
}

void UpdateCheck::cancel() {
    cancel_.store(true, std::memory_order_release);
}

void UpdateCheck::writeShowUpdate(bool on) {
    // Until done() is true the worker still uses store_. After that, writes go to the store the
    // run opened, and while no store exists nothing is written.
    if (done() && store_) store_->writeInteger(kSection, QStringLiteral("ShowUpdate"), on ? 1 : 0);
}

void UpdateCheck::run() {
    body();
    // This must stay the last statement, so that everything body wrote is visible to any thread
    // that sees done() true.
    done_.store(true, std::memory_order_release);
}

QString UpdateCheck::post(const QString& scheme, const QStringList& request) {
    PostLimits limits;
    limits.timeoutMs = setup_.timeoutMs;
    limits.cancel = &cancel_;
    return PostFields(scheme + setup_.host + QLatin1String(kCheckPath), request, limits);
}

void UpdateCheck::body() {
    // Resetting here makes a second run of the same object start with done false and no earlier
    // messages.
    done_.store(false, std::memory_order_release);
    findings_.clearMessages();

    QString key;
    try {
        key = Md5Hex(setup_.appTitle);
    } catch (const std::exception&) {
        findings_.addMessage(QStringLiteral("Error: MD5 generate problem!"));
    }
    QString machineId;
    try {
        machineId = ReadMachineGuid();
    } catch (const std::exception&) {
        findings_.addMessage(QStringLiteral("Error: GUID generate problem!"));
    }
    store_ = std::make_unique<RegIniFile>(key);
    if (!store_->isUsable()) findings_.addMessage(QStringLiteral("Error: Registry open problem!"));

    const QString last = store_->readString(kSection, QStringLiteral("LastUpdateCheck"), QString());
    const int count = store_->readInteger(kSection, QStringLiteral("LastUpdateCheckCount"), 0);
    const QString installed = store_->readString(kSection, QStringLiteral("InstalledVersion"), QString());

    // HowMany counts starts of the installed version. A stored 3 with the same version becomes 4,
    // and a different stored version restarts at 1. A negative value counts as 0, and INT_MAX
    // stays INT_MAX.
    int n = store_->readInteger(kSection, QStringLiteral("HowMany"), 0);
    if (n < 0) n = 0;
    if (installed != setup_.shortVersion) n = 0;
    if (n < INT_MAX) ++n;
    store_->writeInteger(kSection, QStringLiteral("HowMany"), n);
    store_->writeString(kSection, QStringLiteral("InstalledVersion"), setup_.shortVersion);

    const QString storedUrl = store_->readString(kSection, QStringLiteral("CurrentURL"), QString());
    findings_.latestVersionUrl =
        storedUrl.isEmpty() ? QString() : UnscrambleText(storedUrl, kRegSettingsSeed);

    // A missing ShowUpdate reads as 1, so the check is on by default. A value of 0 ends the run
    // before any request is sent, and only 1 can make the update notice due.
    findings_.showUpdate = store_->readInteger(kSection, QStringLiteral("ShowUpdate"), 1);
    if (findings_.showUpdate == 0) return;

    const QString today = setup_.today();
    // When today's date is stored and kChecksPerDay answered checks are already counted, no
    // request is sent. A new date lifts the limit.
    if (last == today && count >= kChecksPerDay) return;

    try {
        // Any std::exception from the request phase is recorded with its demangled type name and
        // does not leave the thread.
        askService(last, count, today, machineId, n);
    } catch (const std::exception& e) {
        findings_.addMessage(typeName(e) + QStringLiteral(" Error:\r") + errorText(e));
    }
}

void UpdateCheck::askService(const QString& last, int count, const QString& today, const QString& machineId,
                             int howMany) {
    QStringList request;
    request << QStringLiteral("cmd=check") << QStringLiteral("appname=") + setup_.appTitle
            << QStringLiteral("version=") + setup_.shortVersion << QStringLiteral("os=") + OsDescription();
    try {
        // A failure to get the locale name only drops the local= line; the request still goes out.
        request << QStringLiteral("local=") + ClientLocaleName();
    } catch (const std::exception&) {
        findings_.addMessage(QStringLiteral("Error: LocaleName2 problem!"));
    }
    request << QStringLiteral("guid=") + machineId;
    request << QStringLiteral("howmany=") + QString::number(howMany);

    QString answer;
    bool overHttps = true;
    try {
        answer = post(QStringLiteral("https://"), request);
    } catch (const WebRequestError& https) {
        findings_.addMessage(QStringLiteral("HTTPS Response:\r") + https.message());
        overHttps = false;
        try {
            answer = post(QStringLiteral("http://"), request);
            // A plain HTTP answer wipes every message recorded so far, so failed becomes false
            // again and the answer is judged on its own.
            findings_.clearMessages();
        } catch (const WebRequestError& http) {
            findings_.addMessage(QStringLiteral("HTTP Response:\r") + http.message());
        }
    }

    const QStringList lines = AnswerLines(answer);
    // Once failed is set, the result check below is skipped, so an ERROR answer records only one
    // message.
    if (answer.startsWith(QLatin1String("ERROR")))
        findings_.addMessage(QStringLiteral("INVALIDSERVERRESPONSE"));
    if (!findings_.failed) {
        // The fourth line must carry result 0 or 1. A shorter answer gives an empty status and
        // fails here.
        const QString status = lines.size() >= 4 ? TagValue(lines[3], QStringLiteral("result")) : QString();
        if (status != QLatin1String("0") && status != QLatin1String("1"))
            findings_.addMessage(QStringLiteral("INVALIDSERVERRESPONSE"));
    }
    // Oversized values are no answer: nothing of them reaches the store,
    // where every later start would read them again.
    const QString version = TagValue(lines.value(0), QStringLiteral("version"));
    const QString address = TagValue(lines.value(1), QStringLiteral("url"));
    if (!findings_.failed &&
        (version.size() > kMaxAnswerVersionChars || address.size() > kMaxAnswerAddressChars))
        findings_.addMessage(QStringLiteral("INVALIDSERVERRESPONSE"));
    if (findings_.failed) return;

    // The day's count grows only on an answered, accepted check. A stored date of today with count
    // 2 becomes 3; any other stored date restarts the count at 1.
    const int dayCount = last == today ? count + 1 : 1;
    store_->writeString(kSection, QStringLiteral("LastUpdateCheck"), today);
    store_->writeInteger(kSection, QStringLiteral("LastUpdateCheckCount"), dayCount);

    findings_.latestVersion = version;
    store_->writeString(kSection, QStringLiteral("CurrentVersion"), findings_.latestVersion);
    // The filtered address is what gets stored, so an address refused over plain HTTP is stored
    // empty as well.
    findings_.latestVersionUrl = AnswerAddress(address, overHttps);
    store_->writeString(kSection, QStringLiteral("CurrentURL"),
                        ScrambleText(findings_.latestVersionUrl, kRegSettingsSeed));

    const QString notice = lines.size() >= 6 ? TagValue(lines[5], QStringLiteral("important")) : QString();
    if (!trimControls(notice).isEmpty() && setup_.importantNotice) {
        // The box belongs to the user-interface thread; wait here until the
        // user has closed it, or until the program ends.
        auto wait = std::make_shared<NoticeWait>();
        // The callback captures the shared wait by value, which keeps it alive however late the
        // user-interface thread calls it.
        setup_.importantNotice(NoticeExcerpt(notice), Translate(QStringLiteral("IMPORTANT")), [wait] {
            const std::lock_guard<std::mutex> lock(wait->mutex);
            wait->closed = true;
            wait->closedCv.notify_all();
        });
        std::unique_lock<std::mutex> lock(wait->mutex);
        // The 20 ms timed wait lets a cancel end the wait, because cancel() does not notify the
        // condition variable. The loop also absorbs spurious wakeups.
        while (!wait->closed && !cancel_.load(std::memory_order_acquire))
            wait->closedCv.wait_for(lock, std::chrono::milliseconds(20));
    }

    // The fifth check of a day still stores the answer but raises no notice. With count 4 today,
    // dayCount is 5, which is not below kChecksPerDay.
    if (IsAnnouncedVersion(findings_.latestVersion, setup_.shortVersion) && findings_.showUpdate == 1 &&
        (last != today || dayCount < kChecksPerDay))
        findings_.updateAvailable = true;
}
