#pragma once
#include <QLabel>
#include <QList>
#include <QStringList>

class QFont;
class QHeaderView;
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

// Sets each section to its design width scaled, or wider for its header text.
void fitSections(QHeaderView& header, const QList<int>& designWidths);
// Sets the sections to their design widths scaled, as fitSections does, and
// then shares out `available` pixels: when the sections would not fit, every
// section but the last gives up room down to its header text, and the last
// takes what is left, never less than its own header text.
void fitSectionsInto(QHeaderView& header, const QList<int>& designWidths, int available);
// Widens or narrows the last section to take the rest of `available`, never
// below its header text; the others keep their widths.
void fitLastSection(QHeaderView& header, int available);
// Widens (never narrows) each column to its widest cell among the rows
// 0..rows-1, up to the width of the view.
void widenColumnsToContents(QTableView& view, int rows);

// A status-bar panel: it asks for its design width and shrinks, when space is
// short, never below its text.
class StatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent = nullptr);
    void setPreferredWidth(int width);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int preferred_ = 0;
};

}  // namespace textfit
