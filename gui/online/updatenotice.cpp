/*
 * Builds the update notice by hand in fixed pixel geometry inside a 320 by 68 window, then drives
 * it with three timers. showTimer shows it once and grows it from a one-pixel column to rest_.
 * closeTimer counts closeCountdown_ down each second and shrinks it away at zero. linkColourTimer
 * polls the cursor to colour the link. An event filter on the window and most of its children
 * turns mouse drags into moves, keeping rest_ in step so later animations use the new place, and
 * turns a left-button release on the link into opening the download address.
 */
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
#include "gui/objectname.h"
#include "gui/platform/userio.h"

// The tool, frameless, stay-on-top and no-focus flags, together with WA_ShowWithoutActivating
// below, let the notice float over other windows without taking the keyboard from the main window.
UpdateNotice::UpdateNotice(const QString& productName, const QString& version,
                           const QString& latestVersionUrl, QWidget* mainWindow)
    : QWidget(mainWindow,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      productName_(productName),
      version_(version),
      latestVersionUrl_(latestVersionUrl),
      mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("updateNotice"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    // The children below are placed by hand inside this 320 by 68 box, so changing the size means
    // changing their geometries too.
    resize(320, 68);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);

    frame = new QFrame(this);
    NAME_BY_MEMBER(frame);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(1);
    frame->setGeometry(0, 0, 320, 68);

    logo = new QLabel(frame);
    NAME_BY_MEMBER(logo);
    logo->setGeometry(4, 4, 60, 60);
    logo->setAlignment(Qt::AlignCenter);

    closePanel = new QWidget(frame);
    NAME_BY_MEMBER(closePanel);
    // x = 320 - 1 - 22 = 297 keeps the panel inside the frame's one-pixel border on the right; its
    // height of 66 is 68 minus both border rows.
    closePanel->setGeometry(320 - 1 - 22, 1, 22, 66);
    closeButton = new QToolButton(closePanel);
    NAME_BY_MEMBER(closeButton);
    closeButton->setGeometry(0, 0, 22, 22);
    closeButton->setIcon(QIcon(QStringLiteral(":/icons/close.svg")));
    closeButton->setIconSize(QSize(16, 16));
    closeButton->setCursor(Qt::PointingHandCursor);
    closeButton->setFocusPolicy(Qt::NoFocus);
    closeButton->setAttribute(Qt::WA_NoMousePropagation);

    textPanel = new QWidget(frame);
    NAME_BY_MEMBER(textPanel);
    textPanel->setGeometry(67, 1, 230, 66);
    // Presses on the link or beside it never start a drag.
    textPanel->setAttribute(Qt::WA_NoMousePropagation);
    heading = new QLabel(textPanel);
    NAME_BY_MEMBER(heading);
    heading->setGeometry(3, 3, 224, 16);
    heading->setAlignment(Qt::AlignCenter);
    heading->setTextFormat(Qt::PlainText);
    QFont bold = font();
    bold.setPixelSize(13);
    bold.setBold(true);
    heading->setFont(bold);
    // The link takes the room below the close button as well: this
    // desktop's sans-serif is wider than the face the layout was drawn for,
    // and the link must read on one line in every language.
    downloadLink = new QLabel(frame);
    NAME_BY_MEMBER(downloadLink);
    // With the text panel at 67,1 this gives 67,23, 252 wide and 44 tall. That starts just below
    // the close button's last row (1 + 22) and runs to the frame's right border.
    downloadLink->setGeometry(textPanel->x(), textPanel->y() + 22, 320 - 1 - textPanel->x(), 44);
    downloadLink->setAlignment(Qt::AlignCenter);
    downloadLink->setWordWrap(true);
    downloadLink->setTextFormat(Qt::PlainText);
    downloadLink->setAttribute(Qt::WA_TranslucentBackground);
    QFont link = font();
    link.setPixelSize(13);
    link.setUnderline(true);
    downloadLink->setFont(link);
    downloadLink->setCursor(Qt::PointingHandCursor);
    downloadLink->setAttribute(Qt::WA_NoMousePropagation);

    // A press on any of these starts a drag. The close button is not watched, so its click still
    // reaches it.
    for (QObject* o : {static_cast<QObject*>(this), static_cast<QObject*>(frame), static_cast<QObject*>(logo),
                       static_cast<QObject*>(heading), static_cast<QObject*>(closePanel),
                       static_cast<QObject*>(downloadLink)})
        o->installEventFilter(this);
    connect(closeButton, &QToolButton::clicked, this, &UpdateNotice::dismiss);

    // A single animation of the window's geometry, 100 ms long, reused by animate() for both
    // growing and shrinking.
    animation_ = new QPropertyAnimation(this, "geometry", this);
    animation_->setDuration(100);

    showTimer = new QTimer(this);
    NAME_BY_MEMBER(showTimer);
    // A 1 ms interval shows the window only once the event loop runs again, after construction is
    // complete.
    showTimer->setInterval(1);
    connect(showTimer, &QTimer::timeout, this, &UpdateNotice::appear);
    closeTimer = new QTimer(this);
    NAME_BY_MEMBER(closeTimer);
    // With closeCountdown_ starting at 11 and one tick a second, the eleventh tick brings it to
    // zero and ends the notice.
    closeTimer->setInterval(1000);
    connect(closeTimer, &QTimer::timeout, this, &UpdateNotice::countDownToClose);
    linkColourTimer = new QTimer(this);
    NAME_BY_MEMBER(linkColourTimer);
    linkColourTimer->setInterval(100);
    connect(linkColourTimer, &QTimer::timeout, this, &UpdateNotice::colourLinkUnderMouse);

    // Must run before showTimer starts, so rest_ already holds the corner place that appear()
    // animates to.
    placeAndFill();
    showTimer->start();
    closeTimer->start();
    linkColourTimer->start();
}

