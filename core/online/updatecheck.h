#pragma once
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>

// The update check: once per program start a worker asks the maker's web
// service for the newest version and an important notice, keeps its state in
// RegSettings, limits itself to five answered checks a day, and hands its
// findings to the user-interface thread through the values below.

// Hand-over values. The worker writes the others first and publishes
// CheckDone last (release); readers look at them only after seeing CheckDone
// set (acquire).
extern std::atomic<bool> CheckDone;
extern bool UpdateAvailable;
extern QString LatestVersion;
extern QString LatestVersionURL;
extern std::int32_t ShowUpdateSetting;

// The failure messages of the current run (CR CR between them) and whether a
// non-blank one was recorded. Written only by the worker; for diagnosis.
extern QString CheckMessages;
extern bool CheckFailed;
void AddCheckMessage(const QString& message);
void ClearCheckMessages();

// The seed of every scrambled value of RegSettings.
inline constexpr std::uint16_t kRegSettingsSeed = 0x4C58;
// Answered checks per calendar day.
inline constexpr int kChecksPerDay = 5;
// An answer whose version or address is longer than these is not taken.
inline constexpr int kMaxAnswerVersionChars = 32;
inline constexpr int kMaxAnswerAddressChars = 2048;
// The important notice shows at most this much of the service's text.
inline constexpr int kMaxNoticeChars = 2000;

// The notice as shown: the text itself when it is short enough, else its
// first maxChars characters or fewer, cut at the last line or word end in
// them (mid-word only when the words are too long), followed by "…".
QString NoticeExcerpt(const QString& notice, int maxChars = kMaxNoticeChars);

// The download address taken from an answer's address: the address itself
// when the answer came over HTTPS; over plain HTTP only an https address on
// the maker's own web site, else empty (the notice then opens the site).
QString AnswerAddress(const QString& address, bool overHttps);

// Shows the important notice modally and calls done() once the user has
// closed it. Called on the worker thread; it must hand the box to the
// user-interface thread and return at once.
using ImportantNoticeHook =
    std::function<void(const QString& text, const QString& caption, std::function<void()> done)>;

// What the worker needs from the program.
struct CheckerSetup {
    QString appTitle;      // "Company - Product": the store's key and "appname="
    QString shortVersion;  // "1.5"
    QString host;          // host[:port] of the web service; ServiceHost() when empty
    int timeoutMs = 10000;
    // Today as the user's short date text; the system's date when empty.
    std::function<QString()> today;
    // No important notice is shown without it.
    ImportantNoticeHook importantNotice;
};

// Today's date in the user's short date format.
QString TodayShortDate();

class TChecker : public QThread {
    Q_OBJECT
public:
    explicit TChecker(CheckerSetup setup, QObject* parent = nullptr);
    // Cancels and waits for the body to end.
    ~TChecker() override;

    // Ends every network wait and the wait for the notice at once; the body
    // then runs straight to its end. Safe from any thread.
    void cancel();

protected:
    void run() override;

private:
    void body();
    void steps12To21(const QString& last, int count, const QString& today, const QString& machineId,
                     int howMany);
    QString post(const QString& scheme, const QStringList& request);

    CheckerSetup setup_;
    std::atomic<bool> cancel_{false};
};

// Writes "ShowUpdate" := 1 (on) or 0 (off); ShowUpdateSetting is unchanged.
void WriteShowUpdate(bool on);

// True when the version text of an answer announces an update for own:
// different text, digits without the dots read as a 32-bit integer.
bool IsAnnouncedVersion(const QString& latest, const QString& own);

// Back to the values of a program start (tests run several checks).
void ResetCheckHandOver();
