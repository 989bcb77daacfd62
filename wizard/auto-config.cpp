/*
 * Builds the wizard and fills the record its pages share from the saved profile, the engine's
 * video settings and the encoders on offer. The constructor locks the main window's outputs, reads
 * the saved service, creates the pages, and only then prefills the stream page and settles its
 * hardware check box. The destructor undoes this, stopping the test before it releases the
 * outputs. The remaining methods answer questions about the choices made: which servers to test
 * and which encoder key to store.
 */
#include "wizard/auto-config.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/blocking-task.hpp"
#include "shell/locale-text.hpp"
#include "shell/platform.hpp"
#include "shell/shortcut-filter.hpp"
#include "shell/vyn-event-filter.hpp"
#include "shell/vyn-refs.hpp"
#include "wizard/auto-config-service-props.hpp"
#include "ui_AutoConfigStreamPage.h"
#include "wizard/auto-config-start-page.hpp"
#include "wizard/auto-config-stream-page.hpp"
#include "wizard/auto-config-test-page.hpp"
#include "wizard/auto-config-video-page.hpp"

#include <callback/calldata.h>
#include <callback/proc.h>
#include <util/bmem.h>
#include <util/platform.h>
#include <vyn.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <cstring>

AutoConfig::AutoConfig(QWidget *parent) : QWizard(parent), main(qobject_cast<VYNBasic *>(parent))
{
	// The parent may be null or another kind of widget. The main window can still be missing after
	// this, so later uses check for it.
	if (!main)
		main = VYNBasic::Get();
	setObjectName("AutoConfig");

	// Sign-in work started from the stream page waits in a box without buttons.
	EnableThreadedMessageBoxes(true);

	// The engine fetches the Twitch ingests meanwhile; the answer is not waited for.
	calldata_t cd;
	calldata_init(&cd);
	calldata_set_int(&cd, "seconds", 5);
	proc_handler_call(vyn_get_proc_handler(), "twitch_ingests_refresh", &cd);
	calldata_free(&cd);

	if (main)
		main->LockOutputs();

	VYNEventFilter *shortcuts = CreateShortcutFilter();
	shortcuts->setParent(this);
	installEventFilter(shortcuts);

	// Stays empty when there is no main window, path or readable file; the wizard then treats the
	// service as not custom and keeps the record's empty strings.
	std::string serviceType;
	char path[512];
	if (main && main->GetProfilePath(path, sizeof(path), "service.json") > 0) {
		VYNData data = Adopt(vyn_data_create_from_json_file_safe(path, "bak"));
		if (data) {
			// A default applies only where the file has no type of its own, so a saved
			// "rtmp_custom" survives.
			vyn_data_set_default_string(data, "type", "rtmp_common");
			serviceType = vyn_data_get_string(data, "type");
			VYNData settings = Adopt(vyn_data_get_obj(data, "settings"));
			if (settings) {
				serviceName = vyn_data_get_string(settings, "service");
				server = vyn_data_get_string(settings, "server");
				key = vyn_data_get_string(settings, "key");
			}
		}
	}

	setWizardStyle(QWizard::ModernStyle);
	streamPage = new AutoConfigStreamPage(this);
	// The stream page's form is laid out for its full width (narrower, its check box texts are
	// cut); the wizard opens that wide and keeps its width from page to page.
	const int formWidth = streamPage->width();
	setPage(StartPage, new AutoConfigStartPage(this));
	setPage(VideoPage, new AutoConfigVideoPage(this));
	setPage(StreamPage, streamPage);
	setPage(TestPage, new AutoConfigTestPage(this));
	// Covers the pages registered above; a page added after this loop would miss the minimum
	// width.
	for (int id : pageIds())
		page(id)->setMinimumWidth(formWidth);

	setWindowTitle(LocaleText("Basic.AutoConfig"));
	setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

	vyn_video_info ovi{};
	// On failure the record keeps its initial 1920x1080 canvas.
	if (vyn_get_video_info(&ovi)) {
		baseCX = int(ovi.base_width);
		baseCY = int(ovi.base_height);
	}

	// Asks for Twitch's server list whatever service the profile names. twitchAuto is set only if
	// the first entry's value is exactly "auto"; a missing or empty list leaves it false.
	VYNData twitch = Adopt(vyn_data_create());
	vyn_data_set_string(twitch, "service", "Twitch");
	if (ServiceProperties props = CommonServiceProperties()) {
		vyn_properties_apply_settings(props.get(), twitch);
		vyn_property_t *list = vyn_properties_get(props.get(), "server");
		const char *first =
		    list && vyn_property_list_item_count(list) ? vyn_property_list_item_string(list, 0) : nullptr;
		twitchAuto = first && std::strcmp(first, "auto") == 0;
	}

	customServer = serviceType == "rtmp_custom";
	// Reads serviceName, server, key and customServer, so it has to follow the loading above and
	// the creation of the stream page.
	PrefillStreamPage();

	DetectHardwareEncoders();
	if (hardwareAvailable) {
		// NVENC or Apple ticks the box on any machine. With only QSV or AMD it depends on the
		// processor: 4 physical cores tick it, 8 do not.
		const bool tick = nvencAvailable || appleAvailable || os_get_physical_cores() < 5;
		streamPage->ui->preferHardware->setChecked(tick);
	} else {
		// Deleting the widget takes it out of the form; the null pointer tells later code that
		// there is no box to read.
		delete streamPage->ui->preferHardware;
		streamPage->ui->preferHardware = nullptr;
	}

	// The empty set also clears QWizard's platform defaults, such as the hidden Cancel button on
	// macOS.
	setOptions(QWizard::WizardOptions());
	setButtonText(QWizard::FinishButton, LocaleText("Basic.AutoConfig.ApplySettings"));
	setButtonText(QWizard::BackButton, LocaleText("Back"));
	setButtonText(QWizard::NextButton, LocaleText("Next"));
	setButtonText(QWizard::CancelButton, LocaleText("Cancel"));
}

