#include "gui/planning/resultsdelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/tables/fillbar.h"

QRect ResultsDelegate::barRect(const QRect& rect, double share, Qt::LayoutDirection direction) {
    const int width = int(std::lround(rect.width() * std::clamp(share, 0.0, 1.0)));
    if (width <= 0) return {};
    // One pixel off the bottom edge, where the grid line goes.
    QRect bar(rect.left(), rect.top(), width, std::max(0, rect.height() - 1));
    if (direction == Qt::RightToLeft) bar.moveRight(rect.right());
    return bar;
}

void ResultsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const QVariant share = index.data(FillFractionRole);
    if (!share.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
    } else {
        // Background first, then the bar, then the text over both; the
        // style would otherwise paint a selected row's background over the bar.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                                : QPalette::Inactive;
        // On the highlight of a selected row the highlight colour would not
        // show; the selected text's colour does.
        QColor colour = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Highlight);
        colour.setAlphaF(float(kBarOpacity));
        // The bar's scale is the part of the cell that shows: a column cut
        // by the list's edge still tells 81 % from 96 %.
        QRect shown = opt.rect;
        if (const auto* view = qobject_cast<const QAbstractItemView*>(widget))
            shown = shown.intersected(view->viewport()->rect());
        const QRect cell = shown.isEmpty() ? opt.rect : shown;
        const QVariant weightShare = index.data(FillWeightFractionRole);
        if (!weightShare.isValid()) {
            const QRect bar = barRect(cell, share.toDouble(), opt.direction);
            if (!bar.isEmpty()) painter->fillRect(bar, colour);
        } else {
            // Both fills, volume above weight, so the tighter shows at a glance.
            QRect upper = cell, lower = cell;
            upper.setBottom(cell.top() + cell.height() / 2 - 1);
            lower.setTop(cell.top() + cell.height() / 2);
            const QRect volumeBar = barRect(upper.adjusted(0, 0, 0, 1), share.toDouble(), opt.direction);
            const QRect weightBar = barRect(lower, weightShare.toDouble(), opt.direction);
            if (!volumeBar.isEmpty()) painter->fillRect(volumeBar, colour);
            QColor weightColour = colour;
            weightColour.setAlphaF(std::min(1.0f, float(kBarOpacity) * 1.6f));
            if (!weightBar.isEmpty()) painter->fillRect(weightBar, weightColour);
        }

        // The text with its selected colours, the background already painted.
        if (selected) {
            opt.palette.setColor(QPalette::Text, opt.palette.color(group, QPalette::HighlightedText));
            opt.state &= ~QStyle::State_Selected;
        }
        opt.backgroundBrush = Qt::NoBrush;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

    // Report-style grid lines: each cell draws its right and bottom edge.
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight));
    const QRect r = option.rect;
    painter->drawLine(r.topRight(), r.bottomRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}
