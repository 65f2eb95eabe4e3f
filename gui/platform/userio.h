#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QPrinter;
class QWidget;
struct AppContext;

namespace plat {

enum class MsgIcon { None, Information, Warning, Error, Question };

// Message box buttons, combinable; the answer is one of them.
enum MsgButton { MbOk = 1, MbCancel = 2, MbYes = 4, MbNo = 8 };

struct FileDialogRequest {
    QString filter;            // "CSV File (*.csv)|*.csv|Any File (*.*)|*.*"
    QString defaultExtension;  // "csv": added when the typed name has none
    QString initialFile;       // the file last chosen in this dialog
    bool confirmOverwrite = false;
};

// Everything that shows something to the user or asks the user goes through
// this one object, so tests can record and answer instead of blocking.
class UserIO {
public:
    virtual ~UserIO() = default;
    // A modal message box; returns the button that closed it. buttonCaptions,
    // when given, replace the buttons' captions in their order.
    virtual int messageBox(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                           int buttons = MbOk, const QStringList& buttonCaptions = {}) = 0;
    // Open and save dialogs; an empty result means the user cancelled.
    virtual QString openFileName(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual QString saveFileName(QWidget* parent, const FileDialogRequest& request) = 0;
    // The print dialog: the user chooses and sets up printer; false when cancelled.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;
    // The desktop's "open" for a web address or a local file; false on failure.
    virtual bool openUrl(const QUrl& url) = 0;
    // Starts a program detached from this one; false when it could not start.
    virtual bool startDetached(const QString& program, const QStringList& args, const QString& workDir) = 0;
    virtual void beep() = 0;
};

// The current object (a real one with Qt dialogs unless replaced).
UserIO& userIO();
// Replaces the current object; nullptr restores the real one. Not owned.
void setUserIO(UserIO* io);

// The real implementation on Qt widgets.
class WidgetUserIO : public UserIO {
public:
    int messageBox(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon, int buttons,
                   const QStringList& buttonCaptions) override;
    QString openFileName(QWidget* parent, const FileDialogRequest& request) override;
    QString saveFileName(QWidget* parent, const FileDialogRequest& request) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
    bool openUrl(const QUrl& url) override;
    bool startDetached(const QString& program, const QStringList& args, const QString& workDir) override;
    void beep() override;
};

}  // namespace plat

// The error box of the window system's standard style: the application's
// title as caption, the error icon, an OK button.
void showErrorBox(QWidget* parent, const QString& text);

// Start-up of the running program (runStartup), each failure shown in an
// error box as it happens.
std::unique_ptr<AppContext> startShowingErrors();
