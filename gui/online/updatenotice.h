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
class TNewVer : public QWidget {
    Q_OBJECT
public:
    // productName and version: "Click to download <name> <version>";
    // latestVersionUrl: the answer's download address, opened by the link.
    TNewVer(const QString& productName, const QString& version, const QString& latestVersionUrl,
            QWidget* mainWindow = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QWidget* Panel3 = nullptr;
    QToolButton* Button1 = nullptr;
    QTimer* TimerStart = nullptr;
    QTimer* TimerClose = nullptr;
    QTimer* TimerLink = nullptr;

    bool dragging = false;
    int dx = 0;
    int dy = 0;

    void TimerStartTimer();
    void TimerCloseTimer();
    void TimerLinkTimer();
    void Label2Click();
    void Button1Click();

    // Seconds left until the notice closes itself; counts down from the start.
    qint64 closeCountdown() const { return closeCountdown_; }

    // The address the link opens: the answer's address when it is an http
    // or https address, else the maker's web site.
    static QString downloadAddress(const QString& latestVersionUrl);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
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
