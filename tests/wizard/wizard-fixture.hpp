#pragma once

#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/app-locale.hpp"
#include "shell/blocking-task.hpp"
#include "wizard/auto-config-stream-page.hpp"
#include "wizard/auto-config-test-page.hpp"
#include "wizard/auto-config-test-timing.hpp"
#include "wizard/auto-config.hpp"

#include <standin-control.h>
#include <standin/platform-control.h>
#include <util/config-file.h>
#include <vyn.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

// A main window whose profile is the folder "Untitled" of the test's own configuration root.
class WizardMainWindow : public VYNBasic {
public:
	config_t *profile = nullptr;
	config_t *global = nullptr;
	config_t *Config() const override { return profile; }
	config_t *ProfileGlobalConfig() const override { return global; }
	int GetProfilePath(char *path, size_t size, const char *file) const override
	{
		return ProfilePath(global, path, size, file);
	}
};

// The wizard over a temporary profile, a 1920 × 1080 canvas at 30000/1001, the engine
// stand-in's service catalogue and English texts.
struct WizardTest : TempRootTest {
	ConfigHandle global;
	ConfigHandle profile;
	std::unique_ptr<AppLocale> locale;
	std::unique_ptr<WizardMainWindow> main;
	std::unique_ptr<AutoConfig> wizard;
	ModalAnswerer answerer;
	// The program's own waits, put back after each test.
	const std::array<int, 3> savedTiming{AutoConfigTestTiming::warmUpMs.load(),
					     AutoConfigTestTiming::measureMs.load(),
					     AutoConfigTestTiming::resolutionStepMs.load()};

	void SetUp() override
	{
		standin_reset();
		ASSERT_TRUE(standin_service_catalogue_load(nullptr));
		// The tests' waits shortened, and a machine of known size.
		AutoConfigTestTiming::warmUpMs = 40;
		AutoConfigTestTiming::measureMs = 250;
		AutoConfigTestTiming::resolutionStepMs = 10;
		standin_set_cores(6, 12);
		ResetCanvas(1920, 1080, 30000, 1001);
		ASSERT_TRUE(QDir().mkpath(ProfileFile(QString())));
		global.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		config_set_string(global, "Basic", "Profile", "Untitled");
		config_set_string(global, "Basic", "ProfileDir", "Untitled");
		profile.Open(ProfileFile("basic.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		config_set_default_int(profile, "SimpleOutput", "VBitrate", 2500);
		locale = std::make_unique<AppLocale>();
		ASSERT_TRUE(locale->InitLocale(global));
		main = std::make_unique<WizardMainWindow>();
		main->profile = profile;
		main->global = global;
		VYNBasic::SetStandaloneInstance(main.get(), global);
	}

	void TearDown() override
	{
		wizard.reset();
		AutoConfigTestTiming::warmUpMs = savedTiming[0];
		AutoConfigTestTiming::measureMs = savedTiming[1];
		AutoConfigTestTiming::resolutionStepMs = savedTiming[2];
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		EnableThreadedMessageBoxes(false);
		standin_reset();
		standin_platform_set_macos_at_least_13(true);
		vyn_wait_for_destroy_queue();
	}

	static void ResetCanvas(uint32_t cx, uint32_t cy, uint32_t num, uint32_t den)
	{
		vyn_video_info ovi{};
		ovi.graphics_module = "libvyn-opengl.dylib";
		ovi.fps_num = num;
		ovi.fps_den = den;
		ovi.base_width = ovi.output_width = cx;
		ovi.base_height = ovi.output_height = cy;
		ASSERT_EQ(vyn_reset_video(&ovi), VYN_VIDEO_SUCCESS);
	}

	QString ProfileFile(const QString &name) const { return root.userPath("basic/profiles/Untitled/" + name); }

	AutoConfig &Open()
	{
		wizard = std::make_unique<AutoConfig>(main.get());
		return *wizard;
	}

	// Runs the event loop until the test page has finished or failed; false on a time-out.
	bool WaitForTests(int timeoutMs = 60000)
	{
		AutoConfigTestPage *page = wizard ? TestPage() : nullptr;
		QStackedWidget *stack = page ? Stack() : nullptr;
		if (!stack)
			return false;
		QElapsedTimer timer;
		timer.start();
		while (!page->isComplete() && stack->currentIndex() != 2) {
			if (timer.elapsed() > timeoutMs)
				return false;
			QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
			QCoreApplication::sendPostedEvents();
		}
		return true;
	}

	AutoConfigTestPage *TestPage() const
	{
		return qobject_cast<AutoConfigTestPage *>(wizard->page(AutoConfig::TestPage));
	}
	// The test page's progress (0), results (1) and error (2) pages.
	QStackedWidget *Stack() const { return TestPage()->findChild<QStackedWidget *>("stackedWidget"); }

	// A widget of the wizard by its object name.
	template <typename T> T *W(const char *name) const { return wizard->findChild<T *>(name); }

	// What the saved profile file says; empty when the key is not there.
	std::string Saved(const char *section, const char *key)
	{
		ConfigHandle saved;
		if (saved.Open(ProfileFile("basic.ini").toUtf8().constData(), CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS)
			return std::string();
		if (!config_has_user_value(saved, section, key))
			return std::string();
		const char *value = config_get_string(saved, section, key);
		return value ? value : "";
	}

	// Whether a short task run now waits in the buttonless box.
	bool BlockingTaskShowsBox()
	{
		const int before = int(answerer.seen().size());
		std::atomic<bool> shown{false};
		answerer.then([&shown](QWidget *) { shown = true; }).ifShown();
		ExecuteBlockingTask(
		    [&shown] {
			    for (int i = 0; i < 400 && !shown; i++)
				    std::this_thread::sleep_for(std::chrono::milliseconds(5));
		    },
		    "title", "text");
		const bool seen = int(answerer.seen().size()) > before;
		return seen;
	}
};
