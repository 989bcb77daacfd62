// The fixed lists of the advanced page, the monitoring devices and the network options that only
// RTMP streaming has.
#include "settings/vyn-basic-settings.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasicSettings.h"

#include <vyn-audio-controls.h>

#include <QLabel>

namespace {

// Fills the fixed combo boxes of the advanced page and the monitoring device list, and shows or
// hides the network options by protocol. Each row pairs a translated text with a plain value; the
// advanced page selects and stores by that value, so changing the interface language does not
// affect a profile. The lists have to be filled before LoadAdvancedPage looks up stored values in
// them.
struct ListRow {
	// A locale key, translated once when the list is filled.
	const char *textKey;
	// The value written to the profile. Changing it would keep existing profiles from finding
	// their row.
	const char *data;
};

void FillList(QComboBox *combo, std::initializer_list<ListRow> rows)
{
	for (const ListRow &row : rows)
		combo->addItem(LocaleText(row.textKey), QString::fromUtf8(row.data));
}

} // namespace

// Callback for the device enumeration. The param must be the QComboBox itself, as the cast from
// void is unchecked. A null name or id becomes an empty string, so the device still gets a row.
bool AddMonitoringDeviceItem(void *param, const char *name, const char *id)
{
	static_cast<QComboBox *>(param)->addItem(QIcon(), QString::fromUtf8(name ? name : ""),
						 QString::fromUtf8(id ? id : ""));
	return true;
}

void VYNBasicSettings::FillColorRangeList()
{
	FillList(ui->colorRange, {{"Basic.Settings.Advanced.Video.ColorRange.Partial", "Partial"},
				  {"Basic.Settings.Advanced.Video.ColorRange.Full", "Full"}});
}

void VYNBasicSettings::FillColorSpaceList()
{
	// The order matters as well as the values: UpdateColorFormatWarning recognises the two HDR
	// spaces by their positions, 3 and 4. A row inserted before them would shift that test.
	FillList(ui->colorSpace, {{"Basic.Settings.Advanced.Video.ColorSpace.sRGB", "sRGB"},
				  {"Basic.Settings.Advanced.Video.ColorSpace.709", "709"},
				  {"Basic.Settings.Advanced.Video.ColorSpace.601", "601"},
				  {"Basic.Settings.Advanced.Video.ColorSpace.2100PQ", "2100PQ"},
				  {"Basic.Settings.Advanced.Video.ColorSpace.2100HLG", "2100HLG"}});
}

void VYNBasicSettings::FillColorFormatList()
{
	// The BGRA row has always been stored as "RGB".
	FillList(ui->colorFormat, {{"Basic.Settings.Advanced.Video.ColorFormat.NV12", "NV12"},
				   {"Basic.Settings.Advanced.Video.ColorFormat.I420", "I420"},
				   {"Basic.Settings.Advanced.Video.ColorFormat.I444", "I444"},
				   {"Basic.Settings.Advanced.Video.ColorFormat.P010", "P010"},
				   {"Basic.Settings.Advanced.Video.ColorFormat.I010", "I010"},
				   {"Basic.Settings.Advanced.Video.ColorFormat.P216", "P216"},
				   {"Basic.Settings.Advanced.Video.ColorFormat.P416", "P416"},
				   {"Basic.Settings.Advanced.Video.ColorFormat.BGRA", "RGB"}});
}

void VYNBasicSettings::FillMonitoringDeviceList()
{
	if (!ui->monitoringDevice)
		return;
	// The default entry goes in before the enumerated devices, so it is there even when none is
	// reported.
	ui->monitoringDevice->addItem(LocaleText("Basic.Settings.Advanced.Audio.MonitoringDevice.Default"),
				      QStringLiteral("default"));
	vyn_enum_audio_monitoring_devices(AddMonitoringDeviceItem, ui->monitoringDevice);
}

// Expects streamProtocol to be up to date and has to run again after it changes.
void VYNBasicSettings::UpdateNetworkOptionsForProtocol()
{
	// A substring test, so "RTMPS" counts as RTMP too. The match is case-sensitive, and an empty
	// protocol hides the options.
	const bool rtmp = streamProtocol.contains(QLatin1String("RTMP"), Qt::CaseSensitive);
	ui->advNetworkDisabled->setVisible(!rtmp);
	// The casts give the differently typed widgets one common type, which the braced list needs
	// for its element type to be deduced.
	for (QWidget *option : {static_cast<QWidget *>(ui->bindToIPLabel), static_cast<QWidget *>(ui->bindToIP),
				static_cast<QWidget *>(ui->dynBitrate), static_cast<QWidget *>(ui->ipFamilyLabel),
				static_cast<QWidget *>(ui->ipFamily)})
		option->setVisible(rtmp);
}
