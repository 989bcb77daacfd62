// The audio page: the profile's audio format and meters, the six global audio channels, and the
// push-to-mute and push-to-talk controls of every audio source, kept in step with the engine.
#include "main-window/vyn-basic.hpp"
#include "settings/silent-update-check-box.hpp"
#include "settings/silent-update-spin-box.hpp"
#include "settings/page-helpers.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-app.hpp"
#include "shell/vyn-source-label.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/config-file.h>
#include <vyn.h>

#include <QFormLayout>
#include <QGroupBox>
#include <QStyle>

#include <climits>

namespace {

// The index in this table is also the index in the channelSetup box, and the string is what the
// profile stores, so the order has to match the items of the box. Index 5, for example, is saved
// as "5.1" and loaded back from it.
const char *const kChannelSetups[] = {"Mono", "Stereo", "2.1", "4.0", "4.1", "5.1", "7.1"};
// Indexed by the meterDecayRate box. Loading compares with ==, so a stored value is recognised
// only if it reads back exactly equal to one of these.
const double kDecayRates[] = {23.53, 11.76, 8.57};

// The boxes of the six global channels in channel order (1 to 6), with the name of each channel.
struct AudioChannelBox {
	QComboBox *Ui::VYNBasicSettings::*box;
	bool input;
	const char *nameKey;
};

// Channel n is entry n - 1. FillAudioDeviceBoxes counts on channels 1 and 2 being outputs and 3 to
// 6 inputs, so the entries cannot be reordered alone.
const AudioChannelBox kChannelBoxes[] = {
    {&Ui::VYNBasicSettings::desktopAudioDevice1, false, "Basic.DesktopDevice1"},
    {&Ui::VYNBasicSettings::desktopAudioDevice2, false, "Basic.DesktopDevice2"},
    {&Ui::VYNBasicSettings::auxAudioDevice1, true, "Basic.AuxDevice1"},
    {&Ui::VYNBasicSettings::auxAudioDevice2, true, "Basic.AuxDevice2"},
    {&Ui::VYNBasicSettings::auxAudioDevice3, true, "Basic.AuxDevice3"},
    {&Ui::VYNBasicSettings::auxAudioDevice4, true, "Basic.AuxDevice4"},
};

// The translation, or the key itself when the locale has none.
QString ChannelName(const char *key)
{
	const QString text = LocaleText(key);
	return text.isEmpty() ? QString::fromUtf8(key) : text;
}

// Fills one box with Disabled and the devices of the list, then selects the device that the
// channel's source uses now. Without a source the box is left as filled, with Disabled as its
// first item.
void FillAudioDeviceBox(QComboBox *box, QFormLayout *devices, vyn_property_t *list, int channel)
{
	box->clear();
	VYNSource source = Adopt(vyn_get_output_source(uint32_t(channel)));
	QString deviceId;
	if (source) {
		VYNData settings = Adopt(vyn_source_get_settings(source));
		deviceId = QString::fromUtf8(vyn_data_get_string(settings, "device_id"));
	}

	// The id is a non-empty string, so choosing Disabled is passed on when saving, unlike a box
	// with no selection.
	box->addItem(LocaleText("Basic.Settings.Audio.Disabled"), QStringLiteral("disabled"));
	const size_t count = list ? vyn_property_list_item_count(list) : 0;
	for (size_t i = 0; i < count; i++)
		box->addItem(QString::fromUtf8(vyn_property_list_item_name(list, i)),
			     QString::fromUtf8(vyn_property_list_item_string(list, i)));

	if (!source)
		return;
	const int index = box->findData(deviceId, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
	if (index != -1) {
		box->setCurrentIndex(index);
		return;
	}
	// Keep the stored device, so that an untouched box gives it back on saving.
	box->insertItem(0, LocaleText("Basic.Settings.Audio.UnknownAudioDevice"), deviceId);
	// Inserting at 0 moves the current item down along with its index, so the new item has to be
	// selected explicitly.
	box->setCurrentIndex(0);
	if (QWidget *label = devices ? devices->labelForField(box) : nullptr) {
		label->setObjectName("errorLabel");
		label->style()->unpolish(label);
		label->style()->polish(label);
	}
}

// Engine updates of a source's switches and delays; they may come from any thread.
void PushToMuteChanged(void *data, calldata_t *params)
{
	// The value is read out of params before the call is made, so a queued call does not touch
	// params later. From the widget's own thread the call runs at once, from another thread it is
	// queued.
	QMetaObject::invokeMethod(static_cast<QObject *>(data), "setCheckedSilently", Qt::AutoConnection,
				  Q_ARG(bool, calldata_get_bool(params, "enabled")));
}

void PushDelayChanged(void *data, calldata_t *params)
{
	const int64_t delay = calldata_int(params, "delay");
	// Clamped to what a spin box can hold: -5 becomes 0 and 3000000000 becomes 2147483647, where a
	// plain cast would not keep the number.
	const int value = delay < 0 ? 0 : delay > INT_MAX ? INT_MAX : int(delay);
	QMetaObject::invokeMethod(static_cast<QObject *>(data), "setValueSilently", Qt::AutoConnection,
				  Q_ARG(int, value));
}

SilentUpdateSpinBox *NewDelayBox(uint64_t delay)
{
	auto *box = new SilentUpdateSpinBox();
	box->setSuffix(QString::fromUtf8("\u00a0ms"));
	// The range comes before the value, since a spin box starts with a maximum of 99 and would cut
	// a delay of 200 down to that.
	box->setRange(0, INT_MAX);
	box->setValue(delay > uint64_t(INT_MAX) ? INT_MAX : int(delay));
	return box;
}

void ApplyAudioDeviceChoice(VYNBasic *main, bool input, QComboBox *box, const char *nameKey, int channel)
{
	// No selection says nothing about the device: the channel stays as it is.
	const QByteArray deviceId =
	    box && box->currentIndex() != -1 ? box->currentData().toString().toUtf8() : QByteArray();
	if (!main || deviceId.isEmpty())
		return;
	const QByteArray name = ChannelName(nameKey).toUtf8();
	main->ResetAudioDevice(input ? InputAudioSourceId() : OutputAudioSourceId(), deviceId.constData(),
			       name.constData(), channel);
}

} // namespace

// Shows the stored settings. A format or meter value the page cannot show falls back to a default
// choice in its box, while the configuration keeps what it had until that box is changed and
// saved.
void VYNBasicSettings::LoadAudioPage()
{
	config_t *profile = mainWindow->Config();
	const uint64_t rate = config_get_uint(profile, "Audio", "SampleRate");
	const QString layout = QString::fromUtf8(config_get_string(profile, "Audio", "ChannelSetup"));
	const double decay = config_get_double(profile, "Audio", "MeterDecayRate");
	const uint64_t peakType = config_get_uint(profile, "Audio", "PeakMeterType");
	const bool lowLatency = config_get_bool(VYNBasic::GlobalConfig(), "Audio", "LowLatencyAudioBuffering");

	// Lives to the end of the method, so the change slots return early while the boxes and the
	// source rows are filled.
	PageLoading loading(pagesLoading);
	// Every rate but 48000 is shown as 44.1 kHz, so 96000 is too.
	const int rateIndex = ui->sampleRate->findText(rate == 48000 ? "48 kHz" : "44.1 kHz", Qt::MatchExactly);
	if (rateIndex != -1)
		ui->sampleRate->setCurrentIndex(rateIndex);

	int channelIndex = 1;
	// Index 1, Stereo, is already the default and is skipped; an unknown layout therefore ends up
	// there as well.
	for (int i = 0; i < 7; i++)
		if (i != 1 && layout == kChannelSetups[i])
			channelIndex = i;
	ui->channelSetup->setCurrentIndex(channelIndex);

	ui->meterDecayRate->setCurrentIndex(decay == kDecayRates[1] ? 1 : decay == kDecayRates[2] ? 2 : 0);
	// A stored type past the end of the box selects the first item.
	ui->peakMeterType->setCurrentIndex(peakType < uint64_t(ui->peakMeterType->count()) ? int(peakType) : 0);
	ui->lowLatencyBuffering->setChecked(lowLatency);

	FillAudioDeviceBoxes();
	BuildAudioSourceRows();
}

void VYNBasicSettings::FillAudioDeviceBoxes()
{
	auto *devices = qobject_cast<QFormLayout *>(ui->audioDevicesGroupBox->layout());
	vyn_properties_t *inputs = vyn_get_source_properties(InputAudioSourceId());
	vyn_properties_t *outputs = vyn_get_source_properties(OutputAudioSourceId());
	if (inputs) {
		vyn_property_t *list = vyn_properties_get(inputs, "device_id");
		for (int channel = 3; channel <= 6; channel++)
			FillAudioDeviceBox(ui.get()->*kChannelBoxes[channel - 1].box, devices, list, channel);
		// The list belongs to these properties, so they are destroyed only after the boxes have
		// taken their strings.
		vyn_properties_destroy(inputs);
	}
	if (outputs) {
		vyn_property_t *list = vyn_properties_get(outputs, "device_id");
		for (int channel = 1; channel <= 2; channel++)
			FillAudioDeviceBox(ui.get()->*kChannelBoxes[channel - 1].box, devices, list, channel);
		vyn_properties_destroy(outputs);
	}
	if (vyn_video_active()) {
		ui->sampleRate->setEnabled(false);
		ui->channelSetup->setEnabled(false);
	}
}

void VYNBasicSettings::BuildAudioSourceRows()
{
	QFormLayout *outer = ui->audioSourceLayout;
	if (outer->rowCount() > 0)
		DropFirstRow(outer);

	auto *container = new QWidget();
	auto *rows = new QFormLayout(container);
	rows->setVerticalSpacing(15);
	rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

	// The connections feed the old rows' widgets; they go, newest first, before the rows do.
	while (!audioSourceSignals.empty())
		audioSourceSignals.pop_back();
	audioSourceRows.clear();

	outer->addRow(container);

	// A lambda without captures converts to a plain function pointer, so the dialog and the layout
	// travel through the void pointer in this struct. It lives on the stack and is meant for this
	// one enumeration.
	struct Context {
		VYNBasicSettings *dialog;
		QFormLayout *rows;
	} context{this, rows};
	auto addRow = [](void *param, vyn_source_t *source) {
		static_cast<Context *>(param)->dialog->AddAudioSourceRow(static_cast<Context *>(param)->rows, source);
		return true;
	};
	vyn_enum_sources(addRow, &context);
	ui->audioHotkeysGroupBox->setVisible(rows->rowCount() > 0);
}

void VYNBasicSettings::AddAudioSourceRow(QFormLayout *rows, vyn_source_t *source)
{
	if (vyn_source_removed(source) || !(vyn_source_get_output_flags(source) & VYN_SOURCE_AUDIO))
		return;

	auto *row = new QFormLayout();
	row->setVerticalSpacing(0);
	row->setHorizontalSpacing(5);
	row->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

	auto *pushToMute = new SilentUpdateCheckBox(LocaleText("Basic.Settings.Audio.EnablePushToMute"));
	pushToMute->setChecked(vyn_source_push_to_mute_enabled(source));
	auto *pushToMuteDelay = NewDelayBox(vyn_source_get_push_to_mute_delay(source));
	row->addRow(pushToMute);
	row->addRow(LocaleText("Basic.Settings.Audio.PushToMuteDelay"), pushToMuteDelay);

	auto *pushToTalk = new SilentUpdateCheckBox(LocaleText("Basic.Settings.Audio.EnablePushToTalk"));
	pushToTalk->setChecked(vyn_source_push_to_talk_enabled(source));
	auto *pushToTalkDelay = NewDelayBox(vyn_source_get_push_to_talk_delay(source));
	row->addRow(pushToTalk);
	row->addRow(LocaleText("Basic.Settings.Audio.PushToTalkDelay"), pushToTalkDelay);

	// Hooked only after the current values are set, so that filling the row does not count as a
	// change by the user.
	const ChangeSlot changed = &VYNBasicSettings::AudioChanged;
	HookWidget(pushToMute, &QCheckBox::toggled, changed);
	HookWidget(pushToMuteDelay, &QSpinBox::valueChanged, changed);
	HookWidget(pushToTalk, &QCheckBox::toggled, changed);
	HookWidget(pushToTalkDelay, &QSpinBox::valueChanged, changed);

	signal_handler_t *handler = vyn_source_get_signal_handler(source);
	audioSourceSignals.reserve(audioSourceSignals.size() + 4);
	// Each connection holds a bare pointer to its widget, so it must not outlive the widget.
	audioSourceSignals.emplace_back(handler, "push_to_mute_changed", PushToMuteChanged, pushToMute);
	audioSourceSignals.emplace_back(handler, "push_to_mute_delay", PushDelayChanged, pushToMuteDelay);
	// The mute callback serves here too: it only forwards "enabled" to the widget it was given.
	audioSourceSignals.emplace_back(handler, "push_to_talk_changed", PushToMuteChanged, pushToTalk);
	audioSourceSignals.emplace_back(handler, "push_to_talk_delay", PushDelayChanged, pushToTalkDelay);

	// The weak reference does not keep the source alive; SaveAudioPage asks for a strong one and
	// skips the row if that fails.
	audioSourceRows.push_back({GetWeakRef(source), pushToMute, pushToMuteDelay, pushToTalk, pushToTalkDelay});

	auto *label = new VYNSourceLabel(source);
	TruncateLabelText(label, QString::fromUtf8(vyn_source_get_name(source)), 80);
	label->setMinimumSize(170, 0);
	label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
	// The direct connections run this in whichever thread emits the signal, and invokeMethod then
	// brings the reload to the dialog's thread. With the label as context, the connections end
	// with the label.
	auto reload = [this] { QMetaObject::invokeMethod(this, "ReloadAudioSources", Qt::AutoConnection); };
	connect(label, &VYNSourceLabel::Removed, label, reload, Qt::DirectConnection);
	connect(label, &VYNSourceLabel::Destroyed, label, reload, Qt::DirectConnection);

	rows->addRow(label, row);
}

// Format and meter settings are written only if their box changed, while source switches and
// device choices are applied on every save.
void VYNBasicSettings::SaveAudioPage()
{
	config_t *profile = mainWindow->Config();
	if (Changed(ui->sampleRate))
		config_set_uint(profile, "Audio", "SampleRate",
				ui->sampleRate->currentText() == "48 kHz" ? 48000 : 44100);
	if (Changed(ui->channelSetup)) {
		// An index outside the table, such as -1 for no selection, is stored as Stereo.
		const int index = ui->channelSetup->currentIndex();
		config_set_string(profile, "Audio", "ChannelSetup",
				  index >= 0 && index < 7 ? kChannelSetups[index] : "Stereo");
	}
	if (Changed(ui->meterDecayRate)) {
		const int index = ui->meterDecayRate->currentIndex();
		config_set_double(profile, "Audio", "MeterDecayRate",
				  index == 1 || index == 2 ? kDecayRates[index] : kDecayRates[0]);
		mainWindow->UpdateVolumeControlsDecayRate();
	}
	if (Changed(ui->peakMeterType)) {
		// Without the max, an index of -1 would turn into a huge unsigned number.
		config_set_uint(profile, "Audio", "PeakMeterType",
				uint64_t(std::max(0, ui->peakMeterType->currentIndex())));
		mainWindow->UpdateVolumeControlsPeakMeterType();
	}
	if (Changed(ui->lowLatencyBuffering))
		config_set_bool(VYNBasic::GlobalConfig(), "Audio", "LowLatencyAudioBuffering",
				ui->lowLatencyBuffering->isChecked());

	// A layout change caps the output pages' bitrates; they are stored with the layout.
	StoreComboText(ui->simpleOutputABitrate, "SimpleOutput", "ABitrate");
	SaveTrackBitrates();

	for (const AudioSourceRow &row : audioSourceRows) {
		VYNSource source = GetStrongRef(row.source);
		if (!source || !row.pushToMute || !row.pushToMuteDelay || !row.pushToTalk || !row.pushToTalkDelay)
			continue;
		vyn_source_enable_push_to_mute(source, row.pushToMute->isChecked());
		vyn_source_set_push_to_mute_delay(source, uint64_t(row.pushToMuteDelay->value()));
		vyn_source_enable_push_to_talk(source, row.pushToTalk->isChecked());
		vyn_source_set_push_to_talk_delay(source, uint64_t(row.pushToTalkDelay->value()));
	}

	for (int channel = 1; channel <= 6; channel++) {
		const AudioChannelBox &entry = kChannelBoxes[channel - 1];
		ApplyAudioDeviceChoice(mainWindow, entry.input, ui.get()->*entry.box, entry.nameKey, channel);
	}

	// Comes last so that the project is saved after the source switches and devices have been
	// applied.
	mainWindow->SaveProject();
}
