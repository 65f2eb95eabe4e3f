#include "gui/online/feedbackwindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QWindow>
#include <exception>
#include <memory>
#include <thread>

#include "core/i18n/catalogue.h"
#include "core/online/feedback.h"
#include "core/online/webrequest.h"
#include "core/startup.h"
#include "gui/icons.h"
#include "gui/platform/userio.h"

QPointer<TFeedbackForm> FeedbackForm;

namespace feedback {

namespace {

constexpr QSize kClientSize(525, 326);
constexpr int kMargin = 3;
constexpr int kGlyphLeft = 5;
constexpr QSize kPanelPicture(32, 32);
constexpr QSize kButtonPicture(24, 24);

QFont pixelFont(QFont f, int pixels, bool bold = false) {
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// The application-starting cursor while the window waits for the answer,
// restored however the wait ends.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// While installed on the application, the user's input reaches no window:
// it is dropped, not kept for later.
class InputSwallower : public QObject {
public:
    InputSwallower() { qApp->installEventFilter(this); }
    ~InputSwallower() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::InputMethod:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletMove:
            case QEvent::TabletRelease:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return true;
            case QEvent::Close:
                // The window system's close button is input too.
                return event->spontaneous();
            default:
                return false;
        }
    }
};

// Posts the request from a worker thread while this thread waits with its
// event loop running for everything but input: the windows keep painting,
// the user's input is dropped. Returns the answer (empty when there was
// none).
QString sendWithoutInput(const QString& endpoint, const QStringList& request) {
    auto answer = std::make_shared<QString>();
    QEventLoop loop;
    InputSwallower swallow;
    std::thread worker([answer, endpoint, request, &loop] {
        try {
            *answer = postFeedback(endpoint, request);
        } catch (const std::exception&) {
            answer->clear();
        }
        // The loop lives until this thread has been joined.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return *answer;
}

}  // namespace

// ---- RatingPanel ----

RatingPanel::RatingPanel(const QString& picture, QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    setFont(pixelFont(font(), 16));
    image_ = new QLabel(this);
    image_->setScaledContents(true);
    image_->setCursor(Qt::PointingHandCursor);
    // A click on the picture is a click on the panel.
    image_->installEventFilter(this);
    image_->setProperty("picture", picture);
    setSelected(false);
}

void RatingPanel::setText(const QString& text) {
    text_ = text;
    update();
}

void RatingPanel::setSelected(bool selected) {
    selected_ = selected;
    applyLook();
}

void RatingPanel::applyLook() {
    // The panel's own colours, not the style's: only the border is drawn by
    // the style.
    const bool selected = selected_;
    applyingLook_ = true;
    const QPalette system = QApplication::palette();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, system.color(selected ? QPalette::Highlight : QPalette::Button));
    pal.setColor(QPalette::WindowText,
                 system.color(selected ? QPalette::HighlightedText : QPalette::WindowText));
    setPalette(pal);
    applyingLook_ = false;
    setFrameShadow(selected ? QFrame::Sunken : QFrame::Raised);
    update();
}

bool RatingPanel::isSelected() const {
    return selected_;
}

bool RatingPanel::event(QEvent* event) {
    const bool handled = QFrame::event(event);
    // A new theme reaches the panel as a change of the colours it inherits:
    // the same state, shown in the new theme's colours.
    const QEvent::Type t = event->type();
    if ((t == QEvent::PaletteChange || t == QEvent::ApplicationPaletteChange) && !applyingLook_) applyLook();
    return handled;
}

int RatingPanel::captionWidth() const {
    return fontMetrics().horizontalAdvance(text_);
}

QRect RatingPanel::captionRect() const {
    const QRect inner = contentsRect();
    const int left = image_->geometry().right() + 1 + kMargin;
    // Centred on the panel, moved right of the picture when it would cover it.
    const int w = captionWidth();
    if (inner.center().x() - w / 2 >= left) return inner;
    return QRect(left, inner.top(), inner.right() + 1 - left, inner.height());
}

void RatingPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(captionRect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

void RatingPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed_ = true;
    QFrame::mousePressEvent(event);
}

void RatingPanel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) emit clicked();
}

bool RatingPanel::eventFilter(QObject* watched, QEvent* event) {
    const bool mouse =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
    if (watched == image_ && mouse) {
        // Only a mouse event may be read as one.
        auto* m = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
            pressed_ = true;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && m->button() == Qt::LeftButton) {
            const bool click = pressed_ && image_->rect().contains(m->position().toPoint());
            pressed_ = false;
            if (click) emit clicked();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---- GlyphButton ----

QSize GlyphButton::sizeHint() const {
    const QSize base = QPushButton::sizeHint();
    return QSize(kGlyphLeft + iconSize().width() + fontMetrics().horizontalAdvance(text()) + 2 * kGlyphLeft,
                 base.height());
}

void GlyphButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    const QIcon glyph = opt.icon;
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButton, opt);
    const QSize is = iconSize();
    const QRect glyphRect(kGlyphLeft, (height() - is.height()) / 2, is.width(), is.height());
    if (!glyph.isNull())
        p.drawPixmap(glyphRect,
                     glyph.pixmap(is, devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled));
    const QRect textRect(glyphRect.right() + 1, 0, width() - glyphRect.right() - 1 - kGlyphLeft, height());
    p.drawItemText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), caption,
                   QPalette::ButtonText);
}

}  // namespace feedback

