/*
 * The import dialog: a table of collection files in which the user ticks what to import. Paths
 * from the automatic search, the file dialog and drops all go through AddImportOption, which hands
 * them to the model's last row. The constructor connects the model before it searches, so rows
 * found at opening are treated like later ones. The Import button starts importCollections, which
 * uses MakeUniqueCollectionName for each row it converts.
 */
#include "importers/vyn-importer.hpp"

#include "importers/importer-entry-path-item-delegate.hpp"
#include "importers/importer-model.hpp"
#include "importers/importer-registry.hpp"
#include "main-window/basic-collections.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"

#include "ui_VYNImporter.h"

#include <util/config-file.h>

#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

// Returns whether the name had to change. Numbering starts at 2: with "Main" and "Main 2" taken,
// the name becomes "Main 3".
bool MakeUniqueCollectionName(std::string &name)
{
	if (!SceneCollectionExists(name.c_str()))
		return false;
	for (int n = 2;; n++) {
		const std::string candidate = name + " " + std::to_string(n);
		if (!SceneCollectionExists(candidate.c_str())) {
			name = candidate;
			return true;
		}
	}
}

VYNImporter::VYNImporter(QWidget *parent)
    : QDialog(parent), optionsModel(new ImporterModel(this)), ui(new Ui::VYNImporter)
{
	ui->setupUi(this);
	setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
	setWindowTitle(LocaleText("Importer"));
	ui->label->setText(LocaleText("Importer.HelpText"));

	ui->tableView->setModel(optionsModel);
	ui->tableView->setItemDelegateForColumn(int(ImporterColumn::Path), new ImporterEntryPathItemDelegate(this));
	ui->tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
	// Must follow the call above, which sets the mode of all columns and would undo the stretch.
	ui->tableView->horizontalHeader()->setSectionResizeMode(int(ImporterColumn::Path), QHeaderView::Stretch);
	// A cell opens its editor as soon as it becomes the current one, which the timer at the end of
	// the constructor relies on.
	ui->tableView->setEditTriggers(QAbstractItemView::CurrentChanged);

	QPushButton *importButton = ui->buttonBox->button(QDialogButtonBox::Ok);
	importButton->setText(LocaleText("Import"));
	QPushButton *addButton = ui->buttonBox->button(QDialogButtonBox::Open);
	addButton->setText(LocaleText("Add"));
	QPushButton *closeButton = ui->buttonBox->button(QDialogButtonBox::Close);
	closeButton->setText(LocaleText("Close"));
	connect(importButton, &QPushButton::clicked, this, &VYNImporter::importCollections);
	connect(addButton, &QPushButton::clicked, this, &VYNImporter::browseImport);
	connect(closeButton, &QPushButton::clicked, this, &VYNImporter::close);
	connect(optionsModel, &ImporterModel::dataChanged, this, &VYNImporter::dataChanged);

	InitImporters();

	config_t *global = VYNBasic::GlobalConfig();
	// "AutoSearchPrompt" records that the question was asked, so it appears once; any answer but
	// Yes turns the search off.
	if (global && !config_get_bool(global, "General", "AutoSearchPrompt")) {
		// The dialog is not shown yet; the question belongs to the window that opened it.
		const QMessageBox::StandardButton answer = QuestionBox(
		    parentWidget() ? parentWidget()->window() : nullptr,
		    LocaleText("Importer.AutomaticCollectionPrompt"), LocaleText("Importer.AutomaticCollectionText"));
		config_set_bool(global, "General", "AutomaticCollectionSearch", answer == QMessageBox::Yes);
		config_set_bool(global, "General", "AutoSearchPrompt", true);
	}

	// Read back from the configuration, so an answer given just above takes effect in this same
	// opening.
	if (global && config_get_bool(global, "General", "AutomaticCollectionSearch")) {
		// Backslashes become slashes because SLImporter::CollectionName splits a path at its last
		// '/'.
		for (const std::string &found : FindImportableFiles())
			AddImportOption(QString::fromStdString(found).replace('\\', '/'), true);
	}

	ui->tableView->resizeColumnsToContents();

	// Runs when control is back in the event loop, after the constructor has finished. It makes
	// the last row's path cell current and so opens its editor; with `this` as context, it is
	// dropped if the dialog is destroyed first.
	QTimer::singleShot(0, this, [this] {
		if (optionsModel)
			ui->tableView->setCurrentIndex(
			    optionsModel->index(optionsModel->rowCount() - 1, int(ImporterColumn::Path)));
	});
}

VYNImporter::~VYNImporter() = default;

ImporterModel *VYNImporter::model() const
{
	return optionsModel;
}

void VYNImporter::AddImportOption(const QString &path, bool automatic)
{
	// Looked up afresh on each call, since the row count may have changed with the path added
	// before.
	const QModelIndex last = optionsModel->index(optionsModel->rowCount() - 1, int(ImporterColumn::Path));
	// The role tells the model whether the path came from the search or from the user; either way
	// it travels as a list of one.
	optionsModel->setData(last, QStringList{path},
			      automatic ? int(ImporterModel::AutoPathRole) : int(ImporterModel::PathListRole));
}

void VYNImporter::browseImport()
{
	const QStringList paths = OpenFilesDialog(this, LocaleText("Importer.SelectCollection"), QString(),
						  ImporterEntryPathItemDelegate::CollectionFilter());
	for (const QString &path : paths)
		AddImportOption(path, false);
}

void VYNImporter::dataChanged()
{
	ui->tableView->resizeColumnToContents(int(ImporterColumn::Name));
}

void VYNImporter::dragEnterEvent(QDragEnterEvent *event)
{
	// Qt delivers no drop for a drag that was not accepted here, so dropEvent can count on URLs.
	if (event->mimeData()->hasUrls())
		event->accept();
}

void VYNImporter::dropEvent(QDropEvent *event)
{
	for (const QUrl &url : event->mimeData()->urls()) {
		const QFileInfo info(url.toLocalFile());
		if (info.isDir()) {
			// Lists the files directly in the folder, without its subfolders and whatever their
			// extension.
			QDirIterator it(info.absoluteFilePath(), QDir::Files);
			while (it.hasNext())
				AddImportOption(it.next(), false);
			continue;
		}
		// Empty for a file that does not exist, and also for a URL that is not local, whose
		// toLocalFile is empty; both are skipped. Symbolic links are resolved to their target.
		const QString canonical = info.canonicalFilePath();
		if (!canonical.isEmpty())
			AddImportOption(canonical, false);
	}
}
