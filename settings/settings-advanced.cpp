// The advanced page: its loader and saver, the colour-format warning, the file name format edits
// and the vertical-sync pair.
#include "main-window/vyn-basic.hpp"
#include "settings/page-helpers.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/base.h>
#include <util/config-file.h>
#include <vyn-audio-controls.h>
#include <vyn-platform.hpp>
#include <vyn.h>

#include <QRegularExpression>

#include <string>

namespace {

// Moves the advanced page's settings between the widgets and two configs: the profile for output,
// video and audio keys, and the global one for keys that concern the whole application.
// LoadAdvancedPage fills the widgets with pagesLoading set, so that slots testing it stay quiet,
// and SaveAdvancedPage writes them back and applies the vertical sync and monitoring device
// changes at once. In between, small slots keep the colour-format warning, the file name format
// and the vertical-sync pair consistent. Stored devices and addresses that are no longer listed
// stay selected, so a save does not lose them.
std::string Text(config_t *config, const char *section, const char *key)
{
	const char *value = config_get_string(config, section, key);
	return value ? value : "";
}

} // namespace

// Shows a stored value the list does not offer, such as an unplugged device. The row is disabled,
// so the user can leave it selected but cannot pick it again after moving away. Its data is the
// stored value, which a save can write back unchanged.
void SelectUnlistedValue(QComboBox *combo, const QString &text, const QString &data)
{
	combo->insertItem(0, QIcon(), text, data);
	SetComboItemEnabled(combo, 0, false);
	combo->setCurrentIndex(0);
}

void VYNBasicSettings::LoadAdvancedPage()
{
	config_t *profile = mainWindow->Config();
	config_t *global = VYNBasic::GlobalConfig();
	const bool monitoring = vyn_audio_monitoring_available() && ui->monitoringDevice;
	const std::string monitorName = monitoring ? Text(profile, "Audio", "MonitoringDeviceName") : "";
	const std::string monitorId = monitoring ? Text(profile, "Audio", "MonitoringDeviceId") : "";
	const std::string bindIP = Text(profile, "Output", "BindIP");

	// Lasts until the function returns, so every widget set below changes under the loading flag.
	PageLoading loading(pagesLoading);

	// A missing key is no stored device or address: nothing to keep on the list for it.
	if (monitoring && !SelectComboByData(ui->monitoringDevice, monitorId.c_str()) && !monitorId.empty())
		SelectUnlistedValue(ui->monitoringDevice, QString::fromStdString(monitorName),
				    QString::fromStdString(monitorId));

	ui->confirmOnExit->setChecked(config_get_bool(global, "General", "ConfirmOnExit"));
	ui->filenameFormatting->setText(QString::fromStdString(Text(profile, "Output", "FilenameFormatting")));
	ui->overwriteIfExists->setChecked(config_get_bool(profile, "Output", "OverwriteIfExists"));
	ui->simpleRBPrefix->setText(QString::fromStdString(Text(profile, "SimpleOutput", "RecRBPrefix")));
	ui->simpleRBSuffix->setText(QString::fromStdString(Text(profile, "SimpleOutput", "RecRBSuffix")));
	ui->advReplayBuf->setChecked(config_get_bool(profile, "AdvOut", "RecRB"));
	ui->advRBSecMax->setValue(int(config_get_int(profile, "AdvOut", "RecRBTime")));
	ui->advRBMegsMax->setValue(int(config_get_int(profile, "AdvOut", "RecRBSize")));
	ui->reconnectEnable->setChecked(config_get_bool(profile, "Output", "Reconnect"));
	ui->reconnectRetryDelay->setValue(int(config_get_int(profile, "Output", "RetryDelay")));
	ui->reconnectMaxRetries->setValue(int(config_get_int(profile, "Output", "MaxRetries")));
	ui->streamDelaySec->setValue(int(config_get_int(profile, "Output", "DelaySec")));
	ui->streamDelayPreserve->setChecked(config_get_bool(profile, "Output", "DelayPreserve"));
	ui->streamDelayEnable->setChecked(config_get_bool(profile, "Output", "DelayEnable"));
	ui->autoRemux->setChecked(config_get_bool(profile, "Video", "AutoRemux"));
	ui->dynBitrate->setChecked(config_get_bool(profile, "Output", "DynamicBitrate"));

	// These lookups ignore the result: a missing or unknown value leaves the current selection in
	// place.
	SelectComboByData(ui->colorFormat, config_get_string(profile, "Video", "ColorFormat"));
	SelectComboByData(ui->colorSpace, config_get_string(profile, "Video", "ColorSpace"));
	SelectComboByData(ui->colorRange, config_get_string(profile, "Video", "ColorRange"));
	ui->sdrWhiteLevel->setValue(int(config_get_int(profile, "Video", "SdrWhiteLevel")));
	ui->hdrNominalPeakLevel->setValue(int(config_get_int(profile, "Video", "HdrNominalPeakLevel")));
	SelectComboByData(ui->ipFamily, config_get_string(profile, "Output", "IPFamily"));

	// The bare address serves as both text and data, since an unlisted address has no adapter name
	// to show.
	if (!SelectComboByData(ui->bindToIP, bindIP.c_str()) && !bindIP.empty())
		SelectUnlistedValue(ui->bindToIP, QString::fromStdString(bindIP), QString::fromStdString(bindIP));

	// The engine cannot change its video format while it renders.
	const bool videoActive = vyn_video_active();
	ui->advancedVideoContainer->setEnabled(!videoActive);
	ui->advancedVideoContainer->setToolTip(videoActive ? LocaleText("Basic.Settings.Advanced.Video.Active")
							   : QString());

	const bool disableVSync = config_get_bool(global, "Video", "DisableOSXVSync");
	ui->disableOSXVSync->setChecked(disableVSync);
	ui->resetOSXVSync->setChecked(config_get_bool(global, "Video", "ResetOSXVSyncOnExit"));
	// The reset option only makes sense while vertical sync is disabled.
	// on_disableOSXVSync_clicked keeps the pair in step once the page is open, but it does nothing
	// during loading, so the state is set here.
	ui->resetOSXVSync->setEnabled(disableVSync);

	ui->browserHWAccel->setChecked(config_get_bool(global, "General", "BrowserHWAccel"));
	// Read back from the widget as the reference for telling later whether the user changed it.
	loadedBrowserAccel = ui->browserHWAccel->isChecked();

	SelectComboByData(ui->hotkeyFocusType, config_get_string(global, "General", "HotkeyFocusType"));
}

