#include "gui/about/aboutbox.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>
#include <QWindow>
#include <chrono>

#include "core/i18n/catalogue.h"
#include "core/startup.h"
#include "gui/icons.h"
#include "gui/platform/userio.h"

QPointer<TAboutBox> AboutBox;

namespace {

constexpr QSize kClientSize(446, 374);
constexpr QSize kLogoSize(344, 105);
constexpr QSize kEggSize(320, 214);

QFont pixelFont(QFont f, int pixels) {
    f.setPixelSize(pixels);
    return f;
}

// The font of the rain: the window's face at the largest pixel size whose
// cells are at most one grid row high.
QFont rainFont(const QFont& base) {
    QFont f = base;
    for (int px = rain::kCharHeight; px > 4; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).height() <= rain::kCharHeight) break;
    }
    return f;
}

QPixmap renderSvg(const QString& resource, const QSize& size, qreal dpr) {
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
    return static_cast<std::uint32_t>(ms.count());
}

const char kButtonStyle[] =
    "QPushButton { color: white; background-color: #1c1c1c; border: 1px solid #5c5c5c;"
    " border-radius: 3px; padding: 0 4px; }"
    "QPushButton:hover { background-color: #2a2a2a; border-color: #8a8a8a; }"
    "QPushButton:pressed { background-color: #0e0e0e; }"
    "QPushButton:focus { border-color: #32cd32; }";

}  // namespace

TAboutBox::TAboutBox(const ProgramNames& names, QWidget* parent) : QDialog(parent), names_(names) {
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // The rain image covers the whole client area on every paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setModal(true);
    setFixedSize(kClientSize);
    setFont(pixelFont(font(), 11));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    popupMenu = [](QMenu* menu, const QPoint& at) { menu->exec(at); };
    tickCount = systemTickCount;
    LicenseFolders = about::licenseFolders();

    buildLayout();
    FormCreate();
}

