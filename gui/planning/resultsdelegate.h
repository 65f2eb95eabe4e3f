#pragma once
#include <QStyledItemDelegate>

// Cells of the results list: report-style grid lines on every cell and,
// behind the text of the cell that answers FillFractionRole, a bar of that
// share of the cell's width (of its part that shows in the list) in the palette's highlight colour, faint enough
// for the text to stay readable.
class ResultsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The bar's opacity over the row's background.
    static constexpr qreal kBarOpacity = 0.28;
    // The rectangle the bar fills in a cell of rect for share (0 to 1).
    static QRect barRect(const QRect& rect, double share, Qt::LayoutDirection direction);
};
