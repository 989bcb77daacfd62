/*
 * Shows missing files with their source, new path and state, and derives the state from what is
 * written to the new path column. An empty path means missing, the clear text cleared, and other
 * paths found or replaced. After one of the latter two, setData has SearchSiblingFiles look in the
 * same folder for the files still missing, and hits come back through setData. The searchEnabled
 * flag keeps those writes from starting further searches.
 */
#include "importers/missing-files-model.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"

#include <util/platform.h>
#include <vyn-source.h>

#include <QApplication>
#include <QFont>
#include <QStyle>

namespace {

constexpr int kColumnCount = 4;

const char *StateKey(MissingFilesState state)
{
	switch (state) {
	case Found:
		return "MissingFiles.Found";
	case Replaced:
		return "MissingFiles.Replaced";
	case Cleared:
		return "MissingFiles.Cleared";
	default:
		return "MissingFiles.Missing";
	}
}

// The last part of a '/'-separated path. Read as plain text, so "#" or "?" in a name count.
QString FileNamePart(const QString &path)
{
	// Without a slash lastIndexOf gives -1, so the whole text is kept: "a/b.png" gives "b.png",
	// and "b.png" stays "b.png".
	return path.mid(path.lastIndexOf('/') + 1);
}

// Keeps the final slash, so a file name can be appended directly: "a/b.png" gives "a/".
QString FolderPart(const QString &path)
{
	return path.left(path.lastIndexOf('/') + 1);
}

// The name is looked up on each call, so a source that no longer exists gets an empty icon.
QIcon SourceIcon(const QString &name)
{
	VYNBasic *main = VYNBasic::Get();
	if (!main)
		return QIcon();
	VYNSource source = Adopt(vyn_get_source_by_name(name.toUtf8().constData()));
	if (!source)
		return QIcon();
	return main->GetSourceIcon(vyn_source_get_id(source));
}

} // namespace

MissingFilesModel::MissingFilesModel(QObject *parent)
    : QAbstractTableModel(parent), warningIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning))
{
}

int MissingFilesModel::rowCount(const QModelIndex &parent) const
{
	return parent.isValid() ? 0 : int(files.size());
}

int MissingFilesModel::columnCount(const QModelIndex &parent) const
{
	return parent.isValid() ? 0 : kColumnCount;
}

// Cleared rows are not counted, although the user has decided on them too.
int MissingFilesModel::FoundCount() const
{
	int count = 0;
	for (const MissingFileEntry &entry : files)
		if (entry.state == Found || entry.state == Replaced)
			count++;
	return count;
}

QVariant MissingFilesModel::data(const QModelIndex &index, int role) const
{
	if (!index.isValid() || index.row() >= int(files.size()))
		return QVariant();
	const MissingFileEntry &entry = files[index.row()];

	switch (index.column()) {
	case 0:
		if (role == Qt::DisplayRole)
			return entry.source;
		if (role == Qt::DecorationRole)
			return SourceIcon(entry.source);
		break;
	case 1:
		if (role == Qt::DisplayRole)
			return FileNamePart(entry.originalPath);
		if (role == Qt::ToolTipRole)
			return entry.originalPath;
		break;
	case 2:
		if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
			return entry.newPath;
		break;
	case 3:
		if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
			return LocaleText(StateKey(entry.state));
		if (role == Qt::FontRole) {
			QFont font;
			font.setWeight(QFont::Bold);
			return font;
		}
		break;
	default:
		break;
	}
	return QVariant();
}

Qt::ItemFlags MissingFilesModel::flags(const QModelIndex &index) const
{
	Qt::ItemFlags result = QAbstractTableModel::flags(index);
	if (index.isValid() && index.column() == 2)
		result |= Qt::ItemIsEditable;
	return result;
}

QVariant MissingFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
	if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
		return QVariant();
	switch (section) {
	case 0:
		return LocaleText("Basic.Main.Source");
	case 1:
		return LocaleText("MissingFiles.MissingFile");
	case 2:
		return LocaleText("MissingFiles.NewFile");
	case 3:
		return LocaleText("MissingFiles.State");
	default:
		return QVariant();
	}
}

bool MissingFilesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
	// Handled before the index checks because an invalid index is allowed here: it inserts at row
	// 0, while an index in row 2 inserts at row 3.
	if (role == InsertRole) {
		const QStringList fields = value.toStringList();
		const int row = index.isValid() ? index.row() + 1 : 0;
		MissingFileEntry entry;
		// Backslashes are replaced because FileNamePart splits only at '/'. A list that is too
		// short gives empty texts.
		entry.originalPath = fields.value(0).replace('\\', '/');
		entry.source = fields.value(1);
		beginInsertRows(QModelIndex(), row, row);
		files.insert(row, entry);
		endInsertRows();
		return true;
	}

	if (!index.isValid() || index.column() != 2 || index.row() >= int(files.size()))
		return false;

	const QString path = value.toString();
	MissingFileEntry &entry = files[index.row()];
	entry.newPath = path;
	// The choice to clear arrives as the localised text itself, so the delegate must write the
	// text of this same key.
	if (path.isEmpty()) {
		entry.state = Missing;
	} else if (path == LocaleText("MissingFiles.Clear")) {
		entry.state = Cleared;
	} else {
		// For a missing "a/logo.png", "b/logo.png" gives Found and "b/new.png" gives Replaced. The
		// entry reference must not be used after the search, whose writes can move the list to new
		// storage.
		entry.state = FileNamePart(path) == FileNamePart(entry.originalPath) ? Found : Replaced;
		if (searchEnabled)
			SearchSiblingFiles(files, path, false);
	}

	emit dataChanged(index, index);
	return true;
}

// The list is passed by value, so the loop goes by the states from before the search while setData
// changes the model's own rows. No rows are added or removed meanwhile, so the row numbers match.
void MissingFilesModel::SearchSiblingFiles(QList<MissingFileEntry> list, const QString &path, bool quiet)
{
	// The rows set below must not start searches of their own.
	searchEnabled = false;
	const QString folder = FolderPart(QString(path).replace('\\', '/'));
	// Quiet counts as already asked, which skips the question.
	bool asked = quiet;

	for (int row = 0; row < int(list.size()); row++) {
		if (list[row].state != Missing)
			continue;
		const QString name = FileNamePart(list[row].originalPath);
		// An empty name would leave just the folder as the candidate, hence the test below.
		const QString candidate = folder + name;
		if (name.isEmpty() || !os_file_exists(candidate.toUtf8().constData()))
			continue;
		if (!asked) {
			asked = true;
			// A refusal leaves the loop and not the method, so that searchEnabled is set again at
			// the end.
			if (QuestionBox(nullptr, LocaleText("MissingFiles.AutoSearch"),
					LocaleText("MissingFiles.AutoSearchText")) != QMessageBox::Yes)
				break;
		}
		// The candidate has the original file name, so setData marks the row as found.
		setData(index(row, 2), candidate, Qt::EditRole);
	}

	searchEnabled = true;
}