void TAboutBox::buildLayout() {
    ensureResources();
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Light, QColor(0x9a, 0x9a, 0x9a));
    dark.setColor(QPalette::Midlight, QColor(0x6a, 0x6a, 0x6a));
    dark.setColor(QPalette::Dark, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));

    PanelEgg = new QFrame(this);
    PanelEgg->setObjectName(QStringLiteral("PanelEgg"));
    PanelEgg->setGeometry(QRect(QPoint(0, 0), QSize(324, 220)));
    PanelEgg->setPalette(dark);
    PanelEgg->setAutoFillBackground(true);
    PanelEgg->hide();
    ImageEgg = new QLabel(PanelEgg);
    ImageEgg->setGeometry(QRect(QPoint(2, 3), kEggSize));
    ImageEgg->setScaledContents(true);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(48, 42, 350, 291);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setPalette(dark);
    Panel1->setAutoFillBackground(true);

    Image2 = new QLabel(Panel1);
    Image2->setGeometry(QRect(QPoint(3, 4), kLogoSize));
    Image2->setScaledContents(true);

    Bevel1 = new QFrame(Panel1);
    Bevel1->setGeometry(9, 122, 34, 34);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setLineWidth(1);
    Bevel1->setPalette(dark);

    Image1 = new QLabel(Panel1);
    Image1->setGeometry(10, 123, 32, 32);
    Image1->setAlignment(Qt::AlignCenter);

    Label2 = new QLabel(Panel1);
    Label2->setGeometry(49, 122, 290, 40);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setFont(pixelFont(font(), 16));
    Label2->setPalette(dark);

    BitBtn1 = new QPushButton(Panel1);
    BitBtn1->setGeometry(49, 224, 122, 33);
    BitBtn2 = new QPushButton(Panel1);
    BitBtn2->setGeometry(177, 224, 122, 33);
    for (QPushButton* b : {BitBtn1, BitBtn2}) {
        b->setFont(pixelFont(font(), 16));
        b->setStyleSheet(QString::fromLatin1(kButtonStyle));
        b->setFocusPolicy(Qt::StrongFocus);
        b->installEventFilter(this);
    }
    BitBtn1->setDefault(true);
    // The arrow at the button's right side, as a drop-down button shows it.
    BitBtn2->setIcon(QIcon(QStringLiteral(":/icons/arrow.svg")));
    BitBtn2->setIconSize(QSize(16, 16));
    BitBtn2->setLayoutDirection(Qt::RightToLeft);
    setTabOrder(BitBtn1, BitBtn2);

    Label5 = new QLabel(Panel1);
    Label5->setGeometry(4, 274, 342, 13);
    Label5->setAlignment(Qt::AlignCenter);
    QFont link = pixelFont(font(), 11);
    link.setUnderline(true);
    Label5->setFont(link);
    QPalette lime = dark;
    lime.setColor(QPalette::WindowText, QColor(0, 255, 0));
    Label5->setPalette(lime);
    Label5->setCursor(Qt::PointingHandCursor);
    Label5->setText(about::siteDomain());
    Label5->setToolTip(about::siteRoot().toString());
    Label5->installEventFilter(this);

    tmTimer = new QTimer(this);
    connect(tmTimer, &QTimer::timeout, this, &TAboutBox::tmTimerTimer);
    TimerEgg = new QTimer(this);
    TimerEgg->setInterval(5);
    TimerEgg->setTimerType(Qt::PreciseTimer);
    connect(TimerEgg, &QTimer::timeout, this, &TAboutBox::TimerEggTimer);

    PopupMenu1 = new QMenu(this);
    Credits1 = PopupMenu1->addAction(QStringLiteral("Acknowledgements..."));
    Howtouninstall1 = PopupMenu1->addAction(QStringLiteral("How to uninstall..."));
    LicensePrivacyPolicy1 = PopupMenu1->addAction(QStringLiteral("License..."));
    connect(Credits1, &QAction::triggered, this, &TAboutBox::Credits1Click);
    connect(Howtouninstall1, &QAction::triggered, this, &TAboutBox::Howtouninstall1Click);
    connect(LicensePrivacyPolicy1, &QAction::triggered, this, &TAboutBox::LicensePrivacyPolicy1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TAboutBox::BitBtn2Click);

    // Dragging works on the window and the panel's pictures and text.
    for (QWidget* w :
         {static_cast<QWidget*>(this), static_cast<QWidget*>(ImageEgg), static_cast<QWidget*>(Panel1),
          static_cast<QWidget*>(Image1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(Image2)})
        w->installEventFilter(this);
}

void TAboutBox::FormCreate() {
    MatrixChars = QStringLiteral("tvn");
    matrix_.setCharCount(static_cast<int>(MatrixChars.size()));
    StartMatrix();
    const QString product = names_.productName;
    QString caption = Translate(QStringLiteral("About %s"));
    const qsizetype at = caption.indexOf(QLatin1String("%s"));
    if (at >= 0) caption.replace(at, 2, product);
    setWindowTitle(caption);
    Label2->setText(product + QLatin1Char(' ') + names_.shortVersion);
    BitBtn1->setText(Translate(QStringLiteral("OK")));
    BitBtn2->setText(Translate(QStringLiteral("Info")));
    Credits1->setText(Translate(QStringLiteral("Acknowledgements...")));
    Howtouninstall1->setText(Translate(QStringLiteral("How to uninstall...")));
    LicensePrivacyPolicy1->setText(Translate(QStringLiteral("License...")));
    HighDPIImageYukle();
    PanelEgg->move((width() - PanelEgg->width()) / 2, (height() - PanelEgg->height()) / 2);
}

