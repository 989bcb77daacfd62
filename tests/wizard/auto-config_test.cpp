/*
 * Checks what the auto-configuration wizard takes from its surroundings: the output lock,
 * service.json, the profile, the registered encoders, the core count and the service catalogue.
 * The tests set that state first and then call Open(), because the pages are filled from what
 * exists at that moment, and wizard.reset() ends one run before the next begins. Two tests go
 * through the main window's autoConfigure action instead. They queue a callback on answerer
 * beforehand, since trigger() comes back only once the dialog has closed.
 */
#include "wizard-fixture.hpp"

#include "ui_VYNBasic.h"

#include <standin/runtime-control.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>

#include <cstring>
#include <vector>

namespace {

standin_encoder_type HardwareEncoder(const char *id)
{
	// The braces leave all fields other than the three set below at zero or null.
	standin_encoder_type type = {};
	type.id = id;
	type.type = VYN_ENCODER_VIDEO;
	type.codec = "h264";
	return type;
}

} // namespace

TEST_F(WizardTest, LivingWizardLocksOutputsWaitsInBoxesAndRefreshesTwitchIngests)
{
	// Starting from 0 and from 2 foreign locks shows that the wizard adds one and takes one off
	// rather than setting or clearing the count: 2 becomes 3 while it is open and 2 again
	// afterwards.
	for (int before : {0, 2}) {
		SCOPED_TRACE(before);
		// Other holders of the lock, as the settings dialog would be.
		for (int i = 0; i < before; i++)
			main->LockOutputs();
		Open();
		EXPECT_EQ(main->OutputLockCount(), before + 1);
		EXPECT_TRUE(BlockingTaskShowsBox());
		EXPECT_EQ(wizard->windowTitle(), "Auto-Configuration Wizard");
		EXPECT_EQ(wizard->buttonText(QWizard::FinishButton), "Apply Settings");
		EXPECT_FALSE(wizard->windowFlags() & Qt::WindowContextHelpButtonHint);
		wizard.reset();
		EXPECT_EQ(main->OutputLockCount(), before);
		for (int i = 0; i < before; i++)
			main->UnlockOutputs();
	}

	// The loop opened two wizards, so two recorded calls mean one refresh for each. This has to be
	// read before the Open() below adds another.
	const char *const *names = nullptr;
	const size_t count = standin_proc_calls(vyn_get_proc_handler(), &names);
	ASSERT_EQ(count, 2u);
	EXPECT_STREQ(names[0], "twitch_ingests_refresh");

	// Someone else dropping the lock meanwhile never takes it below zero.
	Open();
	// This takes the count from 1 to 0, so the wizard's own release in the reset finds nothing
	// left to drop.
	main->UnlockOutputs();
	wizard.reset();
	EXPECT_EQ(main->OutputLockCount(), 0);
	EXPECT_FALSE(BlockingTaskShowsBox());
}

TEST_F(WizardTest, ToolsMenuRunsTheWizardModallyWithTheOutputsLocked)
{
	// A lock count is not negative, so if the callback does not run, the check for 1 fails instead
	// of passing by chance.
	int lockWhileOpen = -1;
	bool modal = false;
	// Runs while trigger() is still inside the dialog, the only time the lock and the modality can
	// be observed. The reject() is what lets trigger() return.
	answerer.then([&](QWidget *window) {
		lockWhileOpen = main->OutputLockCount();
		modal = window->isModal();
		qobject_cast<QDialog *>(window)->reject();
	});
	main->findChild<QAction *>("autoConfigure")->trigger();
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].className, "AutoConfig");
	EXPECT_EQ(lockWhileOpen, 1);
	EXPECT_TRUE(modal);
	EXPECT_EQ(main->OutputLockCount(), 0);
	EXPECT_FALSE(QFile::exists(ProfileFile("service.json")));
}

