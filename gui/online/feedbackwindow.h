#pragma once
// The feedback window: a short text to the maker, with an optional like or
// dislike rating and an e-mail address for a reply.
#include <QDialog>
#include <QFrame>
#include <QPushButton>

#include "core/startup.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace feedback {

// A rating panel: a picture at its left and a caption; plain or selected.
class RatingPanel : public QFrame {
    Q_OBJECT
public:
    RatingPanel(const QString& picture, QWidget* parent);
    QString text() const { return text_; }
    void setText(const QString& text);
    QLabel* image() const { return image_; }
    // Selected: highlight colours and a lowered bevel; plain: the button
    // face, window text and a raised bevel.
    void setSelected(bool selected);
    bool isSelected() const;
    // The caption's width in pixels; for layout checks.
    int captionWidth() const;
signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect captionRect() const;
    // The colours and bevel of the current state in the current theme.
    void applyLook();
    QLabel* image_;
    QString text_;
    bool pressed_ = false;
    // The rating itself; the look only shows it.
    bool selected_ = false;
    bool applyingLook_ = false;
};

// A push button whose picture sits 5 pixels from its left edge, the caption
// centred in the room to its right.
class GlyphButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace feedback

class FeedbackWindow : public QDialog {
    Q_OBJECT
public:
    explicit FeedbackWindow(const ProgramNames& names, QWidget* parent = nullptr);

    void chooseLike();     // Image1Click
    void chooseDislike();  // Image2Click
    void send();           // BitBtn1Click

    QFrame* ratingBar = nullptr;                    // Panel3: the two ratings at the top
    feedback::RatingPanel* likePanel = nullptr;     // Panel4: "I like it!", the picture and its text
    QLabel* likePicture = nullptr;                  // Image1
    feedback::RatingPanel* dislikePanel = nullptr;  // Panel5: "I dislike it!", the picture and its text
    QLabel* dislikePicture = nullptr;               // Image2
    QLabel* headingLabel = nullptr;                 // Label1
    QLabel* questionLabel = nullptr;                // Label2
    QPlainTextEdit* messageEdit = nullptr;          // Memo1
    QFrame* emailBar = nullptr;                     // Panel1
    QLabel* emailLabel = nullptr;                   // Label3
    QLineEdit* emailEdit = nullptr;                 // Edit1
    QFrame* sendBar = nullptr;                      // Panel2
    feedback::GlyphButton* sendButton = nullptr;    // BitBtn1

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const ProgramNames names_;
    void buildLayout();
    // The title and the texts in the current language.
    void translateTexts();  // FormCreate
    void placeControls();
    bool messageKeyDown(QKeyEvent* event);     // Memo1KeyDown
    bool sendButtonKeyDown(QKeyEvent* event);  // BitBtn1KeyDown
    bool emailKeyPress(QKeyEvent* event);      // Edit1KeyPress
};

// Opens a new, empty feedback window modally; returns when it has closed.
void showFeedbackWindow(const ProgramNames& names, QWidget* parent);
