#include "settings/vyn-basic-settings.hpp"

#include "shell/locale-text.hpp"

#include <QDialogButtonBox>
#include <QVBoxLayout>

VYNBasicSettings::VYNBasicSettings(QWidget *parent) : QDialog(parent)
{
	setObjectName("VYNBasicSettings");
	setWindowTitle(LocaleText("Basic.Settings"));
	auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
	connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
	connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
	auto *layout = new QVBoxLayout(this);
	layout->addStretch();
	layout->addWidget(buttons);
}

bool EncoderAvailable(const char *)
{
	return false;
}
