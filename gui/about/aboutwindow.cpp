/*
 * Implements the modal about dialog: a fixed 446x374 black window with a central panel around
 * which a character rain falls. The constructor builds the widgets, and setUpContents then fills
 * in the translated texts, renders the pictures and starts the rain. A 50 ms timer lets rain_ draw
 * into surface_ and repaints only the area outside the panels. Screen changes, shows and paints
 * all lead to dpiCheck, which renders the pictures and the rain again when the ratio differs from
 * imageDpr_. One event filter handles Escape, the link, dragging the window, and the double clicks
 * that slide the panel away to show a hidden picture.
 */
#include "gui/about/aboutwindow.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>
#include <QWindow>
#include <chrono>

#include "core/i18n/catalogue.h"
#include "core/startup.h"
#include "gui/icons.h"
#include "gui/objectname.h"
#include "gui/platform/userio.h"

namespace {

constexpr QSize kClientSize(446, 374);
constexpr QSize kLogoSize(344, 105);
constexpr QSize kHiddenPictureSize(320, 214);

QFont pixelFont(QFont f, int pixels) {
    f.setPixelSize(pixels);
    return f;
}

// The font of the rain: the window's face at the largest pixel size whose
// cells are at most one grid row high.
QFont rainFont(const QFont& base) {
    // Steps down from one grid row's height towards 5 pixels; if no size fits, the 5-pixel font is
    // kept.
    QFont f = base;
    for (int px = rain::kCharHeight; px > 4; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).height() <= rain::kCharHeight) break;
    }
    return f;
}

QPixmap renderSvg(const QString& resource, const QSize& size, qreal dpr) {
    // Rendered in device pixels: the 344x105 logo at ratio 1.5 becomes 516x158, and the ratio set
    // below makes it show at its logical size.
    QImage img(QSize(qRound(size.width() * dpr), qRound(size.height() * dpr)),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QSvgRenderer svg(resource);
        QPainter p(&img);
        svg.render(&p);
    }
    img.setDevicePixelRatio(dpr);
    return QPixmap::fromImage(img);
}

std::uint32_t systemTickCount() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Truncated to 32 bits, so the count wraps; the unsigned subtraction in showDropDownMenu still
    // gives the elapsed time across a wrap.
    return static_cast<std::uint32_t>(ms.count());
}

const char kButtonStyle[] =
    "QPushButton { color: white; background-color: #1c1c1c; border: 1px solid #5c5c5c;"
    " border-radius: 3px; padding: 0 4px; }"
    "QPushButton:hover { background-color: #2a2a2a; border-color: #8a8a8a; }"
    "QPushButton:pressed { background-color: #0e0e0e; }"
    "QPushButton:focus { border-color: #32cd32; }";

}  // namespace

AboutWindow::AboutWindow(const ProgramNames& names, QWidget* parent) : QDialog(parent), names_(names) {
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Closing deletes the window, so showAboutWindow needs no delete after exec.
    setAttribute(Qt::WA_DeleteOnClose);
    // The rain image covers the whole client area on every paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setModal(true);
    setFixedSize(kClientSize);
    // resetRain derives the rain's font from this 11-pixel font.
    setFont(pixelFont(font(), 11));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    popupMenu = [](QMenu* menu, const QPoint& at) { menu->exec(at); };
    tickCount = systemTickCount;
    licenseFolders = about::licenseFolders();

    // Must run first: setUpContents and startRain use the widgets and rainTimer that it creates.
    buildLayout();
    setUpContents();
}

