/*
 * Builds and runs the modal feedback dialog. FeedbackWindow lays out two RatingPanel choices, a
 * message field capped at kMaxTextChars, an optional address field and a GlyphButton for Send, at
 * fixed pixel positions in a 525 by 326 client area. Send checks the message and address, then
 * posts the request lines on a worker thread through sendWithoutInput, which runs a local event
 * loop under a busy cursor while an application-wide filter drops input, until the worker quits
 * the loop. Escape closes the window only through the event filter on the message, address and
 * Send controls.
 */
#include "gui/online/feedbackwindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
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
#include "gui/objectname.h"
#include "gui/platform/userio.h"

namespace feedback {

namespace {

// placeControls derives every geometry from this size, so changing it moves the bottom bars and
// stretches the message field.
constexpr QSize kClientSize(525, 326);
constexpr int kMargin = 3;
// Also the right-hand padding of a GlyphButton, counted twice in its sizeHint.
constexpr int kGlyphLeft = 5;
constexpr QSize kPanelPicture(32, 32);
constexpr QSize kButtonPicture(24, 24);

// Takes the font by value and returns an adjusted copy; pixel sizes keep text in the same units as
// the fixed pixel geometry.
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
    // Installed on qApp, so it sees the events of every object in the program.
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
                // Returning true drops the event before any window gets it.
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
    // Shared between this thread and the worker's lambda, which captures it by value.
    auto answer = std::make_shared<QString>();
    QEventLoop loop;
    InputSwallower swallow;
    // Endpoint and request are copied into the thread; the loop is taken by reference, which holds
    // because the join below comes before the loop is destroyed.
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
    // Blocks until the worker's queued quit arrives; if the worker finishes before exec starts,
    // the quit waits in the queue and ends the loop on its first pass.
    loop.exec();
    // The loop has returned, so the worker's last step, posting the quit, is over.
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
    // The resource path is kept on the label; showEvent renders it at the window's pixel density.
    image_->setProperty("picture", picture);
    // Applies the plain look at once.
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
    // setPalette sends a PaletteChange, which event() would answer with another applyLook; the
    // flag stops that recursion.
    applyingLook_ = true;
    // Colours come from the application palette, so a new theme gives new colours.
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
    // The frame handles the event first; the look is redone after.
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
    // The first column right of the picture, with a margin. For a 257-pixel panel with a 1-pixel
    // line: picture 4..35, so left is 39.
    const int left = image_->geometry().right() + 1 + kMargin;
    // Centred on the panel, moved right of the picture when it would cover it.
    const int w = captionWidth();
    // With inner 1..255 the centre is 128: a 150-pixel caption starts at 53, past 39, so the whole
    // inner rect is used; a 200-pixel one would start at 28, so it is centred in 39..255 instead.
    if (inner.center().x() - w / 2 >= left) return inner;
    return QRect(left, inner.top(), inner.right() + 1 - left, inner.height());
}

void RatingPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // The pen is the WindowText colour set by applyLook for the current state.
    p.drawText(captionRect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

void RatingPanel::mousePressEvent(QMouseEvent* event) {
    // A click counts only when the left press started on this panel.
    if (event->button() == Qt::LeftButton) pressed_ = true;
    QFrame::mousePressEvent(event);
}

void RatingPanel::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the panel after a press cancels the click.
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
            // Consumed, so the label itself never handles the press.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && m->button() == Qt::LeftButton) {
            // The release position is in the label's coordinates, so it is tested against the
            // label's own rect.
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
    // Icon inset, icon, caption and twice the inset as padding; a 24-pixel icon and a 60-pixel
    // caption give 5 + 24 + 60 + 10 = 99.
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
    // Cleared so that the style draws only the button face; icon and caption are drawn by hand
    // below.
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButton, opt);
    const QSize is = iconSize();
    const QRect glyphRect(kGlyphLeft, (height() - is.height()) / 2, is.width(), is.height());
    if (!glyph.isNull())
        p.drawPixmap(glyphRect,
                     glyph.pixmap(is, devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled));
    // From just right of the icon to the inset before the right edge: on a 172-pixel button with a
    // 24-pixel icon, x 29 and width 138.
    const QRect textRect(glyphRect.right() + 1, 0, width() - glyphRect.right() - 1 - kGlyphLeft, height());
    // TextShowMnemonic underlines an ampersand-marked letter instead of printing the ampersand.
    p.drawItemText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), caption,
                   QPalette::ButtonText);
}

}  // namespace feedback

