// The page loaders, savers and page slots that the dialog's construction calls. Each one does
// what the dialog needs of it so far: it selects the stored values of its page's main settings
// with pagesLoading set, and writes them back only for widgets marked "changed".
#include "main-window/vyn-basic.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-app.hpp"
#include "source-dialogs/vyn-hotkey-widget.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/config-file.h>
#include <util/lexer.h>
#include <vyn.h>

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// Sets pagesLoading for one loader and clears it again however the loader ends.
class PageLoading {
public:
	explicit PageLoading(bool &flag) : flag(flag) { flag = true; }
	~PageLoading() { flag = false; }
	PageLoading(const PageLoading &) = delete;
	PageLoading &operator=(const PageLoading &) = delete;

private:
	bool &flag;
};

QString ResolutionText(config_t *config, const char *cxKey, const char *cyKey)
{
	return QStringLiteral("%1x%2")
	    .arg(config_get_uint(config, "Video", cxKey))
	    .arg(config_get_uint(config, "Video", cyKey));
}

bool ChangedWidget(const QWidget *widget)
{
	return widget && widget->property("changed").toBool();
}

} // namespace

bool ParseResolutionText(const QString &text, int &width, int &height)
{
	const QByteArray utf8 = text.toUtf8();
	lexer lex;
	lexer_init(&lex);
	lexer_start(&lex, utf8.constData());

	auto number = [&](int &out) {
		base_token token;
		if (!lexer_getbasetoken(&lex, &token, IGNORE_WHITESPACE) || token.type != BASETOKEN_DIGIT)
			return false;
		// Five digits at most fit the validator; longer runs are out of range anyway.
		const std::string digits(token.text.array, token.text.len);
		out = digits.size() > 6 ? 1 << 30 : std::atoi(digits.c_str());
		return true;
	};

	bool ok = number(width);
	if (ok) {
		base_token token;
		ok = lexer_getbasetoken(&lex, &token, IGNORE_WHITESPACE) && token.type == BASETOKEN_ALPHA &&
		     strref_cmpi(&token.text, "x") == 0;
	}
	ok = ok && number(height);
	if (ok) {
		base_token token;
		ok = !lexer_getbasetoken(&lex, &token, IGNORE_WHITESPACE);
	}
	lexer_free(&lex);
	if (!ok)
		return false;
	if (width < 32 || width > 16384 || height < 32 || height > 16384) {
		width = height = 0;
		return false;
	}
	return true;
}

bool VYNBasicSettings::CheckResolutionTexts()
{
	int cx = 0, cy = 0;
	bool valid = ParseResolutionText(ui->baseResolution->currentText(), cx, cy);
	if (valid && ui->outputResolution->isEditable())
		valid = ParseResolutionText(ui->outputResolution->currentText(), cx, cy);
	ui->videoMsg->setText(valid ? QString() : LocaleText("Basic.Settings.Video.InvalidResolution"));
	return valid;
}

void VYNBasicSettings::LoadOutputPage()
{
	PageLoading loading(pagesLoading);
	ResetEncoders(false);
	config_t *profile = mainWindow->Config();
	const char *mode = config_get_string(profile, "Output", "Mode");
	ui->outputMode->setCurrentIndex(mode && astrcmpi(mode, "Advanced") == 0 ? 1 : 0);
	ui->simpleOutputPath->setText(QString::fromUtf8(config_get_string(profile, "SimpleOutput", "FilePath")));
	ui->simpleOutputVBitrate->setValue(int(config_get_int(profile, "SimpleOutput", "VBitrate")));
	LoadSimpleOutputPage();
	LoadAdvStreamSettings();
	LoadAdvStreamEncoderView();
	if (!SelectComboByData(ui->advOutAEncoder, config_get_string(profile, "AdvOut", "AudioEncoder")))
		ui->advOutAEncoder->setCurrentIndex(-1);
	LoadAdvRecordSettings();
	LoadAdvRecordEncoderView();
	if (!SelectComboByData(ui->advOutRecAEncoder, config_get_string(profile, "AdvOut", "RecAudioEncoder")))
		ui->advOutRecAEncoder->setCurrentIndex(-1);
	LoadAdvFFmpegSettings();
}

