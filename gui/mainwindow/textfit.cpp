#include "gui/mainwindow/textfit.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <cmath>

namespace textfit {

double widthFactor(const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(QString::fromLatin1(kReferenceText)) / kReferenceDesignWidth;
}

int scaledWidth(int designWidth, const QFont& font) {
    return int(std::lround(designWidth * widthFactor(font)));
}

int buttonWidthFor(QPushButton& button, const QStringList& texts) {
    const QString shown = button.text();
    int needed = 0;
    // The button's own size hint knows the style's padding and the icon.
    for (const QString& t : texts) {
        button.setText(t);
        needed = std::max(needed, button.sizeHint().width());
    }
    button.setText(shown);
    return needed;
}

void fitButton(QPushButton& button, int designWidth, const QStringList& texts) {
    const int height = button.height();
    button.setFixedSize(std::max(scaledWidth(designWidth, button.font()), buttonWidthFor(button, texts)),
                        height);
}

void fitSections(QHeaderView& header, const QList<int>& designWidths) {
    for (int i = 0; i < designWidths.size() && i < header.count(); ++i)
        header.resizeSection(
            i, std::max(scaledWidth(designWidths[i], header.font()), header.sectionSizeHint(i)));
}

void fitSectionsInto(QHeaderView& header, const QList<int>& designWidths, int available) {
    const int count = std::min(int(designWidths.size()), header.count());
    if (count == 0) return;
    const int last = count - 1;
    QList<int> wanted, least;
    int wantedSum = 0, leastSum = 0;
    for (int i = 0; i < last; ++i) {
        least.append(header.sectionSizeHint(i));
        wanted.append(std::max(scaledWidth(designWidths[i], header.font()), least[i]));
        wantedSum += wanted[i];
        leastSum += least[i];
    }
    // What the others may have: all they want if the last keeps its text,
    // else their texts and a share of what is left, in proportion to what
    // each wanted beyond its text.
    const int room = available - header.sectionSizeHint(last);
    const int spare = std::max(0, room - leastSum), extra = wantedSum - leastSum;
    for (int i = 0; i < last; ++i) {
        int width = wanted[i];
        if (room < wantedSum && extra > 0)
            width = least[i] + int(std::floor(double(spare) * (wanted[i] - least[i]) / extra));
        header.resizeSection(i, width);
    }
    fitLastSection(header, available);
}

void fitLastSection(QHeaderView& header, int available) {
    const int last = header.count() - 1;
    if (last < 0) return;
    const int others = header.sectionPosition(last) - header.sectionPosition(0);
    header.resizeSection(last, std::max(header.sectionSizeHint(last), available - others));
}

void widenColumnsToContents(QTableView& view, int rows) {
    const QAbstractItemModel* model = view.model();
    if (!model) return;
    const QFontMetrics fm(view.font());
    // A cell's text plus the room the item view keeps around it.
    const int padding =
        2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) + view.showGrid();
    const int limit = std::max(view.viewport()->width(), 100);
    bool widened = false;
    for (int col = 0; col < model->columnCount(); ++col) {
        int widest = 0;
        for (int row = 0; row < rows && row < model->rowCount(); ++row)
            widest = std::max(widest, fm.horizontalAdvance(model->index(row, col).data().toString()));
        const int wanted = std::min(widest + padding, limit);
        if (wanted > view.columnWidth(col)) {
            view.setColumnWidth(col, wanted);
            widened = true;
        }
    }
    // The scroll bars' ranges now, not later: a scroll that follows at once
    // must be able to reach the new positions.
    if (widened) view.doItemsLayout();
}

StatusPanel::StatusPanel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StatusPanel::setPreferredWidth(int width) {
    preferred_ = width;
    updateGeometry();
}

QSize StatusPanel::sizeHint() const {
    const QSize own = QLabel::sizeHint();
    return {std::max(preferred_, own.width()), own.height()};
}

QSize StatusPanel::minimumSizeHint() const {
    // The whole text: a label without word wrap asks for no less.
    return QLabel::sizeHint();
}

}  // namespace textfit
