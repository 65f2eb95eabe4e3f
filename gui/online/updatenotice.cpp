#include "gui/online/updatenotice.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "core/i18n/catalogue.h"
#include "core/online/webrequest.h"
#include "gui/platform/userio.h"

TNewVer::TNewVer(const QString& productName, const QString& version, const QString& latestVersionUrl,
                 QWidget* mainWindow)
    : QWidget(mainWindow,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      productName_(productName),
      version_(version),
      latestVersionUrl_(latestVersionUrl),
      mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("NewVer"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    resize(320, 68);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(0, 0, 320, 68);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(4, 4, 60, 60);
    Image1->setAlignment(Qt::AlignCenter);

    Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(320 - 1 - 22, 1, 22, 66);
    Button1 = new QToolButton(Panel3);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(0, 0, 22, 22);
    Button1->setIcon(QIcon(QStringLiteral(":/icons/close.svg")));
    Button1->setIconSize(QSize(16, 16));
    Button1->setCursor(Qt::PointingHandCursor);
    Button1->setFocusPolicy(Qt::NoFocus);
    Button1->setAttribute(Qt::WA_NoMousePropagation);

    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(67, 1, 230, 66);
    // Presses on the link or beside it never start a drag.
    Panel2->setAttribute(Qt::WA_NoMousePropagation);
    Label1 = new QLabel(Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(3, 3, 224, 16);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setTextFormat(Qt::PlainText);
    QFont bold = font();
    bold.setPixelSize(13);
    bold.setBold(true);
    Label1->setFont(bold);
    // The link takes the room below the close button as well: this
    // desktop's sans-serif is wider than the face the layout was drawn for,
    // and the link must read on one line in every language.
    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(Panel2->x(), Panel2->y() + 22, 320 - 1 - Panel2->x(), 44);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    Label2->setTextFormat(Qt::PlainText);
    Label2->setAttribute(Qt::WA_TranslucentBackground);
    QFont link = font();
    link.setPixelSize(13);
    link.setUnderline(true);
    Label2->setFont(link);
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setAttribute(Qt::WA_NoMousePropagation);

    for (QObject* o :
         {static_cast<QObject*>(this), static_cast<QObject*>(Panel1), static_cast<QObject*>(Image1),
          static_cast<QObject*>(Label1), static_cast<QObject*>(Panel3), static_cast<QObject*>(Label2)})
        o->installEventFilter(this);
    connect(Button1, &QToolButton::clicked, this, &TNewVer::Button1Click);

    animation_ = new QPropertyAnimation(this, "geometry", this);
    animation_->setDuration(100);

    TimerStart = new QTimer(this);
    TimerStart->setInterval(1);
    connect(TimerStart, &QTimer::timeout, this, &TNewVer::TimerStartTimer);
    TimerClose = new QTimer(this);
    TimerClose->setInterval(1000);
    connect(TimerClose, &QTimer::timeout, this, &TNewVer::TimerCloseTimer);
    TimerLink = new QTimer(this);
    TimerLink->setInterval(100);
    connect(TimerLink, &QTimer::timeout, this, &TNewVer::TimerLinkTimer);

    FormCreate();
    TimerStart->start();
    TimerClose->start();
    TimerLink->start();
}

void TNewVer::FormCreate() {
    Image1->setPixmap(QIcon(QStringLiteral(":/icons/loadrix.svg")).pixmap(48, 48));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        move(g.x() + g.width() - width() - 5, g.y() + 5);
    }
    rest_ = geometry();
    Label1->setText(Translate(QStringLiteral("UPDATE AVAILABLE")));
    Label2->setText(Translate(QStringLiteral("Click to download")) + QLatin1Char(' ') + productName_ +
                    QLatin1Char(' ') + version_);
    // Texts of every language must be whole: a heading wider than its label
    // gets a smaller font rather than being cut.
    QFont f = Label1->font();
    while (f.pixelSize() > 8 && QFontMetrics(f).horizontalAdvance(Label1->text()) > Label1->width()) {
        f.setPixelSize(f.pixelSize() - 1);
        Label1->setFont(f);
    }
    fitLink();
}

void TNewVer::fitLink() {
    // The link reads on one line, as in English: a longer translation gets
    // a smaller font down to the window's own. Only a text that still does
    // not fit then (a long version) wraps, in as small a font as it needs
    // to stay whole in the label.
    constexpr int kLargest = 13, kSmallest = 11, kLeast = 8;
    const QString text = Label2->text();
    QFont f = Label2->font();
    const int room = Label2->width() - 4;  // clear of the label's edges
    for (int px = kLargest; px >= kSmallest; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(text) <= room) {
            Label2->setWordWrap(false);
            Label2->setFont(f);
            return;
        }
    }
    Label2->setWordWrap(true);
    for (int px = kLargest; px >= kLeast; --px) {
        f.setPixelSize(px);
        const QRect need =
            QFontMetrics(f).boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap | Qt::AlignCenter, text);
        if (need.height() <= Label2->height() && need.width() <= room) break;
    }
    Label2->setFont(f);
}