// Picks one warning, or clears the text, from the colour space and format together. For example,
// P010 gives no warning with an HDR space but the precise-SDR one with sRGB, while NV12 is
// accepted for SDR and gives the 2100 warning for HDR.
void VYNBasicSettings::UpdateColorFormatWarning()
{
	const int space = ui->colorSpace->currentIndex();
	const QString format = ui->colorFormat->currentData().toString();
	// Positions of the 2100PQ and 2100HLG rows from FillColorSpaceList. No selection gives -1 and
	// counts as SDR.
	const bool hdr = space == 3 || space == 4;
	auto is = [&format](std::initializer_list<const char *> names) {
		for (const char *name : names)
			if (format == QLatin1String(name))
				return true;
		return false;
	};

	const char *warning = nullptr;
	if (hdr) {
		if (is({"I010"}))
			warning = "Basic.Settings.Advanced.FormatWarning";
		else if (!is({"P010", "P216", "P416"}))
			warning = "Basic.Settings.Advanced.FormatWarning2100";
	} else if (is({"I010", "P010", "P216", "P416"})) {
		// Tested before the NV12 case, because the general warning there would otherwise catch
		// these formats too.
		warning = "Basic.Settings.Advanced.FormatWarningPreciseSdr";
	} else if (!is({"NV12"})) {
		warning = "Basic.Settings.Advanced.FormatWarning";
	}
	ui->advancedMsg2->setText(warning ? LocaleText(warning) : QString());
}

void VYNBasicSettings::on_colorFormat_currentIndexChanged(int)
{
	UpdateColorFormatWarning();
}

void VYNBasicSettings::on_colorSpace_currentIndexChanged(int)
{
	UpdateColorFormatWarning();
}

void VYNBasicSettings::on_filenameFormatting_textEdited(const QString &text)
{
	// File systems of other machines refuse the colon; text put there by code keeps it.
	static const QRegularExpression colon(QStringLiteral("[:]"));
	QString cleaned = text;
	cleaned.remove(colon);
	// Without a colon the field is not touched, so normal typing keeps its cursor, selection and
	// undo history.
	if (cleaned == text)
		return;

	QLineEdit *edit = ui->filenameFormatting;
	// Read before setText, which moves the cursor to the end. For "ab:c" with the cursor at 3, one
	// colon lies before it, so it returns to 2 in "abc".
	const int cursor = edit->cursorPosition();
	const int removedBefore = int(text.left(cursor).count(QLatin1Char(':')));
	// setText does not emit textEdited, so this slot is not entered again.
	edit->setText(cleaned);
	edit->setCursorPosition(cursor - removedBefore);
}

