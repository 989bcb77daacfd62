/*
 * Shows the engine's list of missing files as table rows and, on Apply, reports the decided rows
 * back through the engine's callback. The constructor fills the model from fileStore in index
 * order, and ApplyReplacements() later pairs entry i with file i of that list, so the two must
 * stay in step. The model holds the user's choices, and its dataChanged signal refreshes the
 * counter. Cancel closes the dialog without issuing callbacks.
 */
#include "importers/vyn-missing-files.hpp"

#include "importers/missing-files-model.hpp"
#include "importers/missing-files-path-item-delegate.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"

#include "ui_VYNMissingFiles.h"

#include <util/bmem.h>
#include <vyn.h>

#include <QHeaderView>
#include <QTimer>

VYNMissingFiles::VYNMissingFiles(vyn_missing_files_t *files, QWidget *parent)
    : QDialog(parent), ui(new Ui::VYNMissingFiles), filesModel(new MissingFilesModel(this)), fileStore(files)
{
	ui->setupUi(this);
	setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
	setWindowTitle(LocaleText("MissingFiles"));
	ui->label->setText(LocaleText("MissingFiles.HelpText"));
	ui->browseButton->setText(LocaleText("MissingFiles.Search"));
	ui->doneButton->setText(LocaleText("Apply"));
	ui->cancelButton->setText(LocaleText("Cancel"));

	ui->tableView->setModel(filesModel);
	ui->tableView->setItemDelegateForColumn(1, new MissingFilesPathItemDelegate(false, QString(), this));
	ui->tableView->setItemDelegateForColumn(2, new MissingFilesPathItemDelegate(true, QString(), this));
	QHeaderView *header = ui->tableView->horizontalHeader();
	header->setSectionResizeMode(QHeaderView::Stretch);
	header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
	header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
	// Measured once, from the width the dialog has now; later resizing leaves the limit as it is.
	header->setMaximumSectionSize(width() / 3);
	ui->tableView->setEditTriggers(QAbstractItemView::CurrentChanged);

	ui->warningIcon->setPixmap(filesModel->warningIcon.pixmap(32, 32));

	const size_t count = fileStore ? vyn_missing_files_count(fileStore) : 0;
	for (size_t i = 0; i < count; i++) {
		vyn_missing_file_t *file = vyn_missing_files_get_file(fileStore, i);
		AddMissingEntry(vyn_missing_file_get_path(file), vyn_missing_file_get_source_name(file));
	}

	ui->found->setText(LocaleText("MissingFiles.NumFound").arg(QStringLiteral("0"), QString::number(count)));

	connect(ui->doneButton, &QPushButton::clicked, this, &VYNMissingFiles::ApplyReplacements);
	connect(ui->browseButton, &QPushButton::clicked, this, &VYNMissingFiles::SearchFolder);
	connect(ui->cancelButton, &QPushButton::clicked, this, &VYNMissingFiles::close);
	// Connected after the loop, so adding the first rows does not run dataChanged(); the label
	// above is therefore set directly, with 0 found.
	connect(filesModel, &MissingFilesModel::dataChanged, this, &VYNMissingFiles::dataChanged);

	// Runs once the event loop is back in control. With the CurrentChanged trigger, making this
	// cell current also starts editing it if it is editable.
	QTimer::singleShot(0, this, [this] {
		if (filesModel)
			ui->tableView->setCurrentIndex(filesModel->index(0, 1));
	});
}

VYNMissingFiles::~VYNMissingFiles()
{
	vyn_missing_files_destroy(fileStore);
}

MissingFilesModel *VYNMissingFiles::model() const
{
	return filesModel;
}

int VYNMissingFiles::FileCount() const
{
	return filesModel->rowCount();
}

void VYNMissingFiles::AddMissingEntry(const char *originalPath, const char *sourceName)
{
	const QModelIndex last = filesModel->index(filesModel->rowCount() - 1, 0);
	filesModel->setData(last, QStringList{QString::fromUtf8(originalPath), QString::fromUtf8(sourceName)},
			    MissingFilesModel::InsertRole);
}

QIcon VYNMissingFiles::GetWarningIcon() const
{
	return filesModel->warningIcon;
}

void VYNMissingFiles::SetWarningIcon(const QIcon &icon)
{
	filesModel->warningIcon = icon;
	ui->warningIcon->setPixmap(icon.pixmap(32, 32));
}

void VYNMissingFiles::dataChanged()
{
	const size_t count = fileStore ? vyn_missing_files_count(fileStore) : 0;
	ui->found->setText(
	    LocaleText("MissingFiles.NumFound").arg(QString::number(filesModel->FoundCount()), QString::number(count)));
	ui->tableView->resizeColumnToContents(3);
	ui->tableView->resizeColumnToContents(0);
}

// Passes each decided entry to its file's callback: an empty string for Cleared, nothing for
// Missing, the new path for other states. It needs fileStore alive, so it has to run before the
// destructor frees the list.
void VYNMissingFiles::ApplyReplacements()
{
	const QList<MissingFileEntry> &entries = filesModel->entries();
	for (int i = 0; i < int(entries.size()); i++) {
		const MissingFileEntry &entry = entries[i];
		if (entry.state == Missing)
			continue;
		vyn_missing_file_t *file = vyn_missing_files_get_file(fileStore, size_t(i));
		if (entry.state == Cleared) {
			vyn_missing_file_issue_callback(file, "");
			continue;
		}
		// toUtf8() yields a temporary that dies at the end of this statement, so the bytes are
		// copied here and the copy is freed after the callback returns.
		char *path = bstrdup(entry.newPath.toUtf8().constData());
		vyn_missing_file_issue_callback(file, path);
		bfree(path);
	}
	accept();
}

void VYNMissingFiles::SearchFolder()
{
	const QString folder = OpenDirectoryDialog(this, LocaleText("MissingFiles.SelectDir"), QString());
	if (folder.isEmpty())
		return;
	filesModel->SearchSiblingFiles(filesModel->entries(), folder + "/", true);
}