AutoConfig::~AutoConfig()
{
	// The stage thread works on this record: it ends before any member goes.
	if (auto *test = qobject_cast<AutoConfigTestPage *>(page(TestPage)))
		test->StopTest();
	// Matches LockOutputs in the constructor and comes after StopTest, so the outputs stay locked
	// until the test has ended.
	if (main)
		main->UnlockOutputs();
	EnableThreadedMessageBoxes(false);
}

void AutoConfig::PrefillStreamPage()
{
	AutoConfigStreamPage *page = streamPage;
	QComboBox *serviceList = page->ui->service;
	if (!serviceName.empty()) {
		// Inserting and selecting stay silent here. The blocker ends with this block, and the
		// explicit updates below then run once, with the right service selected.
		const QSignalBlocker blocker(serviceList);
		const QString name = QString::fromStdString(serviceName);
		int index = serviceList->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
		// A saved service that the list does not know is put on top, so the profile's choice is
		// still shown.
		if (index < 0) {
			serviceList->insertItem(0, name);
			index = 0;
		}
		serviceList->setCurrentIndex(index);
	}

	page->UpdateServerList();
	page->UpdateKeyLink();
	page->UpdateMoreInfoLink();
	page->lastService.clear();

	if (customServer) {
		page->ui->customServer->setText(QString::fromStdString(server));
		const int custom = serviceList->findData(int(AutoConfigStreamPage::ServiceListEntry::Custom));
		serviceList->setCurrentIndex(custom);
	} else {
		QComboBox *serverList = page->ui->server;
		// The search needs the list that UpdateServerList has just filled. A server not found
		// there falls back to the first entry.
		const int index = serverList->findData(QString::fromStdString(server));
		serverList->setCurrentIndex(index < 0 ? 0 : index);
	}

	if (!key.empty())
		page->ui->key->setText(QString::fromStdString(key));
	if (main)
		page->ui->bitrate->setValue(int(config_get_int(main->Config(), "SimpleOutput", "VBitrate")));
	page->ServiceChanged();
}

void AutoConfig::DetectHardwareEncoders()
{
	// Goes through the encoder types the engine has registered and sets one flag for each known
	// id. The Apple encoder counts only from macOS 13; on an older system its id falls through to
	// the last branch and does not make hardware available.
	const char *id = nullptr;
	for (size_t i = 0; vyn_enum_encoder_types(i, &id); i++) {
		if (!id)
			continue;
		bool found = true;
		if (std::strcmp(id, "ffmpeg_nvenc") == 0)
			nvencAvailable = true;
		else if (std::strcmp(id, "vyn_qsv11") == 0)
			qsvAvailable = true;
		else if (std::strcmp(id, "h264_texture_amf") == 0)
			amdAvailable = true;
		else if (std::strcmp(id, "com.apple.videotoolbox.videoencoder.ave.avc") == 0 &&
			 IsMacOSVersionAtLeast(13))
			appleAvailable = true;
		else
			found = false;
		if (found)
			hardwareAvailable = true;
	}
}

bool AutoConfig::ServerInChosenRegions(const std::string &name) const
{
	// The filter matters only for Twitch, with region testing on and at least one region unticked;
	// otherwise every server passes.
	if (!testRegions || (regionUS && regionEU && regionAsia && regionOther) || service != Service::Twitch)
		return true;

	const auto starts = [&name](const char *prefix) {
		return astrcmp_n(name.c_str(), prefix, std::strlen(prefix)) == 0;
	};
	if (starts("US West:") || starts("US East:") || starts("US Central:"))
		return regionUS;
	if (starts("EU:"))
		return regionEU;
	if (starts("Asia:"))
		return regionAsia;
	// Names without a known prefix belong here: "EU: Frankfurt" follows regionEU, while "South
	// America: Sao Paulo" follows regionOther.
	return regionOther;
}

const char *AutoConfig::SimpleEncoderKey(Encoder encoder)
{
	switch (encoder) {
	case Encoder::NVENC:
		return "nvenc";
	case Encoder::QSV:
		return "qsv";
	case Encoder::AMD:
		return "amd";
	case Encoder::Apple:
		return "apple_h264";
	// Covers x264 and also Stream, which has no key of its own.
	default:
		return "x264";
	}
}