void VYNBasicSettings::LoadAudioPage()
{
	PageLoading loading(pagesLoading);
	config_t *profile = mainWindow->Config();
	const uint64_t rate = config_get_uint(profile, "Audio", "SampleRate");
	const int rateIndex = ui->sampleRate->findText(rate == 48000 ? "48 kHz" : "44.1 kHz");
	if (rateIndex != -1)
		ui->sampleRate->setCurrentIndex(rateIndex);

	const QString layout = QString::fromUtf8(config_get_string(profile, "Audio", "ChannelSetup"));
	static const char *const layouts[] = {"Mono", "Stereo", "2.1", "4.0", "4.1", "5.1", "7.1"};
	int channelIndex = 1;
	for (int i = 0; i < 7; i++)
		if (i != 1 && layout == layouts[i])
			channelIndex = i;
	ui->channelSetup->setCurrentIndex(channelIndex);
	ui->lowLatencyBuffering->setChecked(
	    config_get_bool(VYNBasic::GlobalConfig(), "Audio", "LowLatencyAudioBuffering"));

	BuildAudioSourceRows();
}

void VYNBasicSettings::LoadVideoPage()
{
	PageLoading loading(pagesLoading);
	config_t *profile = mainWindow->Config();
	ui->baseResolution->setEditText(ResolutionText(profile, "BaseCX", "BaseCY"));
	ui->outputResolution->setEditText(ResolutionText(profile, "OutputCX", "OutputCY"));
	ui->fpsType->setCurrentIndex(int(config_get_uint(profile, "Video", "FPSType")));
	ui->fpsInteger->setValue(int(config_get_uint(profile, "Video", "FPSInt")));
	ui->fpsNumerator->setValue(int(config_get_uint(profile, "Video", "FPSNum")));
	ui->fpsDenominator->setValue(int(config_get_uint(profile, "Video", "FPSDen")));
	ui->videoMsg->setText(QString());
}

void VYNBasicSettings::FillNetworkLists()
{
	vyn_properties_t *props = vyn_get_output_properties("rtmp_output");
	auto fill = [props](const char *name, QComboBox *combo) {
		vyn_property_t *list = props ? vyn_properties_get(props, name) : nullptr;
		const size_t count = list ? vyn_property_list_item_count(list) : 0;
		for (size_t i = 0; i < count; i++)
			combo->addItem(QString::fromUtf8(vyn_property_list_item_name(list, i)),
				       QString::fromUtf8(vyn_property_list_item_string(list, i)));
	};
	fill("bind_ip", ui->bindToIP);
	fill("ip_family", ui->ipFamily);
	vyn_properties_destroy(props);
}

// The service's limits; until they are built nothing is limited.
void VYNBasicSettings::UpdateRecommendationsText() {}
void VYNBasicSettings::DisplayEnforceWarning(bool) {}

bool VYNBasicSettings::UpdateResFPSLimits()
{
	return true;
}

