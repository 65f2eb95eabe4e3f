/*
 * Opens a file that is dropped onto a table view. TableDropOpener filters the view's drag and drop
 * events and accepts them only when the data holds a single local file. It queues the open
 * callback, so the callback runs after the drop event has returned. installOpenOnDrop() binds that
 * callback to openTableFile() for one table.
 */
#include "gui/exchange/tabledrop.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QTableView>

#include "core/exchange/droppedfile.h"
#include "gui/exchange/commands.h"

namespace exchange {

TableDropOpener::TableDropOpener(QAbstractItemView* table, std::function<void(const QString&)> open)
    : QObject(table), open_(std::move(open)) {
    table->viewport()->setAcceptDrops(true);
    // Drag events reach the viewport, not the view.
    table->viewport()->installEventFilter(this);
}

bool TableDropOpener::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    // The table's own handling of drags (moving cells) is not wanted here:
    // every drag event ends in this filter.
    auto* drop = static_cast<QDropEvent*>(event);
    const QString path = singleLocalFile(drop->mimeData());
    if (path.isEmpty()) {
        drop->ignore();
        return true;
    }
    // Copy is preferred so the source keeps its file; otherwise whatever action the source
    // proposed is taken.
    if (drop->possibleActions() & Qt::CopyAction)
        drop->setDropAction(Qt::CopyAction);
    else
        drop->setDropAction(drop->proposedAction());
    drop->accept();
    if (type == QEvent::Drop)
        QMetaObject::invokeMethod(
            this, [this, path] { open_(path); }, Qt::QueuedConnection);
    return true;
}

void installOpenOnDrop(TableHost& host, QAbstractItemView& table, GridModel& model, int columns, bool loads) {
    // host and model are captured by reference, so they must outlive the table.
    new TableDropOpener(&table, [&host, &model, columns, loads](const QString& path) {
        openTableFile(host, model, columns, loads, path);
    });
}

}  // namespace exchange