using namespace feedback;

// ---- FeedbackWindow ----

FeedbackWindow::FeedbackWindow(const ProgramNames& names, QWidget* parent) : QDialog(parent), names_(names) {
    // Only title, system menu and close hints are kept, so the frame shows no minimize or maximize
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Every use of the command gets a fresh, empty window.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setFixedSize(kClientSize);
    setFont(pixelFont(font(), 11));
    // Texts are set before placement because the address label's width depends on its translated
    // text.
    buildLayout();
    translateTexts();
    placeControls();
}

void FeedbackWindow::buildLayout() {
    ensureResources();

    ratingBar = new QFrame(this);
    NAME_BY_MEMBER(ratingBar);
    likePanel = new RatingPanel(QStringLiteral(":/icons/like.svg"), ratingBar);
    NAME_BY_MEMBER(likePanel);
    // The untranslated key for now; translateTexts replaces it.
    likePanel->setText(QLatin1String(kLikeText));
    likePicture = likePanel->image();
    NAME_BY_MEMBER(likePicture);
    dislikePanel = new RatingPanel(QStringLiteral(":/icons/dislike.svg"), ratingBar);
    NAME_BY_MEMBER(dislikePanel);
    dislikePanel->setText(QLatin1String(kDislikeText));
    dislikePicture = dislikePanel->image();
    NAME_BY_MEMBER(dislikePicture);
    connect(likePanel, &RatingPanel::clicked, this, &FeedbackWindow::chooseLike);
    connect(dislikePanel, &RatingPanel::clicked, this, &FeedbackWindow::chooseDislike);

    headingLabel = new QLabel(QStringLiteral("We would really appreciate your feedback."), this);
    NAME_BY_MEMBER(headingLabel);
    headingLabel->setFont(pixelFont(font(), 16));
    questionLabel = new QLabel(QStringLiteral("What did you like or dislike?"), this);
    NAME_BY_MEMBER(questionLabel);
    questionLabel->setFont(pixelFont(font(), 13, true));

    messageEdit = new QPlainTextEdit(this);
    NAME_BY_MEMBER(messageEdit);
    messageEdit->setFont(pixelFont(font(), 13));
    messageEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    messageEdit->setTabChangesFocus(true);
    connect(messageEdit->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) {
                // characterCount includes the final paragraph separator, hence the minus one.
                const int length = messageEdit->document()->characterCount() - 1;
                const int excess = length - kMaxTextChars;
                // Only insertions are trimmed; the removal below reports nothing added, so this
                // lambda does not recurse.
                if (excess <= 0 || added <= 0) return;
                // Cut what was just typed or pasted beyond the limit.
                QTextCursor c(messageEdit->document());
                const int end = std::min(position + added, length);
                // The tail of the inserted run is cut. With a limit of 1000, 30 characters pasted
                // at 500 giving 1010: excess 10, end 530, start max(500, 520) = 520, so 520..530
                // goes.
                c.setPosition(std::max(position, end - excess));
                c.setPosition(end, QTextCursor::KeepAnchor);
                c.removeSelectedText();
            });

    emailBar = new QFrame(this);
    NAME_BY_MEMBER(emailBar);
    emailLabel = new QLabel(QStringLiteral("Include my e-mail:"), emailBar);
    NAME_BY_MEMBER(emailLabel);
    emailLabel->setAlignment(Qt::AlignCenter);
    emailLabel->setFont(pixelFont(font(), 13));
    emailEdit = new QLineEdit(emailBar);
    NAME_BY_MEMBER(emailEdit);
    emailEdit->setFont(pixelFont(font(), 13));
    emailEdit->setMaxLength(kMaxAddressChars);

    sendBar = new QFrame(this);
    NAME_BY_MEMBER(sendBar);
    sendButton = new GlyphButton(QStringLiteral("Send"), sendBar);
    NAME_BY_MEMBER(sendButton);
    sendButton->setFont(pixelFont(font(), 16));
    sendButton->setIcon(QIcon(QStringLiteral(":/icons/feedback.svg")));
    sendButton->setIconSize(kButtonPicture);
    connect(sendButton, &QPushButton::clicked, this, &FeedbackWindow::send);

    // Key presses of these three controls pass through eventFilter first.
    messageEdit->installEventFilter(this);
    sendButton->installEventFilter(this);
    emailEdit->installEventFilter(this);
    setTabOrder(messageEdit, emailEdit);
    setTabOrder(emailEdit, sendButton);
}