using namespace feedback;

// ---- TFeedbackForm ----

TFeedbackForm::TFeedbackForm(const ProgramNames& names, QWidget* parent) : QDialog(parent), names_(names) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Every use of the command gets a fresh, empty window.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setFixedSize(kClientSize);
    setFont(pixelFont(font(), 11));
    buildLayout();
    FormCreate();
    placeControls();
}

void TFeedbackForm::buildLayout() {
    ensureResources();

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel4 = new RatingPanel(QStringLiteral(":/icons/like.svg"), Panel3);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setText(QLatin1String(kLikeText));
    Image1 = Panel4->image();
    Panel5 = new RatingPanel(QStringLiteral(":/icons/dislike.svg"), Panel3);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setText(QLatin1String(kDislikeText));
    Image2 = Panel5->image();
    connect(Panel4, &RatingPanel::clicked, this, &TFeedbackForm::Image1Click);
    connect(Panel5, &RatingPanel::clicked, this, &TFeedbackForm::Image2Click);

    Label1 = new QLabel(QStringLiteral("We would really appreciate your feedback."), this);
    Label1->setFont(pixelFont(font(), 16));
    Label2 = new QLabel(QStringLiteral("What did you like or dislike?"), this);
    Label2->setFont(pixelFont(font(), 13, true));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(pixelFont(font(), 13));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setTabChangesFocus(true);
    connect(Memo1->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        const int length = Memo1->document()->characterCount() - 1;
        const int excess = length - kMaxTextChars;
        if (excess <= 0 || added <= 0) return;
        // Cut what was just typed or pasted beyond the limit.
        QTextCursor c(Memo1->document());
        const int end = std::min(position + added, length);
        c.setPosition(std::max(position, end - excess));
        c.setPosition(end, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    });

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Label3 = new QLabel(QStringLiteral("Include my e-mail:"), Panel1);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setFont(pixelFont(font(), 13));
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(pixelFont(font(), 13));
    Edit1->setMaxLength(kMaxAddressChars);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    BitBtn1 = new GlyphButton(QStringLiteral("Send"), Panel2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setFont(pixelFont(font(), 16));
    BitBtn1->setIcon(QIcon(QStringLiteral(":/icons/feedback.svg")));
    BitBtn1->setIconSize(kButtonPicture);
    connect(BitBtn1, &QPushButton::clicked, this, &TFeedbackForm::BitBtn1Click);

    Memo1->installEventFilter(this);
    BitBtn1->installEventFilter(this);
    Edit1->installEventFilter(this);
    setTabOrder(Memo1, Edit1);
    setTabOrder(Edit1, BitBtn1);
}

void TFeedbackForm::FormCreate() {
    setWindowTitle(names_.productName + QLatin1Char(' ') + Translate(QStringLiteral("feedback")));
    Label1->setText(Translate(QStringLiteral("We would really appreciate your feedback.")));
    Label2->setText(Translate(QStringLiteral("What did you like or dislike?")));
    Label3->setText(Translate(QStringLiteral("Include my e-mail:")));
    BitBtn1->setText(Translate(QStringLiteral("Send")));
    Panel4->setText(Translate(QLatin1String(kLikeText)));
    Panel5->setText(Translate(QLatin1String(kDislikeText)));
}

void TFeedbackForm::placeControls() {
    const int w = kClientSize.width();
    const int h = kClientSize.height();
    Panel3->setGeometry(0, 0, w, 46);
    Panel4->setGeometry(kMargin, kMargin, 257, 40);
    Panel5->setGeometry(w - kMargin - 256, kMargin, 256, 40);
    for (RatingPanel* p : {Panel4, Panel5})
        p->image()->setGeometry(QRect(
            QPoint(p->lineWidth() + kMargin, (p->height() - kPanelPicture.height()) / 2), kPanelPicture));

    Panel2->setGeometry(0, h - 39, w, 39);
    BitBtn1->setGeometry(w - kMargin - 172, kMargin, 172, 33);
    Panel1->setGeometry(0, Panel2->y() - 30, w, 30);
    // The label grows when a translation needs more room; the address
    // field takes the rest.
    const int labelWidth = std::max(107, Label3->fontMetrics().horizontalAdvance(Label3->text()) + 6);
    Label3->setGeometry(kMargin, kMargin, labelWidth, 24);
    const int editLeft = kMargin + labelWidth + 2 * kMargin;
    Edit1->setGeometry(editLeft, kMargin, w - kMargin - editLeft, 24);

    int y = Panel3->height() + kMargin;
    for (QLabel* l : {Label1, Label2}) {
        const int lh = l->fontMetrics().height();
        l->setGeometry(kMargin, y, w - 2 * kMargin, lh);
        y += lh + 2 * kMargin;
    }
    Memo1->setGeometry(kMargin, y, w - 2 * kMargin, Panel1->y() - kMargin - y);
}

void TFeedbackForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Pictures sharp at the window's pixel density.
    for (RatingPanel* p : {Panel4, Panel5})
        p->image()->setPixmap(
            QIcon(p->image()->property("picture").toString()).pixmap(kPanelPicture, devicePixelRatioF()));
    if (!event->spontaneous()) {
        if (const QScreen* s = windowHandle() ? windowHandle()->screen() : screen()) {
            // Centred on the screen, not over the main window.
            const QRect avail = s->availableGeometry();
            const QSize outer = frameGeometry().size();
            move(avail.center() - QPoint(outer.width() / 2, outer.height() / 2));
        }
        Memo1->setFocus();
    }
}

