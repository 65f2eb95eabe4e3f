#pragma once
#include <QObject>
#include <QString>
#include <functional>

class GridModel;
class QAbstractItemView;

namespace exchange {

// Lets a table take one local file dropped on it and hand its path to open;
// every other drop is refused and changes nothing. The file is opened after
// the drop has finished, so a message box of the open command does not hold
// up the program the file came from.
class TableDropOpener : public QObject {
    Q_OBJECT
public:
    TableDropOpener(QAbstractItemView* table, std::function<void(const QString&)> open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> open_;
};

class TableHost;

// A file dropped on the table opens as its Open does (Open Loads for the
// load table, loads, Open Containers for the other).
void installOpenOnDrop(TableHost& host, QAbstractItemView& table, GridModel& model, int columns, bool loads);

}  // namespace exchange
