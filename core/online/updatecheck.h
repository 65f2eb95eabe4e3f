#pragma once
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// The update check: once per program start a worker asks the maker's web
// service for the newest version and an important notice, keeps its state in
// its store (RegIniFile), limits itself to five answered checks a day, and
// hands its findings to the user-interface thread through UpdateFindings.

// What one check found. The worker writes them, then publishes done; other
// threads read them only once they have seen done (UpdateCheck::done()).
struct UpdateFindings {
    bool updateAvailable = false;  // UpdateAvailable: the update notice is due
    QString latestVersion;         // LatestVersion: the answer's version
    QString latestVersionUrl;      // LatestVersionURL: its download address
    // ShowUpdateSetting: the stored "ShowUpdate" as read at the start; 0
    // switches the check and the Update Notifications item off.
    std::int32_t showUpdate = 0;

    // The failure messages of the run (CR CR between them) and whether a
    // non-blank one was recorded; for diagnosis.
    QString messages;                         // CheckMessages
    bool failed = false;                      // CheckFailed
    void addMessage(const QString& message);  // AddCheckMessage
    void clearMessages();                     // ClearCheckMessages
};

// The seed of every scrambled value of the check's store.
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
struct UpdateCheckSetup {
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

class RegIniFile;

// One run of the update check on a worker thread of its own. The object owns
// what the run found and the store it opened; both outlive the run.
class UpdateCheck : public QThread {
    Q_OBJECT
public:
    explicit UpdateCheck(UpdateCheckSetup setup, QObject* parent = nullptr);
    // Cancels and waits for the body to end.
    ~UpdateCheck() override;

    // Ends every network wait and the wait for the notice at once; the body
    // then runs straight to its end. Safe from any thread.
    void cancel();

    // True once the run has ended and its findings are complete; from any
    // thread.
    bool done() const { return done_.load(std::memory_order_acquire); }
    // Read only once done() is true: the worker writes them until then.
    const UpdateFindings& findings() const { return findings_; }
    // The store the run opened; null before the run. Once done() is true.
    const RegIniFile* store() const { return store_.get(); }

    // Stores "ShowUpdate" := 1 (on) or 0 (off) for the next start; the
    // findings are unchanged. Nothing is written before the run is done.
    void writeShowUpdate(bool on);

protected:
    void run() override;

private:
    void body();
    // Sends the request, reads and checks the answer, stores the day's
    // count, the version and its address, shows the important notice and
    // decides whether the update notice is due.
    void askService(const QString& last, int count, const QString& today, const QString& machineId,
                    int howMany);
    QString post(const QString& scheme, const QStringList& request);

    UpdateCheckSetup setup_;
    std::atomic<bool> cancel_{false};
    // Published last by the worker (release), after the findings.
    std::atomic<bool> done_{false};
    UpdateFindings findings_;
    std::unique_ptr<RegIniFile> store_;
};

// True when the version text of an answer announces an update for own:
// different text, digits without the dots read as a 32-bit integer.
bool IsAnnouncedVersion(const QString& latest, const QString& own);