void TFeedbackForm::Image1Click() {
    if (!Panel4->isSelected()) Panel4->setSelected(true);
    if (Panel5->isSelected()) Panel5->setSelected(false);
}

void TFeedbackForm::Image2Click() {
    if (!Panel5->isSelected()) Panel5->setSelected(true);
    if (Panel4->isSelected()) Panel4->setSelected(false);
}

void TFeedbackForm::BitBtn1Click() {
    const QString like = ratingLabel(QLatin1String(kLikeText), Panel4->text());
    const QString dislike = ratingLabel(QLatin1String(kDislikeText), Panel5->text());
    const QString body = bodyText(Memo1->toPlainText());
    QString rating;
    if (Panel4->isSelected()) rating = like;
    if (Panel5->isSelected()) rating = dislike;
    const QString text = feedbackText(rating, body);

    if (body.isEmpty()) {
        Memo1->setFocus();
        plat::userIO().beep();
        return;
    }
    const QString address = trimText(Edit1->text());
    if (!address.isEmpty() && !isValidEmail(address)) {
        Edit1->setFocus();
        plat::userIO().messageBox(this, Translate(QStringLiteral("Invalid e-mail address!")),
                                  Translate(QStringLiteral("Failure")), plat::MsgIcon::Error);
        return;
    }

    // Events run while the window waits and while its boxes are up: the
    // program may close this window (or its owner) meanwhile.
    QPointer<TFeedbackForm> self(this);
    bool success = false;
    try {
        const QStringList request = requestLines(names_.appTitle, names_.shortVersion, text, address);
        // The window waits here, painting but deaf to input; each of the
        // two attempts ends within its time-out, so the wait is bounded.
        BusyCursor busy;
        success = isOkAnswer(sendWithoutInput(FeedbackEndpoint(), request));
    } catch (const std::exception&) {
        success = false;
    }
    if (!self) return;

    if (success) {
        plat::userIO().messageBox(this,
                                  Translate(QStringLiteral("Your feedback is received.")) +
                                      QStringLiteral("\r\r") + Translate(QStringLiteral("Thank you!")),
                                  Translate(QStringLiteral("Success")), plat::MsgIcon::Information);
        if (self) close();
    } else {
        plat::userIO().messageBox(
            this,
            Translate(QStringLiteral("Something went wrong. Your feedback could not be delivered.")) +
                QStringLiteral("\r\r") + Translate(QStringLiteral("Please try again later.")),
            Translate(QStringLiteral("Failure")), plat::MsgIcon::Error);
    }
}

bool TFeedbackForm::Memo1KeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return false;
    close();
    return true;
}

bool TFeedbackForm::BitBtn1KeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return false;
    close();
    return true;
}

bool TFeedbackForm::Edit1KeyPress(QKeyEvent* event) {
    // The Escape character is swallowed, never typed.
    if (event->key() != Qt::Key_Escape && event->text() != QStringLiteral("\x1b")) return false;
    close();
    return true;
}

bool TFeedbackForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == Memo1) return Memo1KeyDown(key);
        if (watched == BitBtn1) return BitBtn1KeyDown(key);
        if (watched == Edit1) {
            // Enter in the address is no shortcut for Send: the button
            // last focused would otherwise still count as the default.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return true;
            return Edit1KeyPress(key);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFeedbackForm::keyPressEvent(QKeyEvent* event) {
    // Escape closes through the handlers of the controls only.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void showFeedbackForm(const ProgramNames& names, QWidget* parent) {
    auto* form = new TFeedbackForm(names, parent);
    FeedbackForm = form;
    form->exec();
}