// Escape and Cancel both end the wizard, on its first page or in a running test, and hand the
// main window back with no modal window left behind.
TEST_F(WizardTest, EscapeAndCancelHandTheMainWindowBack)
{
	// A minute per step keeps the test page busy, so the in-test cases do cancel a running test.
	// Finishing within the 5 seconds allowed below then shows that the step is interrupted and not
	// waited out.
	AutoConfigTestTiming::resolutionStepMs = 60000;
	struct Case {
		bool escape;
		bool inTest;
	};
	for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
		SCOPED_TRACE(testing::Message() << "escape " << c.escape << ", in test " << c.inTest);
		int reachedPage = -1;
		answerer.then([&](QWidget *window) {
			auto *shown = qobject_cast<AutoConfig *>(window);
			ASSERT_TRUE(shown);
			if (c.inTest) {
				// The recording path has no stream page, so no key or server choice stands before
				// the test page. The guard gives up after five presses if a page does not advance.
				shown->findChild<QRadioButton *>("prioritizeRecording")->click();
				for (int guard = 0; guard < 5 && shown->currentId() != AutoConfig::TestPage; guard++)
					shown->next();
			}
			reachedPage = shown->currentId();
			if (c.escape) {
				// Where a real key press goes: the focused widget, from which it travels up.
				QWidget *focus = shown->focusWidget();
				QTest::keyClick(focus ? focus : shown, Qt::Key_Escape);
			} else {
				shown->button(QWizard::CancelButton)->click();
			}
		});
		QElapsedTimer timer;
		timer.start();
		main->findChild<QAction *>("autoConfigure")->trigger();
		EXPECT_LT(timer.elapsed(), 5000);
		EXPECT_EQ(reachedPage, c.inTest ? AutoConfig::TestPage : AutoConfig::StartPage);
		// Objects given to deleteLater() go only when this event is delivered. Sending it here
		// lets the search for AutoConfig children tell a wizard due for deletion from one that
		// stays.
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
		EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
		EXPECT_TRUE(main->findChildren<AutoConfig *>().isEmpty());
		EXPECT_TRUE(main->isEnabled());
		EXPECT_EQ(main->OutputLockCount(), 0);
		EXPECT_EQ(BlockingWaitCount.load(), 0);
	}
	EXPECT_EQ(Saved("Video", "OutputCX"), "");
}