void VYNBasicSettings::BuildAudioSourceRows()
{
	QFormLayout *outer = ui->audioSourceLayout;
	if (outer->rowCount() > 0) {
		QLayoutItem *item = outer->takeAt(0);
		if (QWidget *old = item->widget())
			old->deleteLater();
		delete item;
	}
	// Rows hold the last references to their signals; drop them before the widgets they feed.
	while (!audioSourceSignals.empty())
		audioSourceSignals.pop_back();
	audioSourceRows.clear();

	auto *container = new QWidget();
	auto *rows = new QFormLayout(container);
	rows->setVerticalSpacing(15);
	rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
	outer->addRow(container);

	struct Context {
		VYNBasicSettings *dialog;
		QFormLayout *rows;
	} context{this, rows};
	auto addRow = [](void *param, vyn_source_t *source) {
		auto *ctx = static_cast<Context *>(param);
		if (vyn_source_removed(source) || !(vyn_source_get_output_flags(source) & VYN_SOURCE_AUDIO))
			return true;
		VYNBasicSettings *dialog = ctx->dialog;
		auto *row = new QFormLayout();
		row->setVerticalSpacing(0);
		row->setHorizontalSpacing(5);
		AudioSourceRow entry;
		entry.source = GetWeakRef(source);
		entry.pushToMute = new QCheckBox(LocaleText("Basic.Settings.Audio.EnablePushToMute"));
		entry.pushToMute->setChecked(vyn_source_push_to_mute_enabled(source));
		entry.pushToMuteDelay = new QSpinBox();
		entry.pushToMuteDelay->setSuffix(QString::fromUtf8("\u00a0ms"));
		entry.pushToMuteDelay->setRange(0, INT_MAX);
		entry.pushToMuteDelay->setValue(int(vyn_source_get_push_to_mute_delay(source)));
		entry.pushToTalk = new QCheckBox(LocaleText("Basic.Settings.Audio.EnablePushToTalk"));
		entry.pushToTalk->setChecked(vyn_source_push_to_talk_enabled(source));
		entry.pushToTalkDelay = new QSpinBox();
		entry.pushToTalkDelay->setSuffix(QString::fromUtf8("\u00a0ms"));
		entry.pushToTalkDelay->setRange(0, INT_MAX);
		entry.pushToTalkDelay->setValue(int(vyn_source_get_push_to_talk_delay(source)));
		row->addRow(entry.pushToMute);
		row->addRow(LocaleText("Basic.Settings.Audio.PushToMuteDelay"), entry.pushToMuteDelay);
		row->addRow(entry.pushToTalk);
		row->addRow(LocaleText("Basic.Settings.Audio.PushToTalkDelay"), entry.pushToTalkDelay);
		const ChangeSlot changed = &VYNBasicSettings::AudioChanged;
		dialog->HookWidget(entry.pushToMute.data(), &QCheckBox::toggled, changed);
		dialog->HookWidget(entry.pushToMuteDelay.data(), &QSpinBox::valueChanged, changed);
		dialog->HookWidget(entry.pushToTalk.data(), &QCheckBox::toggled, changed);
		dialog->HookWidget(entry.pushToTalkDelay.data(), &QSpinBox::valueChanged, changed);
		dialog->audioSourceRows.push_back(std::move(entry));
		auto *label = new QLabel(QString::fromUtf8(vyn_source_get_name(source)));
		label->setMinimumSize(170, 0);
		label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
		ctx->rows->addRow(label, row);
		return true;
	};
	vyn_enum_sources(addRow, &context);
	ui->audioHotkeysGroupBox->setVisible(rows->rowCount() > 0);
}

void VYNBasicSettings::BuildHotkeyPage(vyn_hotkey_id ignoreKey)
{
	for (QPointer<VYNHotkeyWidget> &row : hotkeyRows)
		delete row.data();
	hotkeyRows.clear();

	QLayout *pageLayout = ui->hotkeyPage->layout();
	if (!pageLayout)
		pageLayout = new QVBoxLayout(ui->hotkeyPage);

	struct Context {
		VYNBasicSettings *dialog;
		QLayout *layout;
		vyn_hotkey_id ignore;
	} context{this, pageLayout, ignoreKey};
	auto addRow = [](void *param, vyn_hotkey_id id, vyn_hotkey_t *key) {
		auto *ctx = static_cast<Context *>(param);
		if (id == ctx->ignore)
			return true;
		auto *row = new VYNHotkeyWidget(nullptr, id, vyn_hotkey_get_name(key), ctx->dialog);
		row->setToolTip(QString::fromUtf8(vyn_hotkey_get_description(key)));
		ctx->layout->addWidget(row);
		QObject::connect(row, &VYNHotkeyWidget::KeyChanged, ctx->dialog, &VYNBasicSettings::HotkeysChanged);
		ctx->dialog->hotkeyRows.emplace_back(row);
		return true;
	};
	vyn_enum_hotkeys(addRow, &context);
	hotkeyPageBuilt = true;
}

void VYNBasicSettings::HotkeysChanged()
{
	if (pagesLoading)
		return;
	hotkeysModified = false;
	for (const QPointer<VYNHotkeyWidget> &row : hotkeyRows)
		if (row && row->changed)
			hotkeysModified = true;
	if (hotkeysModified)
		ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);
}

void VYNBasicSettings::on_listWidget_itemSelectionChanged()
{
	const int row = ui->listWidget->currentRow();
	if (pagesLoading || row == currentPage)
		return;
	if (row == 5 && !hotkeyPageBuilt) {
		setCursor(Qt::BusyCursor);
		QTimer::singleShot(1, this, [this] {
			BuildHotkeyPage();
			unsetCursor();
		});
	}
	currentPage = row;
}