void VYNBasicSettings::on_disableOSXVSync_clicked()
{
	if (pagesLoading)
		return;
	ui->resetOSXVSync->setEnabled(ui->disableOSXVSync->isChecked());
}

// Global keys are written here directly, most of them only when their widget changed, while
// profile keys go through the shared Store helpers. The monitoring device is applied last, once
// its new name and id have been stored.
void VYNBasicSettings::SaveAdvancedPage()
{
	config_t *profile = mainWindow->Config();
	config_t *global = VYNBasic::GlobalConfig();
	const bool monitoring = vyn_audio_monitoring_available() && ui->monitoringDevice;
	// Copied before the new id is stored below; read afterwards, it could no longer show a change.
	const std::string previousMonitor = Text(profile, "Audio", "MonitoringDeviceId");

	// Written on every save: the browser module reads it at start, whatever the page showed.
	config_set_bool(global, "General", "BrowserHWAccel", ui->browserHWAccel->isChecked());

	if (Changed(ui->hotkeyFocusType)) {
		const QString focus = ui->hotkeyFocusType->currentIndex() == -1
					  ? QString()
					  : ui->hotkeyFocusType->currentData().toString();
		config_set_string(global, "General", "HotkeyFocusType", focus.toUtf8().constData());
	}
	if (Changed(ui->disableOSXVSync)) {
		const bool disable = ui->disableOSXVSync->isChecked();
		config_set_bool(global, "Video", "DisableOSXVSync", disable);
		// Takes effect at once, without a restart. The option is phrased as a disable switch, so
		// the value is inverted.
		SetWindowServerVSync(!disable);
	}
	if (Changed(ui->resetOSXVSync))
		config_set_bool(global, "Video", "ResetOSXVSyncOnExit", ui->resetOSXVSync->isChecked());

	StoreComboData(ui->colorFormat, "Video", "ColorFormat");
	StoreComboData(ui->colorSpace, "Video", "ColorSpace");
	StoreComboData(ui->colorRange, "Video", "ColorRange");
	StoreSpinValue(profile, ui->sdrWhiteLevel, "Video", "SdrWhiteLevel");
	StoreSpinValue(profile, ui->hdrNominalPeakLevel, "Video", "HdrNominalPeakLevel");

	// Name and id are stored as a pair. LoadAdvancedPage searches by the id and uses the name only
	// to label a device that is no longer listed.
	if (monitoring) {
		StoreComboText(ui->monitoringDevice, "Audio", "MonitoringDeviceName");
		StoreComboData(ui->monitoringDevice, "Audio", "MonitoringDeviceId");
	}

	if (Changed(ui->confirmOnExit))
		config_set_bool(global, "General", "ConfirmOnExit", ui->confirmOnExit->isChecked());

	StoreEditText(ui->filenameFormatting, "Output", "FilenameFormatting");
	StoreEditText(ui->simpleRBPrefix, "SimpleOutput", "RecRBPrefix");
	StoreEditText(ui->simpleRBSuffix, "SimpleOutput", "RecRBSuffix");
	StoreCheckState(ui->overwriteIfExists, "Output", "OverwriteIfExists");

	StoreCheckState(ui->streamDelayEnable, "Output", "DelayEnable");
	StoreSpinValue(profile, ui->streamDelaySec, "Output", "DelaySec");
	StoreCheckState(ui->streamDelayPreserve, "Output", "DelayPreserve");
	StoreCheckState(ui->reconnectEnable, "Output", "Reconnect");
	StoreSpinValue(profile, ui->reconnectRetryDelay, "Output", "RetryDelay");
	StoreSpinValue(profile, ui->reconnectMaxRetries, "Output", "MaxRetries");

	StoreComboData(ui->bindToIP, "Output", "BindIP");
	StoreComboData(ui->ipFamily, "Output", "IPFamily");
	StoreCheckState(ui->autoRemux, "Video", "AutoRemux");
	StoreCheckState(ui->dynBitrate, "Output", "DynamicBitrate");

	if (!monitoring)
		return;
	const QByteArray id = ui->monitoringDevice->currentData().toString().toUtf8();
	// Only the id decides: a device that was merely renamed is not set again.
	if (id.constData() == previousMonitor)
		return;
	const QByteArray name = ui->monitoringDevice->currentText().toUtf8();
	vyn_set_audio_monitoring_device(name.constData(), id.constData());
	blog(LOG_INFO, "Audio monitoring device:\n\tname: %s\n\tid: %s", name.constData(), id.constData());
}
