#pragma once
// The feedback window: a short text to the maker, with an optional like or
// dislike rating and an e-mail address for a reply.
#include <QDialog>
#include <QFrame>
#include <QPointer>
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

class TFeedbackForm : public QDialog {
    Q_OBJECT
public:
    explicit TFeedbackForm(const ProgramNames& names, QWidget* parent = nullptr);

    void Image1Click();
    void Image2Click();
    void BitBtn1Click();

    QFrame* Panel3 = nullptr;
    feedback::RatingPanel* Panel4 = nullptr;  // "I like it!": the picture and its text
    QLabel* Image1 = nullptr;
    feedback::RatingPanel* Panel5 = nullptr;  // "I dislike it!": the picture and its text
    QLabel* Image2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QFrame* Panel2 = nullptr;
    feedback::GlyphButton* BitBtn1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const ProgramNames names_;
    void buildLayout();
    void FormCreate();
    void placeControls();
    bool Memo1KeyDown(QKeyEvent* event);
    bool BitBtn1KeyDown(QKeyEvent* event);
    bool Edit1KeyPress(QKeyEvent* event);
};

// The window while it is open.
extern QPointer<TFeedbackForm> FeedbackForm;

// Opens a new, empty feedback window modally; returns when it has closed.
void showFeedbackForm(const ProgramNames& names, QWidget* parent);
