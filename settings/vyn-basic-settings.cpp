#include "settings/vyn-basic-settings.hpp"

#include "shell/locale-text.hpp"

#include <vyn-encoder.h>

#include <cstring>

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

bool EncoderAvailable(const char *encoder)
{
	if (!encoder)
		return false;
	const char *id = nullptr;
	for (size_t i = 0; vyn_enum_encoder_types(i, &id); i++)
		if (id && strcmp(id, encoder) == 0)
			return true;
	return false;
}
