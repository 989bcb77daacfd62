// The accessibility page: the colour presets, the nine colour pickers with their swatches, and
// the saver that makes the mixer meters take the new colours.
#include "main-window/vyn-basic.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/config-file.h>

#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

constexpr int kColorCount = 9;
constexpr int kCustomPreset = 99;

// In the order of the dialog's colour members, the swatches and the choose buttons.
const char *const kColorKeys[kColorCount] = {"SelectRed",        "SelectGreen",       "SelectBlue",
					     "MixerGreen",       "MixerYellow",       "MixerRed",
					     "MixerGreenActive", "MixerYellowActive", "MixerRedActive"};

// Packed 0xAABBGGRR with alpha 0, as the presets have always been stored.
constexpr uint32_t kDefaultPreset[kColorCount] = {0x0000FF, 0x00FF00, 0xFF7F00, 0x267F26, 0x267F7F,
						  0x26267F, 0x4CFF4C, 0x4CFFFF, 0x4C4CFF};
constexpr uint32_t kColorBlindPreset[kColorCount] = {0x3349F9, 0xFF56C9, 0xB09B44, 0x4A1A60, 0x1F2C97,
						     0x675B28, 0x742E94, 0x3349F9, 0xBEAC63};

QColor OpaqueColor(uint32_t value)
{
	return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

uint32_t PackColor(const QColor &color)
{
	return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16 |
	       uint32_t(color.alpha()) << 24;
}

} // namespace

uint32_t *VYNBasicSettings::ColorMember(int number)
{
	uint32_t *const members[kColorCount] = {&selectRedColor,        &selectGreenColor,       &selectBlueColor,
						&mixerGreenColor,       &mixerYellowColor,       &mixerRedColor,
						&mixerGreenActiveColor, &mixerYellowActiveColor, &mixerRedActiveColor};
	return members[number];
}

void VYNBasicSettings::LoadAccessibilityPage(bool presetChanged)
{
	// A preset chosen while another loader runs must not end that loader's loading state.
	const bool wasLoading = pagesLoading;
	pagesLoading = true;
	config_t *global = VYNBasic::GlobalConfig();

	if (!presetChanged) {
		a11yPreset = int(config_get_int(global, "Accessibility", "ColorPreset"));
		QSignalBlocker block(ui->colorPreset);
		// Compared unsigned, so 99 and anything negative pick the custom entry.
		const unsigned last = unsigned(ui->colorPreset->count() - 1);
		ui->colorPreset->setCurrentIndex(int(std::min(last, unsigned(a11yPreset))));
		ui->colorsGroupBox->setChecked(config_get_bool(global, "Accessibility", "OverrideColors"));
	}

	auto usePreset = [this](const uint32_t *preset) {
		for (int i = 0; i < kColorCount; i++)
			*ColorMember(i) = preset[i];
		SetColorDefaults();
	};
	if (a11yPreset == kCustomPreset) {
		// Unstored colours start from what the dialog holds, e.g. the preset chosen before.
		SetColorDefaults();
		for (int i = 0; i < kColorCount; i++)
			*ColorMember(i) = uint32_t(config_get_int(global, "Accessibility", kColorKeys[i]));
	} else if (a11yPreset == 1) {
		usePreset(kColorBlindPreset);
	} else if (a11yPreset == 0) {
		usePreset(kDefaultPreset);
	}

	PaintColorSwatches();
	pagesLoading = wasLoading;
}

void VYNBasicSettings::SetColorDefaults()
{
	config_t *global = VYNBasic::GlobalConfig();
	for (int i = 0; i < kColorCount; i++)
		config_set_default_int(global, "Accessibility", kColorKeys[i], int64_t(*ColorMember(i)));
}

void VYNBasicSettings::PaintColorSwatches()
{
	QLabel *const swatches[kColorCount] = {ui->color1, ui->color2, ui->color3, ui->color4, ui->color5,
					       ui->color6, ui->color7, ui->color8, ui->color9};
	for (int i = 0; i < kColorCount; i++)
		PaintSwatch(swatches[i], *ColorMember(i));
}

void VYNBasicSettings::PaintSwatch(QLabel *label, uint32_t color)
{
	const QColor opaque = OpaqueColor(color);
	// The palette derived from one colour gives a readable text colour for it.
	const QPalette palette(opaque);
	label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
	label->setText(opaque.name(QColor::HexRgb));
	label->setPalette(palette);
	label->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
				 .arg(palette.color(QPalette::Window).name(QColor::HexRgb))
				 .arg(palette.color(QPalette::WindowText).name(QColor::HexRgb)));
	label->setAutoFillBackground(true);
	label->setAlignment(Qt::AlignCenter);
}

void VYNBasicSettings::on_colorPreset_currentIndexChanged(int index)
{
	a11yPreset = index + 1 == ui->colorPreset->count() ? kCustomPreset : index;
	LoadAccessibilityPage(true);
}

void VYNBasicSettings::ChooseColor(int number)
{
	const QByteArray titleKey = QByteArray("Basic.Settings.Accessibility.ColorOverrides.") + kColorKeys[number];
	const uint32_t value = *ColorMember(number);
	QColor initial = OpaqueColor(value);
	initial.setAlpha(int(value >> 24));
	const QColor chosen = QColorDialog::getColor(initial, this, LocaleText(titleKey.constData()));
	if (!chosen.isValid())
		return;

	*ColorMember(number) = PackColor(chosen);
	a11yPreset = kCustomPreset;
	{
		QSignalBlocker block(ui->colorPreset);
		ui->colorPreset->setCurrentIndex(ui->colorPreset->count() - 1);
	}
	// Marks the page, and the button as the changed widget.
	A11yChanged();
	PaintColorSwatches();
}

void VYNBasicSettings::on_choose1_clicked()
{
	ChooseColor(0);
}

void VYNBasicSettings::on_choose2_clicked()
{
	ChooseColor(1);
}

void VYNBasicSettings::on_choose3_clicked()
{
	ChooseColor(2);
}

void VYNBasicSettings::on_choose4_clicked()
{
	ChooseColor(3);
}

void VYNBasicSettings::on_choose5_clicked()
{
	ChooseColor(4);
}

void VYNBasicSettings::on_choose6_clicked()
{
	ChooseColor(5);
}

void VYNBasicSettings::on_choose7_clicked()
{
	ChooseColor(6);
}

void VYNBasicSettings::on_choose8_clicked()
{
	ChooseColor(7);
}

void VYNBasicSettings::on_choose9_clicked()
{
	ChooseColor(8);
}

void VYNBasicSettings::SaveAccessibilityPage()
{
	config_t *global = VYNBasic::GlobalConfig();
	config_set_bool(global, "Accessibility", "OverrideColors", ui->colorsGroupBox->isChecked());
	config_set_int(global, "Accessibility", "ColorPreset", a11yPreset);
	for (int i = 0; i < kColorCount; i++)
		config_set_int(global, "Accessibility", kColorKeys[i], int64_t(*ColorMember(i)));
	if (mainWindow)
		mainWindow->RefreshVolumeColors();
}