void FeedbackWindow::translateTexts() {
    setWindowTitle(names_.productName + QLatin1Char(' ') + Translate(QStringLiteral("feedback")));
    headingLabel->setText(Translate(QStringLiteral("We would really appreciate your feedback.")));
    questionLabel->setText(Translate(QStringLiteral("What did you like or dislike?")));
    emailLabel->setText(Translate(QStringLiteral("Include my e-mail:")));
    sendButton->setText(Translate(QStringLiteral("Send")));
    likePanel->setText(Translate(QLatin1String(kLikeText)));
    dislikePanel->setText(Translate(QLatin1String(kDislikeText)));
}

void FeedbackWindow::placeControls() {
    const int w = kClientSize.width();
    const int h = kClientSize.height();
    // Like panel 257 wide at x 3; dislike panel 256 wide, its right edge 3 from the window's, at x
    // 266.
    ratingBar->setGeometry(0, 0, w, 46);
    likePanel->setGeometry(kMargin, kMargin, 257, 40);
    dislikePanel->setGeometry(w - kMargin - 256, kMargin, 256, 40);
    for (RatingPanel* p : {likePanel, dislikePanel})
        p->image()->setGeometry(QRect(
            QPoint(p->lineWidth() + kMargin, (p->height() - kPanelPicture.height()) / 2), kPanelPicture));

    // Send bar at y 287, button at x 350; the address bar sits just above it, at y 257.
    sendBar->setGeometry(0, h - 39, w, 39);
    sendButton->setGeometry(w - kMargin - 172, kMargin, 172, 33);
    emailBar->setGeometry(0, sendBar->y() - 30, w, 30);
    // The label grows when a translation needs more room; the address
    // field takes the rest.
    const int labelWidth = std::max(107, emailLabel->fontMetrics().horizontalAdvance(emailLabel->text()) + 6);
    emailLabel->setGeometry(kMargin, kMargin, labelWidth, 24);
    // With the 107-pixel minimum label, the field starts at 116 and is 406 wide.
    const int editLeft = kMargin + labelWidth + 2 * kMargin;
    emailEdit->setGeometry(editLeft, kMargin, w - kMargin - editLeft, 24);

    // The two labels stack from y 49, each its font's height tall with 6 pixels between.
    int y = ratingBar->height() + kMargin;
    for (QLabel* l : {headingLabel, questionLabel}) {
        const int lh = l->fontMetrics().height();
        l->setGeometry(kMargin, y, w - 2 * kMargin, lh);
        y += lh + 2 * kMargin;
    }
    // The message field takes all the room down to 3 pixels above the address bar.
    messageEdit->setGeometry(kMargin, y, w - 2 * kMargin, emailBar->y() - kMargin - y);
}

void FeedbackWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Pictures sharp at the window's pixel density.
    for (RatingPanel* p : {likePanel, dislikePanel})
        p->image()->setPixmap(
            QIcon(p->image()->property("picture").toString()).pixmap(kPanelPicture, devicePixelRatioF()));
    // Only a show requested by the program moves the window and sets focus; a spontaneous show
    // from the window system leaves both alone.
    if (!event->spontaneous()) {
        if (const QScreen* s = windowHandle() ? windowHandle()->screen() : screen()) {
            // Centred on the screen, not over the main window.
            const QRect avail = s->availableGeometry();
            const QSize outer = frameGeometry().size();
            move(avail.center() - QPoint(outer.width() / 2, outer.height() / 2));
        }
        messageEdit->setFocus();
    }
}

