/*
 * Keeps the import candidates in a list and shows them as a table with one more row, which has no
 * entry behind it. A path written to that row appends an entry, while a path list replaces,
 * inserts or removes rows through SetPathList. New and changed paths go through DetectEntry, which
 * fills in program and name and signals the change to the views.
 */
#include "importers/importer-model.hpp"

#include "importers/import-busy-work.hpp"
#include "importers/importer-registry.hpp"
#include "shell/locale-text.hpp"

namespace {

constexpr int kColumnCount = 4;

} // namespace

int ImporterModel::rowCount(const QModelIndex &parent) const
{
	// A table: cells have no children, or views would see an endless tree.
	if (parent.isValid())
		return 0;
	// With three entries, rows 0 to 2 hold files and row 3 is the empty one.
	return int(options.size()) + 1;
}

int ImporterModel::columnCount(const QModelIndex &) const
{
	return kColumnCount;
}

QVariant ImporterModel::data(const QModelIndex &index, int role) const
{
	if (!index.isValid())
		return QVariant();
	const int row = index.row();
	// The empty row has no entry, so it must be answered before options is indexed.
	if (row >= int(options.size()))
		return role == EmptyRole ? QVariant(true) : QVariant();

	const ImporterEntry &entry = options[row];
	const auto column = ImporterColumn(index.column());
	switch (role) {
	case Qt::DisplayRole:
		if (column == ImporterColumn::Name)
			return entry.name;
		if (column == ImporterColumn::Path)
			return entry.path;
		if (column == ImporterColumn::Program)
			return entry.program;
		break;
	// The path has no value under this role; its delegate fills the editor from the display role.
	case Qt::EditRole:
		if (column == ImporterColumn::Name)
			return entry.name;
		break;
	case Qt::CheckStateRole:
		// An entry without a program text shows as unchecked, whatever its selected flag says.
		if (column == ImporterColumn::Selected)
			return (!entry.program.isEmpty() && entry.selected) ? Qt::Checked : Qt::Unchecked;
		break;
	case EmptyRole:
		return entry.empty;
	default:
		break;
	}
	return QVariant();
}

Qt::ItemFlags ImporterModel::flags(const QModelIndex &index) const
{
	Qt::ItemFlags result = QAbstractTableModel::flags(index);
	if (!index.isValid())
		return result;
	const auto column = ImporterColumn(index.column());
	// Name and check box need an entry to write to, so the empty row offers only its path for
	// editing.
	const bool lastRow = index.row() >= int(options.size());
	if (column == ImporterColumn::Path)
		result |= Qt::ItemIsEditable;
	else if (column == ImporterColumn::Selected && !lastRow)
		result |= Qt::ItemIsUserCheckable;
	else if (column == ImporterColumn::Name && !lastRow)
		result |= Qt::ItemIsEditable;
	return result;
}

QVariant ImporterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
	if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
		return QVariant();
	switch (ImporterColumn(section)) {
	case ImporterColumn::Name:
		return LocaleText("Name");
	case ImporterColumn::Path:
		return LocaleText("Importer.Path");
	case ImporterColumn::Program:
		return LocaleText("Importer.Program");
	default:
		return QVariant();
	}
}

void ImporterModel::DetectEntry(int row)
{
	if (row < 0 || row >= int(options.size()))
		return;
	// A copy, to compare with the row's path once the work is done.
	const QString path = options[row].path;
	if (!path.isEmpty()) {
		const std::string file = path.toStdString();
		std::string programId;
		std::string name;
		// A large collection takes a while to read.
		RunImportWork([&] {
			programId = DetectCollectionProgram(file);
			name = CollectionNameFromFile(file, programId);
		});
		// The result belongs to the path it was read from. If the row is gone or holds another
		// path by now, it is dropped.
		if (row >= int(options.size()) || options[row].path != path)
			return;
		ImporterEntry &entry = options[row];
		entry.empty = false;
		entry.program = LocaleText(programId.c_str());
		entry.name = QString::fromStdString(name);
	} else {
		// The row stays in the list; only its empty flag tells the views that it holds no file.
		ImporterEntry &entry = options[row];
		entry.program.clear();
		entry.name.clear();
		entry.selected = false;
		entry.empty = true;
	}
	emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void ImporterModel::SetPathList(int row, QStringList paths)
{
	const int count = int(options.size());
	// An empty list means removal. The empty last row has nothing to remove, so there it does
	// nothing.
	if (paths.isEmpty()) {
		if (row < count) {
			beginRemoveRows(QModelIndex(), row, row);
			options.removeAt(row);
			endRemoveRows();
		}
		return;
	}

	int first = count;
	if (row < count) {
		options[row].path = paths.takeFirst();
		DetectEntry(row);
		if (paths.isEmpty())
			return;
		first = row;
	}

	// The bounds are inclusive. Given x, y and z for existing row 1, x replaces the path there,
	// then y and z are inserted as rows 1 and 2, which moves x to row 3.
	const int last = first + int(paths.size()) - 1;
	beginInsertRows(QModelIndex(), first, last);
	for (int i = 0; i < int(paths.size()); i++) {
		ImporterEntry entry;
		entry.path = paths[i];
		entry.selected = true;
		options.insert(first + i, entry);
	}
	endInsertRows();
	// Detection emits dataChanged, so it waits until the views know the new rows.
	for (int i = first; i <= last; i++)
		DetectEntry(i);
}

bool ImporterModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
	if (!index.isValid())
		return false;
	const int row = index.row();
	const int count = int(options.size());

	if (role == PathListRole) {
		SetPathList(row, value.toStringList());
	} else if (row >= count) {
		const QString path = value.toString();
		if (!path.isEmpty()) {
			ImporterEntry entry;
			entry.path = path;
			// Paths added under AutoPathRole start unselected, those added under other roles
			// selected.
			entry.selected = role != AutoPathRole;
			// The old empty row becomes the entry; a new empty row appears below it.
			beginInsertRows(QModelIndex(), count + 1, count + 1);
			options.append(entry);
			endInsertRows();
			// The count was taken before the append, so it is the new entry's row.
			DetectEntry(count);
		}
	} else {
		switch (ImporterColumn(index.column())) {
		case ImporterColumn::Path:
			options[row].path = value.toString();
			DetectEntry(row);
			break;
		case ImporterColumn::Name:
			options[row].name = value.toString();
			break;
		case ImporterColumn::Selected:
			// Qt::Checked arrives as 2 and Qt::Unchecked as 0.
			options[row].selected = value.toInt() != 0;
			break;
		default:
			break;
		}
	}

	// After a removal the given index may point past the end.
	if (row < rowCount()) {
		const QModelIndex changed = this->index(row, index.column());
		emit dataChanged(changed, changed);
	}
	return true;
}