void AboutWindow::buildLayout() {
    ensureResources();
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Light, QColor(0x9a, 0x9a, 0x9a));
    dark.setColor(QPalette::Midlight, QColor(0x6a, 0x6a, 0x6a));
    dark.setColor(QPalette::Dark, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));

    hiddenPanel = new QFrame(this);
    NAME_BY_MEMBER(hiddenPanel);
    // Large enough for the 320x214 picture placed at (2, 3) inside it.
    hiddenPanel->setGeometry(QRect(QPoint(0, 0), QSize(324, 220)));
    hiddenPanel->setPalette(dark);
    hiddenPanel->setAutoFillBackground(true);
    hiddenPanel->hide();
    hiddenPicture = new QLabel(hiddenPanel);
    NAME_BY_MEMBER(hiddenPicture);
    hiddenPicture->setGeometry(QRect(QPoint(2, 3), kHiddenPictureSize));
    hiddenPicture->setScaledContents(true);

    centralPanel = new QFrame(this);
    NAME_BY_MEMBER(centralPanel);
    centralPanel->setGeometry(48, 42, 350, 291);
    centralPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    centralPanel->setLineWidth(1);
    centralPanel->setPalette(dark);
    centralPanel->setAutoFillBackground(true);

    logo = new QLabel(centralPanel);
    NAME_BY_MEMBER(logo);
    logo->setGeometry(QRect(QPoint(3, 4), kLogoSize));
    logo->setScaledContents(true);

    iconFrame = new QFrame(centralPanel);
    NAME_BY_MEMBER(iconFrame);
    iconFrame->setGeometry(9, 122, 34, 34);
    iconFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    iconFrame->setLineWidth(1);
    iconFrame->setPalette(dark);

    programIcon = new QLabel(centralPanel);
    NAME_BY_MEMBER(programIcon);
    programIcon->setGeometry(10, 123, 32, 32);
    programIcon->setAlignment(Qt::AlignCenter);

    productLabel = new QLabel(centralPanel);
    NAME_BY_MEMBER(productLabel);
    productLabel->setGeometry(49, 122, 290, 40);
    productLabel->setWordWrap(true);
    productLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    productLabel->setFont(pixelFont(font(), 16));
    productLabel->setPalette(dark);

    okButton = new QPushButton(centralPanel);
    NAME_BY_MEMBER(okButton);
    okButton->setGeometry(49, 224, 122, 33);
    infoButton = new QPushButton(centralPanel);
    NAME_BY_MEMBER(infoButton);
    infoButton->setGeometry(177, 224, 122, 33);
    for (QPushButton* b : {okButton, infoButton}) {
        b->setFont(pixelFont(font(), 16));
        b->setStyleSheet(QString::fromLatin1(kButtonStyle));
        b->setFocusPolicy(Qt::StrongFocus);
        // The filter lets Escape close the window from either button.
        b->installEventFilter(this);
    }
    okButton->setDefault(true);
    // The arrow at the button's right side, as a drop-down button shows it.
    infoButton->setIcon(QIcon(QStringLiteral(":/icons/arrow.svg")));
    infoButton->setIconSize(QSize(16, 16));
    // Right-to-left places the icon after the text, at the button's right edge.
    infoButton->setLayoutDirection(Qt::RightToLeft);
    setTabOrder(okButton, infoButton);

    siteLink = new QLabel(centralPanel);
    NAME_BY_MEMBER(siteLink);
    siteLink->setGeometry(4, 274, 342, 13);
    siteLink->setAlignment(Qt::AlignCenter);
    QFont link = pixelFont(font(), 11);
    link.setUnderline(true);
    siteLink->setFont(link);
    QPalette lime = dark;
    lime.setColor(QPalette::WindowText, QColor(0, 255, 0));
    siteLink->setPalette(lime);
    siteLink->setCursor(Qt::PointingHandCursor);
    siteLink->setText(about::siteDomain());
    siteLink->setToolTip(about::siteRoot().toString());
    // A QLabel has no click signal; eventFilter turns a left-button release inside the label into
    // siteLinkClicked.
    siteLink->installEventFilter(this);

    rainTimer = new QTimer(this);
    NAME_BY_MEMBER(rainTimer);
    connect(rainTimer, &QTimer::timeout, this, &AboutWindow::rainTick);
    slideTimer = new QTimer(this);
    NAME_BY_MEMBER(slideTimer);
    slideTimer->setInterval(5);
    slideTimer->setTimerType(Qt::PreciseTimer);
    connect(slideTimer, &QTimer::timeout, this, &AboutWindow::slideStep);

    infoMenu = new QMenu(this);
    NAME_BY_MEMBER(infoMenu);
    // setUpContents replaces these English texts with translated ones.
    creditsAction = infoMenu->addAction(QStringLiteral("Acknowledgements..."));
    uninstallAction = infoMenu->addAction(QStringLiteral("How to uninstall..."));
    licenseAction = infoMenu->addAction(QStringLiteral("License..."));
    NAME_BY_MEMBER(creditsAction);
    NAME_BY_MEMBER(uninstallAction);
    NAME_BY_MEMBER(licenseAction);
    connect(creditsAction, &QAction::triggered, this, &AboutWindow::creditsTriggered);
    connect(uninstallAction, &QAction::triggered, this, &AboutWindow::uninstallTriggered);
    connect(licenseAction, &QAction::triggered, this, &AboutWindow::licenseTriggered);
    connect(okButton, &QPushButton::clicked, this, &AboutWindow::okClicked);
    connect(infoButton, &QPushButton::clicked, this, &AboutWindow::infoClicked);

    // Dragging works on the window and the panel's pictures and text.
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(hiddenPicture),
                       static_cast<QWidget*>(centralPanel), static_cast<QWidget*>(programIcon),
                       static_cast<QWidget*>(productLabel), static_cast<QWidget*>(logo)})
        w->installEventFilter(this);
}