void FeedbackWindow::chooseLike() {
    // A click on the panel already selected keeps it selected; the rating cannot be cleared.
    if (!likePanel->isSelected()) likePanel->setSelected(true);
    if (dislikePanel->isSelected()) dislikePanel->setSelected(false);
}

void FeedbackWindow::chooseDislike() {
    if (!dislikePanel->isSelected()) dislikePanel->setSelected(true);
    if (likePanel->isSelected()) likePanel->setSelected(false);
}

void FeedbackWindow::send() {
    const QString like = ratingLabel(QLatin1String(kLikeText), likePanel->text());
    const QString dislike = ratingLabel(QLatin1String(kDislikeText), dislikePanel->text());
    const QString body = bodyText(messageEdit->toPlainText());
    QString rating;
    // With neither panel selected the rating stays empty.
    if (likePanel->isSelected()) rating = like;
    if (dislikePanel->isSelected()) rating = dislike;
    const QString text = feedbackText(rating, body);

    // An empty body only beeps and puts focus back in the message; no box is shown.
    if (body.isEmpty()) {
        messageEdit->setFocus();
        plat::userIO().beep();
        return;
    }
    // An empty address is accepted; only a non-empty one must be valid.
    const QString address = trimText(emailEdit->text());
    if (!address.isEmpty() && !isValidEmail(address)) {
        emailEdit->setFocus();
        plat::userIO().messageBox(this, Translate(QStringLiteral("Invalid e-mail address!")),
                                  Translate(QStringLiteral("Failure")), plat::MsgIcon::Error);
        return;
    }

    // Events run while the window waits and while its boxes are up: the
    // program may close this window (or its owner) meanwhile.
    QPointer<FeedbackWindow> self(this);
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
    // The window was destroyed during the wait, so no member may be touched.
    if (!self) return;

    if (success) {
        plat::userIO().messageBox(this,
                                  Translate(QStringLiteral("Your feedback is received.")) +
                                      QStringLiteral("\r\r") + Translate(QStringLiteral("Thank you!")),
                                  Translate(QStringLiteral("Success")), plat::MsgIcon::Information);
        // The box ran events too, so the window is checked again before closing.
        if (self) close();
    } else {
        // On failure the window stays open with its text, so the user can send again.
        plat::userIO().messageBox(
            this,
            Translate(QStringLiteral("Something went wrong. Your feedback could not be delivered.")) +
                QStringLiteral("\r\r") + Translate(QStringLiteral("Please try again later.")),
            Translate(QStringLiteral("Failure")), plat::MsgIcon::Error);
    }
}

bool FeedbackWindow::messageKeyDown(QKeyEvent* event) {
    // Returning true consumes the key; any other key reaches the control.
    if (event->key() != Qt::Key_Escape) return false;
    close();
    return true;
}

bool FeedbackWindow::sendButtonKeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return false;
    close();
    return true;
}

bool FeedbackWindow::emailKeyPress(QKeyEvent* event) {
    // The Escape character is swallowed, never typed.
    if (event->key() != Qt::Key_Escape && event->text() != QStringLiteral("\x1b")) return false;
    close();
    return true;
}

bool FeedbackWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled; other events go on to the dialog.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == messageEdit) return messageKeyDown(key);
        if (watched == sendButton) return sendButtonKeyDown(key);
        if (watched == emailEdit) {
            // Enter in the address is no shortcut for Send: the button
            // last focused would otherwise still count as the default.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return true;
            return emailKeyPress(key);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FeedbackWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes through the handlers of the controls only.
    if (event->key() == Qt::Key_Escape) {
        // Accepted here so that the dialog's own Escape handling, which rejects it, never runs for
        // other controls.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void showFeedbackWindow(const ProgramNames& names, QWidget* parent) {
    // WA_DeleteOnClose frees the window when it closes, so the pointer is not used after exec
    // returns.
    auto* window = new FeedbackWindow(names, parent);
    window->exec();
}