void TAboutBox::HighDPIImageYukle() {
    const qreal dpr = devicePixelRatioF();
    imageDpr_ = dpr;
    Image2->clear();
    Image2->setPixmap(renderSvg(QStringLiteral(":/icons/logo.svg"), kLogoSize, dpr));
    ImageEgg->clear();
    ImageEgg->setPixmap(renderSvg(QStringLiteral(":/icons/cat.svg"), kEggSize, dpr));
    // The application's icon, sharp at this DPI too.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = QIcon(QStringLiteral(":/icons/loadrix.svg"));
    Image1->setPixmap(icon.pixmap(QSize(32, 32), dpr));
}

// ---- rain ----

void TAboutBox::StartMatrix() {
    matrix_.setMatrixTick(0);
    // The grid is sized once from the outer size. Before the window is first
    // shown the window system has not framed it yet: take the frame of our
    // parent's window, which it has.
    QSize outer = frameGeometry().size();
    if (outer == size() && parentWidget()) {
        const QWidget* w = parentWidget()->window();
        outer += w->frameGeometry().size() - w->size();
    }
    bitmapWidth = outer.width();
    bitmapHeight = outer.height();
    SetupMatrix();
    tmTimer->setInterval(50);
    tmTimer->start();
}

void TAboutBox::SetupMatrix() {
    surface_.reset(size(), devicePixelRatioF(), rainFont(font()), MatrixChars);
    matrix_.SetupMatrix(bitmapWidth, bitmapHeight);
    update();
}

void TAboutBox::tmTimerTimer() {
    matrix_.UpdateMatrix(surface_);
    updateRainArea();
}

void TAboutBox::updateRainArea() {
    // Recomputed only when a panel moved, so a tick allocates nothing here.
    const QRect panel = Panel1->isVisible() ? Panel1->geometry() : QRect();
    const QRect egg = PanelEgg->isVisible() ? PanelEgg->geometry() : QRect();
    if (rect() != rainAreaFor_[0] || panel != rainAreaFor_[1] || egg != rainAreaFor_[2]) {
        rainArea_ = QRegion(rect()).subtracted(QRegion(panel)).subtracted(QRegion(egg));
        rainAreaFor_[0] = rect();
        rainAreaFor_[1] = panel;
        rainAreaFor_[2] = egg;
    }
    update(rainArea_);
}

void TAboutBox::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QImage& img = surface_.image();
    const qreal dpr = img.devicePixelRatio();
    if (img.isNull() || img.size() != (QSizeF(size()) * dpr).toSize()) p.fillRect(rect(), Qt::black);
    // Some window systems change the pixel density without telling us
    // through a screen change.
    if (!qFuzzyCompare(devicePixelRatioF(), imageDpr_))
        QMetaObject::invokeMethod(this, &TAboutBox::dpiCheck, Qt::QueuedConnection);
    for (const QRect& r : event->region()) {
        const QRectF source(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr);
        p.drawImage(QRectF(r), img, source);
    }
}

void TAboutBox::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

void TAboutBox::FormResize() {
    SetupMatrix();
}

// ---- DPI ----

void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QWindow* w = windowHandle()) {
        connect(w, &QWindow::screenChanged, this, &TAboutBox::dpiCheck, Qt::UniqueConnection);
        if (const QScreen* s = w->screen(); s && !event->spontaneous()) {
            // Centred on the screen, not over the main window.
            const QRect avail = s->availableGeometry();
            const QSize outer = frameGeometry().size();
            move(avail.center() - QPoint(outer.width() / 2, outer.height() / 2));
        }
    }
    BitBtn1->setFocus();
    dpiCheck();
}

bool TAboutBox::event(QEvent* event) {
    if (event->type() == QEvent::ScreenChangeInternal)
        QMetaObject::invokeMethod(this, &TAboutBox::dpiCheck, Qt::QueuedConnection);
    return QDialog::event(event);
}

void TAboutBox::dpiCheck() {
    if (!qFuzzyCompare(devicePixelRatioF(), imageDpr_)) FormAfterMonitorDpiChanged();
}

