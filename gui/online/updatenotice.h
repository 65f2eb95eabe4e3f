#pragma once
#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QPropertyAnimation;
class QToolButton;
class QTimer;

// The update notice: a small frameless window in the top-right corner of the
// primary screen that names the new version and opens its download address
// when its text is clicked. It never takes the focus, has no taskbar entry,
// closes itself about 11 seconds after it was created and is only hidden
// when it closes. At most one is created per run.
class UpdateNotice : public QWidget {
    Q_OBJECT
public:
    // productName and version: "Click to download <name> <version>";
    // latestVersionUrl: the answer's download address, opened by the link.
    UpdateNotice(const QString& productName, const QString& version, const QString& latestVersionUrl,
                 QWidget* mainWindow = nullptr);

    QFrame* frame = nullptr;             // Panel1: the raised border, all of the window
    QLabel* logo = nullptr;              // Image1
    QWidget* textPanel = nullptr;        // Panel2: the heading, with the link over its lower part
    QLabel* heading = nullptr;           // Label1: "UPDATE AVAILABLE"
    QLabel* downloadLink = nullptr;      // Label2: "Click to download <name> <version>"
    QWidget* closePanel = nullptr;       // Panel3
    QToolButton* closeButton = nullptr;  // Button1
    QTimer* showTimer = nullptr;         // TimerStart: shows the window on its first tick
    QTimer* closeTimer = nullptr;        // TimerClose: counts the seconds down to closing
    QTimer* linkColourTimer = nullptr;   // TimerLink: colours the link under the mouse

    // A drag with the mouse moves the window; lastDragPos is the mouse's
    // last global position in it.
    bool dragging = false;
    QPoint lastDragPos;  // dx, dy

    void appear();                // TimerStartTimer
    void countDownToClose();      // TimerCloseTimer
    void colourLinkUnderMouse();  // TimerLinkTimer
    void openDownload();          // Label2Click
    void dismiss();               // Button1Click

    // Seconds left until the notice closes itself; counts down from the start.
    qint64 closeCountdown() const { return closeCountdown_; }

    // The address the link opens: the answer's address when it is an http
    // or https address, else the maker's web site.
    static QString downloadAddress(const QString& latestVersionUrl);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts the window in the top-right corner and fills in its picture and
    // texts.
    void placeAndFill();  // FormCreate
    void fitLink();
    void animate(bool show);

    const QString productName_;
    const QString version_;
    const QString latestVersionUrl_;
    qint64 closeCountdown_ = 11;
    QPointer<QWidget> mainWindow_;
    QRect rest_;  // the window's place and size when fully shown
    QPropertyAnimation* animation_ = nullptr;
};