void AboutWindow::setUpContents() {
    // Set before setCharCount and startRain, because resetRain hands rainChars_ to the surface.
    rainChars_ = QStringLiteral("tvn");
    rain_.setCharCount(static_cast<int>(rainChars_.size()));
    startRain();
    const QString product = names_.productName;
    QString caption = Translate(QStringLiteral("About %s"));
    const qsizetype at = caption.indexOf(QLatin1String("%s"));
    // Only the first %s is replaced; a translation without one is used as it stands.
    if (at >= 0) caption.replace(at, 2, product);
    setWindowTitle(caption);
    productLabel->setText(product + QLatin1Char(' ') + names_.shortVersion);
    okButton->setText(Translate(QStringLiteral("OK")));
    infoButton->setText(Translate(QStringLiteral("Info")));
    creditsAction->setText(Translate(QStringLiteral("Acknowledgements...")));
    uninstallAction->setText(Translate(QStringLiteral("How to uninstall...")));
    licenseAction->setText(Translate(QStringLiteral("License...")));
    renderImages();
    // Centres the hidden panel in the fixed client area: ((446 - 324) / 2, (374 - 220) / 2) = (61,
    // 77).
    hiddenPanel->move((width() - hiddenPanel->width()) / 2, (height() - hiddenPanel->height()) / 2);
}

void AboutWindow::renderImages() {
    const qreal dpr = devicePixelRatioF();
    // Recorded so that dpiCheck can tell when the ratio has changed since the last render.
    imageDpr_ = dpr;
    logo->clear();
    logo->setPixmap(renderSvg(QStringLiteral(":/icons/logo.svg"), kLogoSize, dpr));
    hiddenPicture->clear();
    hiddenPicture->setPixmap(renderSvg(QStringLiteral(":/icons/cat.svg"), kHiddenPictureSize, dpr));
    // The application's icon, sharp at this DPI too.
    QIcon icon = QApplication::windowIcon();
    // Falls back to the bundled icon when the application has no window icon.
    if (icon.isNull()) icon = QIcon(QStringLiteral(":/icons/loadrix.svg"));
    programIcon->setPixmap(icon.pixmap(QSize(32, 32), dpr));
}

// ---- rain ----

void AboutWindow::startRain() {
    rain_.setTickNumber(0);
    // The grid is sized once from the outer size. Before the window is first
    // shown the window system has not framed it yet: take the frame of our
    // parent's window, which it has.
    QSize outer = frameGeometry().size();
    // Equal sizes mean the window has no frame yet, so the decoration size of the parent's window
    // is added as an estimate of this window's frame.
    if (outer == size() && parentWidget()) {
        const QWidget* w = parentWidget()->window();
        outer += w->frameGeometry().size() - w->size();
    }
    outerWidth = outer.width();
    outerHeight = outer.height();
    resetRain();
    // One rain step every 50 ms.
    rainTimer->setInterval(50);
    rainTimer->start();
}

