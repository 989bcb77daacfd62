#include "importers/vyn-missing-files.hpp"

#include "shell/locale-text.hpp"

#include <vyn.h>

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

VYNMissingFiles::VYNMissingFiles(vyn_missing_files_t *files, QWidget *parent)
    : QDialog(parent), fileStore(files), table(new QTableWidget(this))
{
	setObjectName("VYNMissingFiles");
	setWindowTitle(LocaleText("MissingFiles"));

	table->setColumnCount(2);
	table->setHorizontalHeaderLabels({LocaleText("Basic.Main.Source"), LocaleText("MissingFiles.MissingFile")});
	table->horizontalHeader()->setStretchLastSection(true);
	table->setEditTriggers(QAbstractItemView::NoEditTriggers);

	size_t count = fileStore ? vyn_missing_files_count(fileStore) : 0;
	table->setRowCount(int(count));
	for (size_t i = 0; i < count; i++) {
		vyn_missing_file_t *file = vyn_missing_files_get_file(fileStore, i);
		QString path = QString::fromUtf8(vyn_missing_file_get_path(file)).replace('\\', '/');
		auto *pathItem = new QTableWidgetItem(QFileInfo(path).fileName());
		pathItem->setToolTip(path);
		table->setItem(int(i), 0,
			       new QTableWidgetItem(QString::fromUtf8(vyn_missing_file_get_source_name(file))));
		table->setItem(int(i), 1, pathItem);
	}

	auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
	auto *layout = new QVBoxLayout(this);
	layout->addWidget(table);
	layout->addWidget(buttons);
}

VYNMissingFiles::~VYNMissingFiles()
{
	vyn_missing_files_destroy(fileStore);
}

int VYNMissingFiles::FileCount() const
{
	return table->rowCount();
}