void VYNBasicSettings::SaveOutputPage()
{
	config_t *profile = mainWindow->Config();
	if (ChangedWidget(ui->outputMode))
		config_set_string(profile, "Output", "Mode",
				  ui->outputMode->currentIndex() == 1 ? "Advanced" : "Simple");
	StoreEditText(ui->simpleOutputPath, "SimpleOutput", "FilePath");
	if (ChangedWidget(ui->simpleOutputVBitrate))
		config_set_int(profile, "SimpleOutput", "VBitrate", ui->simpleOutputVBitrate->value());
	SaveAdvStreamSettings();
	SaveAdvFFmpegSettings();
	SaveVodTrackSettings();
	SaveAdvReplayBufferSettings();
	SaveEncoderFile(streamEncoderView, "streamEncoder.json");
	SaveEncoderFile(recordEncoderView, "recordEncoder.json");
}

void VYNBasicSettings::SaveAudioPage()
{
	config_t *profile = mainWindow->Config();
	if (ChangedWidget(ui->sampleRate))
		config_set_uint(profile, "Audio", "SampleRate",
				ui->sampleRate->currentText() == "48 kHz" ? 48000 : 44100);
	StoreComboText(ui->channelSetup, "Audio", "ChannelSetup");
	// A layout change caps the output pages' bitrates; they are stored with the layout.
	StoreComboText(ui->simpleOutputABitrate, "SimpleOutput", "ABitrate");
	QComboBox *const tracks[] = {ui->advOutTrack1Bitrate, ui->advOutTrack2Bitrate, ui->advOutTrack3Bitrate,
				     ui->advOutTrack4Bitrate, ui->advOutTrack5Bitrate, ui->advOutTrack6Bitrate};
	for (int i = 0; i < 6; i++)
		StoreComboText(tracks[i], "AdvOut",
			       QByteArray("Track" + QByteArray::number(i + 1) + "Bitrate").constData());
	for (const AudioSourceRow &row : audioSourceRows) {
		VYNSource source = VYNSource(vyn_weak_source_get_source(row.source));
		if (!source || !row.pushToMute || !row.pushToTalk)
			continue;
		vyn_source_enable_push_to_mute(source, row.pushToMute->isChecked());
		vyn_source_set_push_to_mute_delay(source, uint64_t(row.pushToMuteDelay->value()));
		vyn_source_enable_push_to_talk(source, row.pushToTalk->isChecked());
		vyn_source_set_push_to_talk_delay(source, uint64_t(row.pushToTalkDelay->value()));
	}
}

void VYNBasicSettings::SaveVideoPage()
{
	config_t *profile = mainWindow->Config();
	int cx = 0, cy = 0;
	if (ChangedWidget(ui->baseResolution) && ParseResolutionText(ui->baseResolution->currentText(), cx, cy)) {
		config_set_uint(profile, "Video", "BaseCX", uint64_t(cx));
		config_set_uint(profile, "Video", "BaseCY", uint64_t(cy));
	}
	if (ChangedWidget(ui->outputResolution) && ParseResolutionText(ui->outputResolution->currentText(), cx, cy)) {
		config_set_uint(profile, "Video", "OutputCX", uint64_t(cx));
		config_set_uint(profile, "Video", "OutputCY", uint64_t(cy));
	}
	if (ChangedWidget(ui->fpsType))
		config_set_uint(profile, "Video", "FPSType", uint64_t(ui->fpsType->currentIndex()));
	StoreComboText(ui->fpsCommon, "Video", "FPSCommon");
	if (ChangedWidget(ui->fpsInteger))
		config_set_uint(profile, "Video", "FPSInt", uint64_t(ui->fpsInteger->value()));
	if (ChangedWidget(ui->fpsNumerator))
		config_set_uint(profile, "Video", "FPSNum", uint64_t(ui->fpsNumerator->value()));
	if (ChangedWidget(ui->fpsDenominator))
		config_set_uint(profile, "Video", "FPSDen", uint64_t(ui->fpsDenominator->value()));
	StoreComboData(ui->downscaleFilter, "Video", "ScaleType");
}

void VYNBasicSettings::SaveHotkeysPage()
{
	for (const QPointer<VYNHotkeyWidget> &row : hotkeyRows)
		if (row && row->changed)
			row->SaveBindings();
}