void UpdateNotice::placeAndFill() {
    logo->setPixmap(QIcon(QStringLiteral(":/icons/loadrix.svg")).pixmap(48, 48));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        // For a 1920-wide screen at 0,0 the window goes to 1920 - 320 - 5 = 1595, 5.
        move(g.x() + g.width() - width() - 5, g.y() + 5);
    }
    rest_ = geometry();
    heading->setText(Translate(QStringLiteral("UPDATE AVAILABLE")));
    downloadLink->setText(Translate(QStringLiteral("Click to download")) + QLatin1Char(' ') + productName_ +
                          QLatin1Char(' ') + version_);
    // Texts of every language must be whole: a heading wider than its label
    // gets a smaller font rather than being cut.
    QFont f = heading->font();
    // Steps down one pixel at a time. At 8 px the loop stops even if the heading is still wider
    // than its 224-pixel label.
    while (f.pixelSize() > 8 && QFontMetrics(f).horizontalAdvance(heading->text()) > heading->width()) {
        f.setPixelSize(f.pixelSize() - 1);
        heading->setFont(f);
    }
    fitLink();
}

void UpdateNotice::fitLink() {
    // The link reads on one line, as in English: a longer translation gets
    // a smaller font down to the window's own. Only a text that still does
    // not fit then (a long version) wraps, in as small a font as it needs
    // to stay whole in the label.
    constexpr int kLargest = 13, kSmallest = 11, kLeast = 8;
    const QString text = downloadLink->text();
    QFont f = downloadLink->font();
    // With the constructor's geometry this is 252 - 4 = 248 pixels.
    const int room = downloadLink->width() - 4;  // clear of the label's edges
    // First pass: the largest of 13, 12 or 11 px that fits on one line wins, with wrapping off.
    for (int px = kLargest; px >= kSmallest; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(text) <= room) {
            downloadLink->setWordWrap(false);
            downloadLink->setFont(f);
            return;
        }
    }
    downloadLink->setWordWrap(true);
    // Second pass: measures the wrapped text in a very tall box and takes the first size whose
    // height fits the label's 44 pixels. If none fits, the loop ends with f at 8 px, and that size
    // is used.
    for (int px = kLargest; px >= kLeast; --px) {
        f.setPixelSize(px);
        const QRect need =
            QFontMetrics(f).boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap | Qt::AlignCenter, text);
        // The width test matters too: a word longer than room makes the measured box wider than
        // room.
        if (need.height() <= downloadLink->height() && need.width() <= room) break;
    }
    downloadLink->setFont(f);
}