void TAboutBox::FormAfterMonitorDpiChanged() {
    HighDPIImageYukle();
    // The rain's image and glyphs follow the new pixel density.
    SetupMatrix();
}

// ---- hidden picture ----

void TAboutBox::Image1DblClick() {
    if (TimerEgg->isActive()) return;
    PanelEgg->show();
    PanelEgg->stackUnder(Panel1);
    TimerEgg->start();
}

void TAboutBox::TimerEggTimer() {
    Panel1->move(Panel1->x() + 5, Panel1->y());
    if (width() < Panel1->x()) TimerEgg->stop();
}

void TAboutBox::ImageEggDblClick() {
    if (TimerEgg->isActive()) return;
    PanelEgg->hide();
    Panel1->move((width() - Panel1->width()) / 2, Panel1->y());
}

// ---- Info menu, pages, closing ----

void TAboutBox::BitBtn1Click() {
    close();
}

void TAboutBox::BitBtn2Click() {
    ShowDropDownMenu(BitBtn2, PopupMenu1);
}

void TAboutBox::ShowDropDownMenu(QPushButton* button, QMenu* menu) {
    // The press that closes the menu also clicks the button: do not reopen.
    if (button == LastPopupButton && menu == LastPopupMenu && tickCount() - LastPopupTick < 100u) {
        LastPopupButton = nullptr;
        LastPopupMenu = nullptr;
        return;
    }
    const QPoint at = button->mapToGlobal(QPoint(0, button->height()));
    const QPointer<QPushButton> alive(button);
    popupMenu(menu, at);
    LastPopupTick = tickCount();
    LastPopupButton = alive ? button : nullptr;
    LastPopupMenu = alive ? menu : nullptr;
}

void TAboutBox::Credits1Click() {
    plat::userIO().openUrl(about::creditsPage());
}

void TAboutBox::Howtouninstall1Click() {
    plat::userIO().openUrl(about::uninstallPage());
}

void TAboutBox::Label5Click() {
    plat::userIO().openUrl(about::siteRoot());
}

void TAboutBox::LicensePrivacyPolicy1Click() {
    const QString path = about::findLicenseFile(LicenseFolders);
    if (!path.isEmpty()) {
        // The desktop's viewer for a local text file.
        plat::userIO().openUrl(QUrl::fromLocalFile(path));
        return;
    }
    plat::userIO().messageBox(this, Translate(QStringLiteral("File not found!")),
                              Translate(QStringLiteral("License")), plat::MsgIcon::Error, plat::MbOk);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((watched == BitBtn1 || watched == BitBtn2) && type == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        return false;
    }
    if (watched == Label5) {
        if (type == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton && Label5->rect().contains(me->position().toPoint()))
                Label5Click();
            return true;
        }
        return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    }
    if (watched != this && watched != ImageEgg && watched != Panel1 && watched != Image1 &&
        watched != Label2 && watched != Image2)
        return QDialog::eventFilter(watched, event);
    switch (type) {
        case QEvent::MouseButtonDblClick: {
            if (watched == Image1) Image1DblClick();
            if (watched == ImageEgg) ImageEggDblClick();
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() != Qt::RightButton) {
                const QPoint p = me->globalPosition().toPoint();
                dx = p.x();
                dy = p.y();
                dragging = true;
            }
            return true;
        }
        case QEvent::MouseMove: {
            if (!dragging) return true;
            const QPoint p = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            move(x() + p.x() - dx, y() + p.y() - dy);
            dx = p.x();
            dy = p.y();
            return true;
        }
        case QEvent::MouseButtonRelease:
            dragging = false;
            return true;
        default:
            return QDialog::eventFilter(watched, event);
    }
}

void showAboutBox(const ProgramNames& names, QWidget* parent) {
    auto* box = new TAboutBox(names, parent);
    AboutBox = box;
    box->exec();
}
