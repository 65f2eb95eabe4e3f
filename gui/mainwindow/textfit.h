#pragma once
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QStringList>

class QFont;
class QPushButton;
class QTableView;

// Widths of the window layout were drawn for the original font; the desktop's
// font is usually wider, and translations longer. These helpers scale a
// design width to the font in use and let a control grow to its text, so
// nothing a user must read is cut off.
namespace textfit {

// The design font is Tahoma at 11 pixels. Its ten figures all advance by
// 1118/2048 em, exactly 6 pixels at that size, so the reference text
// "0123456789" is 60 pixels wide in it. Figures are chosen because every
// font sets them at one width, which makes the measurement independent of
// letter frequencies; the factor is what that text measures in the font in
// use divided by 60.
inline constexpr char kReferenceText[] = "0123456789";
inline constexpr int kReferenceDesignWidth = 60;

// Actual width of the reference text over its design width.
double widthFactor(const QFont& font);
// A width of the layout (in pixels at 96 DPI) scaled to the font.
int scaledWidth(int designWidth, const QFont& font);

// The width the button needs to show each of texts in full, with its icon.
int buttonWidthFor(QPushButton& button, const QStringList& texts);
// Sets the button's width: its design width scaled, or wider for its texts.
void fitButton(QPushButton& button, int designWidth, const QStringList& texts);

// A header whose section texts can go on two lines: a list with more or
// longer headers than its width takes on one line (a translation, another
// column) keeps every header whole by breaking the longer ones at a space.
class WrappingHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit WrappingHeader(Qt::Orientation orientation, QWidget* parent = nullptr);
    // On: each section's text breaks where it is narrowest on two lines
    // (stays off where no text has a space to break at).
    void setWrapping(bool on);
    bool wrapping() const { return wrapping_; }
    // The section's text as shown: on two lines while wrapping, where that
    // is narrower.
    QString shownText(int logicalIndex) const;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;

private:
    bool wrapping_ = false;
};

// Sets each section to its design width scaled, or wider for its header text.
void fitSections(QHeaderView& header, const QList<int>& designWidths);
// Sets the sections to their design widths scaled, as fitSections does, and
// then shares out `available` pixels: when the sections would not fit, every
// section but the last gives up room down to its header text, and the last
// takes what is left, never less than its own header text. A WrappingHeader
// whose texts do not fit on one line takes them on two. entryWidths, where
// given, are least widths of the sections as well (their entries whole).
void fitSectionsInto(QHeaderView& header, const QList<int>& designWidths, int available,
                     const QList<int>& entryWidths = {});
// Widens or narrows the last section to take the rest of `available`, never
// below its header text nor below `least`; the others keep their widths.
void fitLastSection(QHeaderView& header, int available, int least = 0);
// The width column needs to show its widest cell among the rows 0..rows-1
// whole, with the room the item view keeps around a cell's text.
int entryWidth(const QTableView& view, int column, int rows);
// Widens (never narrows) each column to its widest cell among the rows
// 0..rows-1, up to the width of the view.
void widenColumnsToContents(QTableView& view, int rows);

// A status-bar panel: it asks for its design width, or more for a longer
// text, and shrinks when space is short; a text it cannot show whole ends
// in "…", the whole of it in the tooltip. Its least width is the same for
// every text, so no text widens the window.
class StatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent = nullptr);
    void setPreferredWidth(int width);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text as painted: whole, or cut with "…".
    QString shownText() const;
    // The width that shows the whole text.
    int neededWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The tooltip holds the whole text while the panel shows it cut.
    void updateToolTip();
    int preferred_ = 0;
};

// The status bar's row of panels: each gets its wanted width (its design
// width, or its text) while the row has room; when it has not, the room
// beyond the texts goes first, and then each text gives up a share by its
// length, cut with "…". Its least size is the panels' least sizes, whatever
// they show. Widgets other than panels keep their size hints.
class StatusRowLayout : public QLayout {
public:
    explicit StatusRowLayout(QWidget* parent = nullptr);
    ~StatusRowLayout() override;
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

    // The widths the items get in a row `available` pixels wide (without
    // margins and spacing): wanted, needed (the text whole) and least, each
    // per item.
    static QList<int> share(const QList<int>& wanted, const QList<int>& needed, const QList<int>& least,
                            int available);

private:
    QSize total(bool least) const;
    QList<QLayoutItem*> items_;
};

}  // namespace textfit
