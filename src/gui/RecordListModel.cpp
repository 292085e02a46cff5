/*
 * A six-column table model over the archive that caches only the record count, set by Refresh, and
 * reads every cell straight from the archive by row. Key edits are not written here: setData emits
 * KeyEdited and judges the edit by whether the row's key changed.
 */
#include "gui/RecordListModel.hpp"

#include "gui/AppIcons.hpp"
#include "gui/QtText.hpp"
#include "tasks/Extras.hpp"
#include "io/DateTime.hpp"

namespace vx {

TRecordListModel::TRecordListModel(TQrex& archive, QObject* parent) : QAbstractTableModel(parent), FArchive(archive) {}

int TRecordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }
int TRecordListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

// Views see added or removed records only after this reset, since rowCount returns the cached
// count.
void TRecordListModel::Refresh() {
    beginResetModel();
    FRows = FArchive.RecordCount();
    endResetModel();
}

QVariant TRecordListModel::data(const QModelIndex& index, int role) const {
    const int i = index.row();
    // Rows past the cached count give no data, which keeps reads within the count the views were
    // told.
    if (!index.isValid() || i >= FRows) return {};
    if (role == Qt::DecorationRole && index.column() == 0) {
        switch (FArchive.RecordType(i)) {
        case rtImage: return AppIcon(TAppIcon::RecordImage);
        case rtFont: return AppIcon(TAppIcon::RecordFont);
        default: return AppIcon(TAppIcon::RecordFile);
        }
    }
    // The two size columns are right-aligned.
    if (role == Qt::TextAlignmentRole && (index.column() == 3 || index.column() == 4))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
    case 0: return KeyText(FArchive.RecordKey(i));
    case 1: return ToQString(RecordTypeText(FArchive.RecordType(i)));
    case 2: return ToQString(DateTimeText(FArchive.RecordDate(i)));
    case 3: return ToQString(SizeText(FArchive.RecordOrigSize(i)));
    case 4: return ToQString(SizeText(FArchive.RecordPhysSize(i)));
    // Column 5, the Secure column, shows yes or no.
    default: return FArchive.RecordSecure(i) ? QStringLiteral("yes") : QStringLiteral("no");
    }
}

QVariant TRecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const titles[6] = {"Key Identifier", "Type", "Date and Time", "Size", "On Disk", "Secure"};
    // Anything but the six horizontal display titles gives an empty value.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 5) return {};
    return QString::fromLatin1(titles[section]);
}

Qt::ItemFlags TRecordListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid()) f |= Qt::ItemIsDragEnabled; // records drag out as files
    // Only the key column can be edited.
    if (index.column() == 0) f |= Qt::ItemIsEditable;
    return f;
}

bool TRecordListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only key edits of listed rows are handled.
    if (role != Qt::EditRole || index.column() != 0 || index.row() >= FRows) return false;
    const std::string before = FArchive.RecordKey(index.row());
    emit KeyEdited(index.row(), value.toString());
    // The edit is kept when the archive now holds the new key; a refused
    // edit leaves the row with its key, since nothing here changes it.
    const std::string after = FArchive.RecordKey(index.row());
    if (after == before) return false;
    emit dataChanged(index, index);
    return true;
}

}  // namespace vx