TEST_F(WizardTest, ServiceFileFillsTheStreamPage)
{
	struct Case {
		const char *name;
		const char *file;   // service.json; null: none
		const char *backup; // service.json.bak; null: none
		const char *service;
		// -1 skips the position check, so only the name is compared.
		int serviceIndex;
		const char *server; // current server item's address, or the custom address
		const char *key;
		bool custom;
	};
	const Case cases[] = {
	    {"no file", nullptr, nullptr, "Twitch", 1, "auto", "", false},
	    {"common service",
	     R"({"type":"rtmp_common","settings":{"service":"YouTube - RTMP","server":"rtmp://b.rtmp.youtube.example/live2?backup=1","key":"yt-key"}})",
	     nullptr, "YouTube - RTMP", 2, "rtmp://b.rtmp.youtube.example/live2?backup=1", "yt-key", false},
	    {"type defaults to common, unknown server takes the first",
	     R"({"settings":{"service":"Twitch","server":"rtmp://gone.example/app","key":"k"}})", nullptr, "Twitch", 1,
	     "auto", "k", false},
	    {"backup when the file is damaged", "{not json",
	     R"({"type":"rtmp_common","settings":{"service":"Restream.io","server":"rtmp://live.restream.example/live","key":"bak"}})",
	     "Restream.io", -1, "rtmp://live.restream.example/live", "bak", false},
	    {"a service the list lacks comes first",
	     R"({"type":"rtmp_common","settings":{"service":"Gone TV","server":"rtmp://gone.example","key":"g"}})",
	     nullptr, "Gone TV", 0, "", "g", false},
	    {"custom server", R"({"type":"rtmp_custom","settings":{"server":"rtmp://my.example/live","key":"mine"}})",
	     nullptr, "Custom...", -1, "rtmp://my.example/live", "mine", true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A file left by an earlier case could otherwise be read in this one, above all a backup
		// when service.json is damaged.
		QFile::remove(ProfileFile("service.json"));
		QFile::remove(ProfileFile("service.json.bak"));
		if (c.file) {
			ASSERT_TRUE(TempRoot::writeFile(ProfileFile("service.json"), c.file));
		}
		if (c.backup) {
			ASSERT_TRUE(TempRoot::writeFile(ProfileFile("service.json.bak"), c.backup));
		}

		Open();
		auto *service = W<QComboBox>("service");
		EXPECT_EQ(service->currentText(), c.service);
		if (c.serviceIndex >= 0) {
			EXPECT_EQ(service->currentIndex(), c.serviceIndex);
		}
		// "Custom..." normally stands at 0, which puts Twitch at 1 and YouTube - RTMP at 2. A
		// saved service missing from the catalogue is inserted at 0 and moves it to 1.
		EXPECT_EQ(service->itemText(std::strcmp(c.service, "Gone TV") == 0 ? 1 : 0), "Custom...");
		EXPECT_EQ(W<QLineEdit>("key")->text(), c.key);
		EXPECT_EQ(wizard->customServer, c.custom);
		if (c.custom) {
			EXPECT_EQ(W<QLineEdit>("customServer")->text(), c.server);
			EXPECT_EQ(W<QStackedWidget>("serverStackedWidget")->currentIndex(), 1);
		} else {
			// The combo box keeps the address as item data, while its visible text is the server's
			// name.
			EXPECT_EQ(W<QComboBox>("server")->currentData().toString(), c.server);
		}
		wizard.reset();
	}
}

TEST_F(WizardTest, BitrateComesFromTheProfile)
{
	// Has to be set before Open(), when the spin box takes its value.
	config_set_int(profile, "SimpleOutput", "VBitrate", 6000);
	Open();
	EXPECT_EQ(W<QSpinBox>("bitrate")->value(), 6000);
	EXPECT_EQ(wizard->baseCX, 1920);
	EXPECT_EQ(wizard->baseCY, 1080);
}

TEST_F(WizardTest, PreferHardwareFollowsEncodersCoresAndSystem)
{
	struct Case {
		std::vector<const char *> encoders;
		int physicalCores;
		bool macos13;
		int box; // -1: absent, else ticked
	};
	// With h264_texture_amf the core count decides: 5 leaves the box clear, 4 ticks it. The
	// ffmpeg_nvenc and VideoToolbox entries tick it even at 8 cores. When the system is older than
	// macOS 13, VideoToolbox does not count: alone it gives no box, and beside vyn_qsv11 the box
	// stays clear.
	const Case cases[] = {
	    {{}, 2, true, -1},
	    {{"vyn_qsv11"}, 8, true, 0},
	    {{"h264_texture_amf"}, 5, true, 0},
	    {{"h264_texture_amf"}, 4, true, 1},
	    {{"ffmpeg_nvenc"}, 8, true, 1},
	    {{"com.apple.videotoolbox.videoencoder.ave.avc"}, 8, true, 1},
	    {{"com.apple.videotoolbox.videoencoder.ave.avc"}, 2, false, -1},
	    {{"com.apple.videotoolbox.videoencoder.ave.avc", "vyn_qsv11"}, 8, false, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.encoders.size() << " " << c.physicalCores << " " << c.macos13);
		for (const char *id : c.encoders) {
			standin_encoder_type type = HardwareEncoder(id);
			standin_register_encoder_type(&type);
		}
		// The second value is twice the first, so a choice based on it would see 8 in the
		// four-core case and leave the box clear.
		standin_set_cores(c.physicalCores, c.physicalCores * 2);
		standin_platform_set_macos_at_least_13(c.macos13);

		Open();
		QCheckBox *box = wizard->findChild<QCheckBox *>("preferHardware");
		EXPECT_EQ(box == nullptr, c.box < 0);
		if (box) {
			EXPECT_EQ(box->isChecked(), c.box == 1);
		}
		EXPECT_EQ(wizard->hardwareAvailable, c.box >= 0);

		// Without the box the page keeps the record's preference as it is.
		wizard->preferHardware = true;
		// validatePage() copies the box into the record. Starting from true, a clear box must turn
		// it to false, while a missing box must leave it true.
		wizard->streamPage->validatePage();
		EXPECT_EQ(wizard->preferHardware, box ? box->isChecked() : true);
		wizard.reset();
		// Registrations outlive the wizard, so the next case would otherwise be offered these
		// encoders too.
		for (const char *id : c.encoders)
			standin_unregister_encoder_type(id);
	}
}

TEST_F(WizardTest, TwitchServersAreTestedOnlyInTheChosenRegions)
{
	Open();
	AutoConfig &w = *wizard;
	w.service = AutoConfig::Service::Twitch;
	w.testRegions = true;
	w.regionUS = w.regionEU = w.regionAsia = w.regionOther = true;
	EXPECT_TRUE(w.ServerInChosenRegions("South America: Sao Paulo, BR"));

	w.regionUS = false;
	w.regionEU = true;
	w.regionAsia = false;
	w.regionOther = false;
	// The text before the colon decides. "EU: Frankfurt, DE" is in, but a bare "EU" is not
	// recognised as that region and, with regionOther off, stays out.
	const struct {
		const char *server;
		bool in;
	} cases[] = {{"US West: Seattle, WA", false}, {"US Central: Dallas, TX", false},   {"EU: Frankfurt, DE", true},
		     {"Asia: Tokyo, JP", false},      {"South America: Sao Paulo", false}, {"EU", false}};
	for (const auto &c : cases)
		EXPECT_EQ(w.ServerInChosenRegions(c.server), c.in) << c.server;

	// The flags still exclude Asia, so these two checks show that they count only while
	// testRegions is on and the service is Twitch.
	w.testRegions = false;
	EXPECT_TRUE(w.ServerInChosenRegions("Asia: Tokyo, JP"));
	w.testRegions = true;
	w.service = AutoConfig::Service::YouTube;
	EXPECT_TRUE(w.ServerInChosenRegions("Asia: Tokyo, JP"));
}

TEST_F(WizardTest, TwitchAutomaticServerChoiceIsProbed)
{
	Open();
	EXPECT_TRUE(wizard->twitchAuto);
	wizard.reset();
	// This catalogue gives Twitch a fixed address and no automatic choice. The wizard looks for
	// that choice when it is built, so the change shows only after another Open().
	ASSERT_TRUE(standin_service_catalogue_load(
	    R"({"services":[{"name":"Twitch","common":true,"servers":[{"name":"EU: Frankfurt","url":"rtmp://fra.example/app"}]}]})"));
	Open();
	EXPECT_FALSE(wizard->twitchAuto);
}
