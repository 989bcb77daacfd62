#include "settings/vyn-basic-settings.hpp"

#include "ui_VYNBasicSettings.h"

#include <vyn-encoder.h>

#include <cstring>

VYNBasicSettings::VYNBasicSettings(QWidget *parent) : QDialog(parent), ui(new Ui::VYNBasicSettings)
{
	ui->setupUi(this);
	connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
	connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

VYNBasicSettings::~VYNBasicSettings() = default;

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
