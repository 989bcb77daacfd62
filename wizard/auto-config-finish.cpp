#include "wizard/auto-config.hpp"

#include "main-window/vyn-basic.hpp"
#include "services/auth.hpp"
#include "services/youtube-api-wrappers.hpp"
#include "services/youtube-app-dock.hpp"
#include "shell/vyn-refs.hpp"
#include "wizard/auto-config-stream-page.hpp"
#include "wizard/auto-config-test-page.hpp"
#include "shell/config-save.hpp"

#include <util/config-file.h>
#include <vyn-hotkeys.h>
#include <vyn.h>

#include <string>

void AutoConfig::done(int result)
{
	// The base refuses to close when the current page does not validate; write nothing then.
	setResult(QDialog::Rejected);
	// Cancel or close stops a running test at once, not when the wizard goes.
	if (auto *test = qobject_cast<AutoConfigTestPage *>(page(TestPage)))
		test->StopTest();
	QWizard::done(result);
	if (result != QDialog::Accepted || this->result() != QDialog::Accepted)
		return;

	if (type == Type::Streaming)
		WriteStreamSettings();
	WriteOutputAndVideoSettings();

	if (main && YouTubeAppDock::IsYouTubeServiceSelected())
		main->NewYouTubeAppDock();
}

void AutoConfig::WriteStreamSettings()
{
	VYNBasic *basic = VYNBasic::Get();
	if (!basic)
		return;

	const char *serviceType = customServer ? "rtmp_custom" : "rtmp_common";
	VYNData hotkeys = Adopt(vyn_hotkeys_save_service(basic->GetService()));

	VYNData settings = Adopt(vyn_data_create());
	if (!customServer)
		vyn_data_set_string(settings, "service", serviceName.c_str());
	vyn_data_set_string(settings, "server", server.c_str());
	// A signed-in YouTube account fetches its key itself; a stored one would go stale.
	if (!(streamPage->auth && IsYouTubeService(serviceName)))
		vyn_data_set_string(settings, "key", key.c_str());

	VYNService newService = Adopt(vyn_service_create(serviceType, "default_service", settings, hotkeys));
	if (!newService)
		return;

	basic->SetService(newService);
	basic->SaveService();

	basic->SetAccount(streamPage->auth);
	if (basic->Account())
		basic->Account()->LoadUI();
	basic->ResetBroadcastButtonState(basic->Account() ? basic->Account()->broadcastFlow() : false);

	config_t *config = basic->Config();
	config_set_int(config, "SimpleOutput", "VBitrate", idealBitrate);
	config_set_string(config, "SimpleOutput", "StreamEncoder", SimpleEncoderKey(streamingEncoder));
	config_remove_value(config, "SimpleOutput", "UseAdvanced");
}

void AutoConfig::WriteOutputAndVideoSettings()
{
	if (!main)
		return;
	config_t *config = main->Config();

	if (recordingEncoder != Encoder::Stream)
		config_set_string(config, "SimpleOutput", "RecEncoder", SimpleEncoderKey(recordingEncoder));

	config_set_string(config, "Output", "Mode", "Simple");
	config_set_string(config, "SimpleOutput", "RecQuality",
			  recordingQuality == Quality::Small ? "Small" : "Stream");

	config_set_int(config, "Video", "BaseCX", baseCX);
	config_set_int(config, "Video", "BaseCY", baseCY);
	config_set_int(config, "Video", "OutputCX", idealCX);
	config_set_int(config, "Video", "OutputCY", idealCY);

	if (fpsType != FPSType::UseCurrent) {
		config_set_uint(config, "Video", "FPSType", 0);
		config_set_string(config, "Video", "FPSCommon", std::to_string(idealFPSNum).c_str());
	}

	main->ResetVideo();
	// An encoder the engine lacks must not take the wizard down; the user is told and the
	// chosen settings are saved all the same.
	main->ResetOutputsReported();
	SaveConfig(config, "basic.ini");
}