void TNewVer::animate(bool show) {
    const QRect full = rest_;
    const QRect centre(full.center().x(), full.top(), 1, full.height());
    animation_->stop();
    disconnect(animation_, &QPropertyAnimation::finished, nullptr, nullptr);
    if (show) {
        animation_->setStartValue(centre);
        animation_->setEndValue(full);
        connect(animation_, &QPropertyAnimation::finished, this, [this, full] { setGeometry(full); });
    } else {
        animation_->setStartValue(full);
        animation_->setEndValue(centre);
        connect(animation_, &QPropertyAnimation::finished, this, [this] { close(); });
    }
    animation_->start();
}

void TNewVer::TimerStartTimer() {
    TimerStart->stop();
    show();
    animate(true);
}

bool TNewVer::event(QEvent* event) {
    // Hand the focus back should the window system have moved it here.
    if (event->type() == QEvent::WindowActivate && mainWindow_)
        QMetaObject::invokeMethod(
            mainWindow_,
            [w = mainWindow_] {
                if (w) w->activateWindow();
            },
            Qt::QueuedConnection);
    return QWidget::event(event);
}

void TNewVer::TimerCloseTimer() {
    --closeCountdown_;
    if (closeCountdown_ == 0) {
        TimerClose->stop();
        // Shrink out of view first; closing only hides the window.
        if (isVisible())
            animate(false);
        else
            close();
    }
}

void TNewVer::TimerLinkTimer() {
    const QPoint p = Label2->mapFromGlobal(QCursor::pos());
    const QPalette pal = QApplication::palette();
    const QColor colour =
        Label2->rect().contains(p) ? pal.color(QPalette::Highlight) : pal.color(QPalette::WindowText);
    QPalette mine = Label2->palette();
    if (mine.color(QPalette::WindowText) != colour) {
        mine.setColor(QPalette::WindowText, colour);
        Label2->setPalette(mine);
    }
}

QString TNewVer::downloadAddress(const QString& latestVersionUrl) {
    return IsWebAddress(latestVersionUrl) ? latestVersionUrl.trimmed() : MakerSiteAddress();
}

void TNewVer::Label2Click() {
    plat::userIO().openUrl(QUrl(downloadAddress(latestVersionUrl_)));
    close();
}

void TNewVer::Button1Click() {
    close();
}

bool TNewVer::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* me = static_cast<QMouseEvent*>(event);
    if (watched == Label2) {
        if (type == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton &&
            Label2->rect().contains(me->position().toPoint()))
            Label2Click();
        return type != QEvent::MouseMove;
    }
    const QPoint p = me->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress) {
        if (me->button() != Qt::RightButton) {
            dx = p.x();
            dy = p.y();
            dragging = true;
        }
    } else if (type == QEvent::MouseMove) {
        if (dragging) {
            const int left = x() + p.x() - dx;
            const int top = y() + p.y() - dy;
            dx = p.x();
            dy = p.y();
            move(left, top);
            rest_.moveTo(left, top);
        }
    } else {
        dragging = false;
    }
    return true;  // handled here, not again by the parent
}
