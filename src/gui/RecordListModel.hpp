// The record list: a table model over the container's index, so that an
// archive of 100 000 records lists at once.
#pragma once

#include "archive/VornexaDb.hpp"

#include <QAbstractTableModel>

namespace vx {

class TRecordListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TRecordListModel(TQrex& archive, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Rebuilds the rows from the container's index.
    void Refresh();
    static constexpr int ColumnWidths[6] = {140, 70, 120, 60, 60, 50};

signals:
    // The user typed a new key for a row. The receiver renames the record or
    // refuses; the row then shows whatever key the archive holds.
    void KeyEdited(int row, const QString& text);

private:
    TQrex& FArchive;
    int FRows = 0;
};

}  // namespace vx
