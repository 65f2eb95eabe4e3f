#include "gui/mainwindow/textfit.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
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

WrappingHeader::WrappingHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}

void WrappingHeader::setWrapping(bool on) {
    // Only a header with a text that can break takes two lines.
    bool breakable = false;
    for (int i = 0; on && !breakable && model() && i < count(); ++i)
        breakable = model()->headerData(i, orientation()).toString().contains(QLatin1Char(' '));
    on = on && breakable;
    if (on == wrapping_) return;
    wrapping_ = on;
    // The sections' hints and the header's height follow, and the view
    // makes room for the header's new height.
    if (count() > 0) headerDataChanged(orientation(), 0, count() - 1);
    if (auto* view = qobject_cast<QAbstractItemView*>(parentWidget())) view->doItemsLayout();
    viewport()->update();
}

QString WrappingHeader::shownText(int logicalIndex) const {
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    if (!wrapping_ || text.contains(QLatin1Char('\n'))) return text;
    // The break at a space that makes the wider line narrowest.
    const QFontMetrics fm(font());
    QString best = text;
    int bestWidth = fm.horizontalAdvance(text);
    for (qsizetype i = text.indexOf(QLatin1Char(' ')); i >= 0; i = text.indexOf(QLatin1Char(' '), i + 1)) {
        const QString first = text.left(i), second = text.mid(i + 1);
        const int width = std::max(fm.horizontalAdvance(first), fm.horizontalAdvance(second));
        if (width < bestWidth) {
            bestWidth = width;
            best = first + QLatin1Char('\n') + second;
        }
    }
    return best;
}

QSize WrappingHeader::sectionSizeFromContents(int logicalIndex) const {
    if (!wrapping_ || !model()) return QHeaderView::sectionSizeFromContents(logicalIndex);
    // The base measures the text as the model gives it; measure the text as
    // shown, with the same padding.
    const QString text = model()->headerData(logicalIndex, orientation()).toString();
    const QFontMetrics fm(font());
    const QSize base = QHeaderView::sectionSizeFromContents(logicalIndex);
    const QSize oneLine = fm.size(0, text), shown = fm.size(0, shownText(logicalIndex));
    // Every section as high as two lines, so the header row has one height.
    return {base.width() - oneLine.width() + shown.width(),
            base.height() - oneLine.height() + 2 * fm.lineSpacing()};
}

void WrappingHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (wrapping_) option->text = shownText(logicalIndex);
}

void fitSectionsInto(QHeaderView& header, const QList<int>& designWidths, int available,
                     const QList<int>& entryWidths) {
    const int count = std::min(int(designWidths.size()), header.count());
    if (count == 0) return;
    // The least of a section: its header text, and its entries where given.
    const auto leastOf = [&](int i) { return std::max(header.sectionSizeHint(i), entryWidths.value(i)); };
    if (auto* wrapping = qobject_cast<WrappingHeader*>(&header)) {
        // On one line where the texts fit so, else on two.
        wrapping->setWrapping(false);
        int oneLine = 0;
        for (int i = 0; i < count; ++i) oneLine += leastOf(i);
        wrapping->setWrapping(oneLine > available);
    }
    const int last = count - 1;
    QList<int> wanted, least;
    int wantedSum = 0, leastSum = 0;
    for (int i = 0; i < last; ++i) {
        least.append(leastOf(i));
        wanted.append(std::max(scaledWidth(designWidths[i], header.font()), least[i]));
        wantedSum += wanted[i];
        leastSum += least[i];
    }
    // What the others may have: all they want if the last keeps its text,
    // else their texts and a share of what is left, in proportion to what
    // each wanted beyond its text.
    const int room = available - leastOf(last);
    const int spare = std::max(0, room - leastSum), extra = wantedSum - leastSum;
    for (int i = 0; i < last; ++i) {
        int width = wanted[i];
        if (room < wantedSum && extra > 0)
            width = least[i] + int(std::floor(double(spare) * (wanted[i] - least[i]) / extra));
        header.resizeSection(i, width);
    }
    fitLastSection(header, available, entryWidths.value(last));
}

void fitLastSection(QHeaderView& header, int available, int least) {
    const int last = header.count() - 1;
    if (last < 0) return;
    const int others = header.sectionPosition(last) - header.sectionPosition(0);
    header.resizeSection(last, std::max({header.sectionSizeHint(last), least, available - others}));
}

namespace {
// A cell's text plus the room the item view keeps around it.
int cellPadding(const QTableView& view) {
    return 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) + view.showGrid();
}
}  // namespace

