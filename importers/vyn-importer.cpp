#include "importers/vyn-importer.hpp"

#include "shell/locale-text.hpp"

#include <QDialogButtonBox>
#include <QVBoxLayout>

VYNImporter::VYNImporter(QWidget *parent) : QDialog(parent)
{
	setObjectName("VYNImporter");
	setWindowTitle(LocaleText("Importer"));
	auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
	auto *layout = new QVBoxLayout(this);
	layout->addStretch();
	layout->addWidget(buttons);
}