void AboutWindow::resetRain() {
    // The surface follows the client size and ratio, while the grid keeps the outer size that
    // startRain stored.
    surface_.reset(size(), devicePixelRatioF(), rainFont(font()), rainChars_);
    rain_.setUpGrid(outerWidth, outerHeight);
    update();
}

void AboutWindow::rainTick() {
    rain_.tick(surface_);
    updateRainArea();
}

void AboutWindow::updateRainArea() {
    // Recomputed only when a panel moved, so a tick allocates nothing here.
    const QRect panel = centralPanel->isVisible() ? centralPanel->geometry() : QRect();
    const QRect hidden = hiddenPanel->isVisible() ? hiddenPanel->geometry() : QRect();
    // Compares against the three rectangles from which the cached region was built.
    if (rect() != rainAreaFor_[0] || panel != rainAreaFor_[1] || hidden != rainAreaFor_[2]) {
        rainArea_ = QRegion(rect()).subtracted(QRegion(panel)).subtracted(QRegion(hidden));
        rainAreaFor_[0] = rect();
        rainAreaFor_[1] = panel;
        rainAreaFor_[2] = hidden;
    }
    update(rainArea_);
}

void AboutWindow::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QImage& img = surface_.image();
    const qreal dpr = img.devicePixelRatio();
    // With WA_OpaquePaintEvent nothing clears the background. Black is therefore painted first
    // when the image is missing or is not exactly the client size times the ratio, for example
    // 892x748 for 446x374 at ratio 2.0.
    if (img.isNull() || img.size() != (QSizeF(size()) * dpr).toSize()) p.fillRect(rect(), Qt::black);
    // Some window systems change the pixel density without telling us
    // through a screen change.
    if (!qFuzzyCompare(devicePixelRatioF(), imageDpr_))
        QMetaObject::invokeMethod(this, &AboutWindow::dpiCheck, Qt::QueuedConnection);
    for (const QRect& r : event->region()) {
        // Each logical rectangle is mapped to the image's device pixels using the image's own
        // ratio.
        const QRectF source(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr);
        p.drawImage(QRectF(r), img, source);
    }
}

void AboutWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Keeps the surface the same size as the client area.
    resetRain();
}

// ---- DPI ----

void AboutWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QWindow* w = windowHandle()) {
        // UniqueConnection keeps repeated shows from connecting dpiCheck more than once.
        connect(w, &QWindow::screenChanged, this, &AboutWindow::dpiCheck, Qt::UniqueConnection);
        // Spontaneous shows come from the window system, for example when the window is restored,
        // and they leave its position alone.
        if (const QScreen* s = w->screen(); s && !event->spontaneous()) {
            // Centred on the screen, not over the main window.
            const QRect avail = s->availableGeometry();
            const QSize outer = frameGeometry().size();
            move(avail.center() - QPoint(outer.width() / 2, outer.height() / 2));
        }
    }
    okButton->setFocus();
    // The window may open on a screen whose ratio differs from the one the constructor rendered
    // the pictures at.
    dpiCheck();
}

bool AboutWindow::event(QEvent* event) {
    // Queued so that the check runs after Qt has finished handling the screen change.
    if (event->type() == QEvent::ScreenChangeInternal)
        QMetaObject::invokeMethod(this, &AboutWindow::dpiCheck, Qt::QueuedConnection);
    return QDialog::event(event);
}

void AboutWindow::dpiCheck() {
    // imageDpr_ starts at 0, but renderImages in the constructor sets it before any check can run.
    if (!qFuzzyCompare(devicePixelRatioF(), imageDpr_)) pixelDensityChanged();
}

void AboutWindow::pixelDensityChanged() {
    renderImages();
    // The rain's image and glyphs follow the new pixel density.
    resetRain();
}

// ---- hidden picture ----

void AboutWindow::iconDoubleClicked() {
    // A double click during the slide is ignored.
    if (slideTimer->isActive()) return;
    hiddenPanel->show();
    // The hidden panel lies under the central panel, which then slides off to the right to reveal
    // it.
    hiddenPanel->stackUnder(centralPanel);
    slideTimer->start();
}