int entryWidth(const QTableView& view, int column, int rows) {
    const QAbstractItemModel* model = view.model();
    if (!model) return 0;
    // The text's width as the item view lays it out (a fraction of a pixel
    // more, and it cuts the text with "…"), rounded up.
    const QFontMetricsF fm(view.font());
    qreal widest = 0;
    for (int row = 0; row < rows && row < model->rowCount(); ++row)
        widest = std::max(widest, fm.horizontalAdvance(model->index(row, column).data().toString()));
    return widest > 0 ? int(std::ceil(widest)) + cellPadding(view) : 0;
}

void widenColumnsToContents(QTableView& view, int rows) {
    const QAbstractItemModel* model = view.model();
    if (!model) return;
    const int limit = std::max(view.viewport()->width(), 100);
    bool widened = false;
    for (int col = 0; col < model->columnCount(); ++col) {
        const int wanted = std::min(entryWidth(view, col, rows), limit);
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
    setTextFormat(Qt::PlainText);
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
    // Room for "…" alone, whatever the text: the panels never set the
    // window's least width.
    const QMargins m = contentsMargins();
    return {2 * frameWidth() + m.left() + m.right() + 2 * margin() +
                fontMetrics().horizontalAdvance(QStringLiteral("\u2026")),
            QLabel::minimumSizeHint().height()};
}

int StatusPanel::neededWidth() const {
    return QLabel::sizeHint().width();
}

QString StatusPanel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

void StatusPanel::paintEvent(QPaintEvent* event) {
    // The frame as a label draws it, then the text, cut where it must be.
    QFrame::paintEvent(event);
    updateToolTip();
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, int(QStyle::visualAlignment(layoutDirection(), alignment())),
                          palette(), isEnabled(), shownText(), foregroundRole());
}

void StatusPanel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateToolTip();
}

void StatusPanel::updateToolTip() {
    const QString tip = shownText() == text() ? QString() : text();
    if (toolTip() != tip) setToolTip(tip);
}

}  // namespace textfit

namespace textfit {

StatusRowLayout::StatusRowLayout(QWidget* parent) : QLayout(parent) {}

StatusRowLayout::~StatusRowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void StatusRowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* StatusRowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* StatusRowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int StatusRowLayout::count() const {
    return int(items_.size());
}

QSize StatusRowLayout::total(bool least) const {
    const QMargins m = contentsMargins();
    int width = m.left() + m.right() + std::max(0, int(items_.size()) - 1) * spacing(), height = 0;
    for (const QLayoutItem* item : items_) {
        const QSize s = least ? item->minimumSize() : item->sizeHint();
        width += s.width();
        height = std::max(height, s.height());
    }
    return {width, height + m.top() + m.bottom()};
}

QSize StatusRowLayout::sizeHint() const {
    return total(false);
}

QSize StatusRowLayout::minimumSize() const {
    return total(true);
}

QList<int> StatusRowLayout::share(const QList<int>& wanted, const QList<int>& needed, const QList<int>& least,
                                  int available) {
    const qsizetype n = wanted.size();
    QList<int> out(n);
    qint64 wantedSum = 0, neededSum = 0, leastSum = 0;
    QList<int> need(n), low(n);
    for (qsizetype i = 0; i < n; ++i) {
        low[i] = least[i];
        need[i] = std::max(needed[i], low[i]);
        wantedSum += std::max(wanted[i], need[i]);
        neededSum += need[i];
        leastSum += low[i];
    }
    if (wantedSum <= available) {
        for (qsizetype i = 0; i < n; ++i) out[i] = std::max(wanted[i], need[i]);
        return out;
    }
    if (neededSum <= available) {
        // Every text whole; the room beyond the texts shared by what each wanted beyond its text.
        const qint64 spare = available - neededSum, extra = wantedSum - neededSum;
        for (qsizetype i = 0; i < n; ++i)
            out[i] = need[i] + int(extra > 0 ? spare * (std::max(wanted[i], need[i]) - need[i]) / extra : 0);
        return out;
    }
    // Texts cut: each gives up a share of what it needs beyond its least, by that amount.
    const qint64 room = std::max<qint64>(0, available - leastSum), over = neededSum - leastSum;
    for (qsizetype i = 0; i < n; ++i) out[i] = low[i] + int(over > 0 ? room * (need[i] - low[i]) / over : 0);
    return out;
}

void StatusRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<int> wanted, needed, least;
    for (QLayoutItem* item : items_) {
        wanted.append(item->sizeHint().width());
        least.append(item->minimumSize().width());
        const auto* panel = qobject_cast<const StatusPanel*>(item->widget());
        needed.append(panel ? panel->neededWidth() : item->sizeHint().width());
    }
    const int available = area.width() - std::max(0, int(items_.size()) - 1) * spacing();
    const QList<int> widths = share(wanted, needed, least, available);
    int x = area.left();
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const int height = std::min(area.height(), items_[i]->maximumSize().height());
        items_[i]->setGeometry(QRect(x, area.top(), widths[i], height));
        x += widths[i] + spacing();
    }
}

}  // namespace textfit
