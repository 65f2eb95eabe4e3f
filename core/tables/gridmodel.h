#pragma once
#include <QAbstractTableModel>
#include <QStringList>

#include "core/tables/gridcells.h"

// The cells of one table as a Qt model. Two ways to write a cell: the
// in-place editor (setData, which announces the edit through cellEdited) and
// setCell for every other writer (no edit event). Every change of any cell,
// whoever wrote it, raises changeCount and emits cellsChanged: the window's
// calculation pushes the tables to its worker on it.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    GridModel(int columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Data rows are 1..999 (model row = row - 1); row 0 is the header.
    QString cell(int col, qint64 row) const;
    void setCell(int col, qint64 row, const QString& text);
    void setHeaders(const QStringList& headers);
    QString header(int col) const { return headers_.value(col); }
    // Empties every data cell (one change notification).
    void clearAll();

    const GridCells& cells() const { return cells_; }
    quint64 changeCount() const { return changes_; }

signals:
    // Any cell changed, whoever wrote it.
    void cellsChanged();
    // The in-place editor stored value into (col, row).
    void cellEdited(int col, int row, const QString& value);

private:
    GridCells cells_;
    QStringList headers_;
    quint64 changes_ = 0;
};
