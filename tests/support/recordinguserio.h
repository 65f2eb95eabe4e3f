#pragma once
// Test support: a user-interaction object that records instead of showing.
#include "gui/platform/userio.h"

namespace plat {

// Records every call and answers from queues prepared by the test.
class RecordingUserIO : public UserIO {
public:
    struct Message {
        QString text, caption;
        MsgIcon icon;
        int buttons;
        QStringList buttonCaptions;
    };
    QList<Message> messages;
    QList<FileDialogRequest> openRequests, saveRequests;
    QList<QUrl> openedUrls;
    struct Started {
        QString program;
        QStringList args;
        QString workDir;
    };
    QList<Started> started;
    int beeps = 0;

    QList<int> nextAnswers;     // message box answers; default: the first button offered
    QStringList nextOpenFiles;  // "" = cancel; default: cancel
    QStringList nextSaveFiles;  // "" = cancel; default: cancel
    // The print dialog: "" = cancel (the default); a file name = print into
    // that PDF file. printDialogs: the paper each dialog was offered with.
    QStringList nextPrinters;
    struct OfferedPrinter {
        int pageSize;  // QPageSize::PageSizeId
    };
    QList<OfferedPrinter> printDialogs;
    bool openUrlResult = true;
    bool startResult = true;

    int messageBox(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon, int buttons,
                   const QStringList& buttonCaptions) override;
    QString openFileName(QWidget* parent, const FileDialogRequest& request) override;
    QString saveFileName(QWidget* parent, const FileDialogRequest& request) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
    bool openUrl(const QUrl& url) override;
    bool startDetached(const QString& program, const QStringList& args, const QString& workDir) override;
    void beep() override { ++beeps; }
};

// A recorder installed as the user-interaction object for its lifetime: the
// usual set-up of a window test.
class InstalledRecorder : public RecordingUserIO {
public:
    InstalledRecorder() { setUserIO(this); }
    ~InstalledRecorder() override { setUserIO(nullptr); }
    InstalledRecorder(const InstalledRecorder&) = delete;
    InstalledRecorder& operator=(const InstalledRecorder&) = delete;
    // Forgets what was recorded and the answers prepared (a test's start).
    void reset() { static_cast<RecordingUserIO&>(*this) = RecordingUserIO(); }
};

// Installs a recorder for the life of a scope.
class ScopedUserIO {
public:
    explicit ScopedUserIO(UserIO* io) { setUserIO(io); }
    ~ScopedUserIO() { setUserIO(nullptr); }
    ScopedUserIO(const ScopedUserIO&) = delete;
    ScopedUserIO& operator=(const ScopedUserIO&) = delete;
};

}  // namespace plat