void UpdateNotice::animate(bool show) {
    const QRect full = rest_;
    // A one-pixel-wide column at the middle of rest_. For rest_ at x 1595, width 320, its x is
    // (1595 + 1914) / 2 = 1754.
    const QRect centre(full.center().x(), full.top(), 1, full.height());
    animation_->stop();
    // Drops the handler of an earlier run, so a shrink started during a grow does not also snap
    // back to full size.
    disconnect(animation_, &QPropertyAnimation::finished, nullptr, nullptr);
    if (show) {
        animation_->setStartValue(centre);
        animation_->setEndValue(full);
        // Ends exactly on rest_.
        connect(animation_, &QPropertyAnimation::finished, this, [this, full] { setGeometry(full); });
    } else {
        animation_->setStartValue(full);
        animation_->setEndValue(centre);
        // Only a finished shrink closes the window.
        connect(animation_, &QPropertyAnimation::finished, this, [this] { close(); });
    }
    animation_->start();
}

void UpdateNotice::appear() {
    // Stopped first, so the window is shown only once.
    showTimer->stop();
    show();
    animate(true);
}

bool UpdateNotice::event(QEvent* event) {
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

void UpdateNotice::countDownToClose() {
    --closeCountdown_;
    if (closeCountdown_ == 0) {
        closeTimer->stop();
        // Shrink out of view first; closing only hides the window.
        if (isVisible())
            animate(false);
        else
            close();
    }
}

void UpdateNotice::colourLinkUnderMouse() {
    // The link is polled every 100 ms rather than relying on enter and leave events; p is the
    // cursor in the link's own coordinates.
    const QPoint p = downloadLink->mapFromGlobal(QCursor::pos());
    const QPalette pal = QApplication::palette();
    const QColor colour =
        downloadLink->rect().contains(p) ? pal.color(QPalette::Highlight) : pal.color(QPalette::WindowText);
    QPalette mine = downloadLink->palette();
    // Sets the palette only on a change, so the link is not repainted on every tick.
    if (mine.color(QPalette::WindowText) != colour) {
        mine.setColor(QPalette::WindowText, colour);
        downloadLink->setPalette(mine);
    }
}

QString UpdateNotice::downloadAddress(const QString& latestVersionUrl) {
    // The address is trimmed only when it is taken; otherwise the maker's site is used.
    return IsWebAddress(latestVersionUrl) ? latestVersionUrl.trimmed() : MakerSiteAddress();
}

void UpdateNotice::openDownload() {
    plat::userIO().openUrl(QUrl(downloadAddress(latestVersionUrl_)));
    // The notice closes whether or not the address could be opened.
    close();
}

void UpdateNotice::dismiss() {
    close();
}

bool UpdateNotice::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* me = static_cast<QMouseEvent*>(event);
    // On the link, presses and releases are consumed and moves pass on. The address opens only for
    // a left release that is still inside the link, so releasing elsewhere cancels the click. A
    // press here never starts a drag.
    if (watched == downloadLink) {
        if (type == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton &&
            downloadLink->rect().contains(me->position().toPoint()))
            openDownload();
        return type != QEvent::MouseMove;
    }
    const QPoint p = me->globalPosition().toPoint();
    if (type == QEvent::MouseButtonPress) {
        // Any button but the right one starts a drag.
        if (me->button() != Qt::RightButton) {
            lastDragPos = p;
            dragging = true;
        }
    } else if (type == QEvent::MouseMove) {
        if (dragging) {
            // Moves by the change in the mouse's global position. For a window at 1595,5 and the
            // mouse going from 1700,30 to 1690,40, the window moves to 1585,15.
            const int left = x() + p.x() - lastDragPos.x();
            const int top = y() + p.y() - lastDragPos.y();
            lastDragPos = p;
            move(left, top);
            // Keeps rest_ at the new place, so the shrink at closing happens where the window now
            // is.
            rest_.moveTo(left, top);
        }
    } else {
        // Any release ends the drag.
        dragging = false;
    }
    return true;  // handled here, not again by the parent
}
