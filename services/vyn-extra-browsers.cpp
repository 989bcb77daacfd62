/*
 * Shows the list of extra browser docks as an editable table, whose edits the model holds until
 * the Apply button or closing the window applies them.
 */
#include "services/vyn-extra-browsers.hpp"

#include "services/extra-browsers-delegate.hpp"
#include "services/extra-browsers-model.hpp"
#include "ui_VYNExtraBrowsers.h"

#include <QCloseEvent>
#include <QHeaderView>

VYNExtraBrowsers::VYNExtraBrowsers(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui_VYNExtraBrowsers>())
{
	ui->setupUi(this);
	setAttribute(Qt::WA_DeleteOnClose);
	setWindowFlag(Qt::WindowContextHelpButtonHint, false);

	model = new ExtraBrowsersModel(ui->table);
	ui->table->setModel(model);
	ui->table->setItemDelegateForColumn(0, new ExtraBrowsersDelegate(model, ui->table));
	ui->table->setItemDelegateForColumn(1, new ExtraBrowsersDelegate(model, ui->table));
	ui->table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
	// Must follow the line above, which sets every column to stretch and would undo this
	// exception.
	ui->table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
	ui->table->setEditTriggers(QAbstractItemView::CurrentChanged);
}

VYNExtraBrowsers::~VYNExtraBrowsers() = default;

void VYNExtraBrowsers::on_apply_clicked()
{
	model->Apply();
}

void VYNExtraBrowsers::closeEvent(QCloseEvent *event)
{
	QDialog::closeEvent(event);
	// Closing applies too; the deletion requested by WA_DeleteOnClose comes later, so the model
	// still exists.
	model->Apply();
}