void AboutWindow::slideStep() {
    centralPanel->move(centralPanel->x() + 5, centralPanel->y());
    // Starting from x = 48, the panel passes 446 after 80 steps, at x = 448, and the timer stops;
    // at 5 ms per step that is about 0.4 s.
    if (width() < centralPanel->x()) slideTimer->stop();
}

void AboutWindow::hiddenPictureDoubleClicked() {
    if (slideTimer->isActive()) return;
    hiddenPanel->hide();
    // Puts the panel back at its starting place, x = (446 - 350) / 2 = 48.
    centralPanel->move((width() - centralPanel->width()) / 2, centralPanel->y());
}

// ---- Info menu, pages, closing ----

void AboutWindow::okClicked() {
    close();
}

void AboutWindow::infoClicked() {
    showDropDownMenu(infoButton, infoMenu);
}

void AboutWindow::showDropDownMenu(QPushButton* button, QMenu* menu) {
    // The press that closes the menu also clicks the button: do not reopen.
    if (button == lastMenuButton_ && menu == lastMenu_ && tickCount() - lastMenuClosedAt_ < 100u) {
        lastMenuButton_ = nullptr;
        lastMenu_ = nullptr;
        return;
    }
    const QPoint at = button->mapToGlobal(QPoint(0, button->height()));
    // The button may be destroyed while the menu blocks; this guard keeps a dangling pointer out
    // of the stored fields.
    const QPointer<QPushButton> alive(button);
    popupMenu(menu, at);
    // Taken after popupMenu returns, which is when the menu has closed.
    lastMenuClosedAt_ = tickCount();
    lastMenuButton_ = alive ? button : nullptr;
    lastMenu_ = alive ? menu : nullptr;
}

void AboutWindow::creditsTriggered() {
    plat::userIO().openUrl(about::creditsPage());
}

void AboutWindow::uninstallTriggered() {
    plat::userIO().openUrl(about::uninstallPage());
}

void AboutWindow::siteLinkClicked() {
    plat::userIO().openUrl(about::siteRoot());
}

void AboutWindow::licenseTriggered() {
    const QString path = about::findLicenseFile(licenseFolders);
    if (!path.isEmpty()) {
        // The desktop's viewer for a local text file.
        plat::userIO().openUrl(QUrl::fromLocalFile(path));
        return;
    }
    plat::userIO().messageBox(this, Translate(QStringLiteral("File not found!")),
                              Translate(QStringLiteral("License")), plat::MsgIcon::Error, plat::MbOk);
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((watched == okButton || watched == infoButton) && type == QEvent::KeyPress) {
        // Other keys pass on to the button.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        return false;
    }
    if (watched == siteLink) {
        if (type == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            // The click counts only when the left button is released inside the label, so dragging
            // off the label cancels it.
            if (me->button() == Qt::LeftButton && siteLink->rect().contains(me->position().toPoint()))
                siteLinkClicked();
            return true;
        }
        // Presses and double clicks are eaten too, so they never reach the central panel and never
        // start a window drag.
        return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    }
    // Any other object falls through to the default filter.
    if (watched != this && watched != hiddenPicture && watched != centralPanel && watched != programIcon &&
        watched != productLabel && watched != logo)
        return QDialog::eventFilter(watched, event);
    switch (type) {
        case QEvent::MouseButtonDblClick: {
            if (watched == programIcon) iconDoubleClicked();
            if (watched == hiddenPicture) hiddenPictureDoubleClicked();
            // Double clicks on the other drag targets are swallowed as well.
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            // Right-button presses are eaten without starting a drag.
            if (me->button() != Qt::RightButton) {
                dragFrom_ = me->globalPosition().toPoint();
                dragging_ = true;
            }
            return true;
        }
        case QEvent::MouseMove: {
            if (!dragging_) return true;
            const QPoint p = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            // The window moves by the mouse's change in screen position since the last move.
            move(pos() + p - dragFrom_);
            dragFrom_ = p;
            return true;
        }
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            return true;
        default:
            return QDialog::eventFilter(watched, event);
    }
}

void showAboutWindow(const ProgramNames& names, QWidget* parent) {
    auto* window = new AboutWindow(names, parent);
    window->exec();
}
