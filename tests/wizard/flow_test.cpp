/*
 * Clicks through the wizard as a user would, then checks which pages appeared and what finishing
 * or cancelling left in service.json, the profile, the running video and the main window. The
 * usual order is Start(), the choices on the pages, RunToEnd() to press Next and wait for the
 * tests, and then Finish or Cancel. Settings that shape the pages, such as the virtual camera
 * flag, have to be in place before the wizard opens. Page ids in the expectations are 0 for start,
 * 1 for video, 2 for stream and 3 for test.
 */
#include "wizard-fixture.hpp"

#include "main-window/basic-cookies.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "services/auth.hpp"
#include "services/youtube-app-dock.hpp"

#include <standin/fake-browser-panel.hpp>
#include <standin/runtime-control.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>

#include <vector>

namespace {

} // namespace

struct WizardFlowTest : WizardTest {
	// click() does nothing on a disabled button, so a wizard that may not advance just stays on
	// its page.
	void Click(QWizard::WizardButton which) { wizard->button(which)->click(); }

	void Choose(const char *radio)
	{
		auto *button = W<QRadioButton>(radio);
		// A fatal assertion leaves only this helper. The calling test goes on with the former
		// choice still set.
		ASSERT_NE(button, nullptr) << radio;
		button->click();
	}

	// Presses Next until the last page and returns the ids of the pages shown.
	std::vector<int> RunToEnd()
	{
		// The current page is recorded before any click, so a streaming run from the start gives
		// {0, 1, 2, 3}. If Next does not advance, the same id is added again and the guard stops
		// after five presses, so the comparison fails instead of the loop hanging.
		std::vector<int> seen{wizard->currentId()};
		for (int guard = 0; guard < 5 && wizard->currentId() != AutoConfig::TestPage; guard++) {
			Click(QWizard::NextButton);
			seen.push_back(wizard->currentId());
		}
		// Not an ASSERT, because fatal assertions can be used only in functions that return void.
		EXPECT_TRUE(WaitForTests());
		return seen;
	}

	void Start()
	{
		// The stream page's widgets exist as soon as the wizard is open, so they can be filled
		// here before that page is shown, whichever path the test then takes.
		Open();
		wizard->show();
		W<QLineEdit>("key")->setText("live_key");
		// These runs reach no server.
		W<QCheckBox>("doBandwidthTest")->setChecked(false);
	}

	QJsonObject ServiceFile()
	{
		// Text that does not parse gives an empty object. Lookups then return empty strings and
		// contains() returns false, so a check for an absent key needs a check for a present one
		// beside it.
		return QJsonDocument::fromJson(TempRoot::readFile(ProfileFile("service.json"))).object();
	}
};

TEST_F(WizardFlowTest, EachChoiceVisitsItsPagesAndBackRetracesThem)
{
	struct Case {
		const char *button;
		bool vcam;
		std::vector<int> pages;
	};
	const Case cases[] = {
	    {"prioritizeStreaming", false, {0, 1, 2, 3}},
	    {"prioritizeRecording", false, {0, 1, 3}},
	    {"prioritizeVirtualCam", true, {0, 3}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.button);
		main->SetVirtualCamAvailable(c.vcam);
		Start();
		Choose(c.button);
		EXPECT_EQ(RunToEnd(), c.pages);
		EXPECT_TRUE(wizard->button(QWizard::FinishButton)->isEnabled());
		// Going back meets the pages in reverse, so each id goes to the front: 3, 2, 1, 0 is
		// stored as {0, 1, 2, 3} and compares directly with the forward list. The size limit ends
		// the loop if Back does nothing.
		std::vector<int> back{wizard->currentId()};
		while (wizard->currentId() != AutoConfig::StartPage && back.size() < 5) {
			Click(QWizard::BackButton);
			back.insert(back.begin(), wizard->currentId());
		}
		EXPECT_EQ(back, c.pages);
		wizard.reset();
	}
}

TEST_F(WizardFlowTest, VirtualCameraIsOfferedOnlyWithTheFlag)
{
	for (bool flag : {false, true}) {
		// Set before Open(), as the radio buttons are made with the wizard.
		main->SetVirtualCamAvailable(flag);
		Open();
		EXPECT_EQ(wizard->findChildren<QRadioButton *>().size(), flag ? 3 : 2);
		if (flag) {
			auto *vcam = W<QRadioButton>("prioritizeVirtualCam");
			EXPECT_EQ(vcam->text(), "I will only be using the virtual camera");
			// Directly below the recording choice, exclusive with the other two.
			EXPECT_EQ(vcam->parentWidget()->layout()->indexOf(vcam), 2);
			vcam->click();
			EXPECT_FALSE(W<QRadioButton>("prioritizeStreaming")->isChecked());
		}
		wizard.reset();
	}
}

TEST_F(WizardFlowTest, ChoosingAgainAfterGoingBackChangesTheFollowingPages)
{
	Start();
	Choose("prioritizeRecording");
	Click(QWizard::NextButton);
	Click(QWizard::BackButton);
	Choose("prioritizeStreaming");
	// The first choice led past page 2, and the new one has to bring it back. One Back has undone
	// one Next, so the run is recorded from page 0 again.
	EXPECT_EQ(RunToEnd(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(WizardFlowTest, FinishForStreamingWritesServiceAccountAndOutputKeys)
{
	// Set so that the empty value expected after Finish shows a removed key and not one that was
	// absent all along.
	config_set_bool(profile, "SimpleOutput", "UseAdvanced", true);
	// Enough for 720p at 60 fps.
	config_set_int(profile, "SimpleOutput", "VBitrate", 6000);
	const size_t resets = standin_reset_video_calls();
	Start();
	W<QComboBox>("service")->setCurrentText("YouTube - RTMP");
	W<QComboBox>("fps")->setCurrentIndex(4);                                            // 60
	W<QComboBox>("canvasRes")->setCurrentIndex(W<QComboBox>("canvasRes")->count() - 1); // 1280x720
	RunToEnd();
	Click(QWizard::FinishButton);

	EXPECT_EQ(wizard->result(), QDialog::Accepted);
	const QJsonObject file = ServiceFile();
	EXPECT_EQ(file["type"].toString(), "rtmp_common");
	const QJsonObject settings = file["settings"].toObject();
	EXPECT_EQ(settings["service"].toString(), "YouTube - RTMP");
	EXPECT_EQ(settings["server"].toString(), "rtmp://a.rtmp.youtube.example/live2");
	EXPECT_EQ(settings["key"].toString(), "live_key");

	// The tests settle the bitrate, so the saved value is compared with their result and not with
	// the 6000 set above.
	EXPECT_EQ(Saved("SimpleOutput", "VBitrate"), std::to_string(wizard->idealBitrate));
	EXPECT_EQ(Saved("SimpleOutput", "StreamEncoder"), "x264");
	EXPECT_EQ(Saved("SimpleOutput", "UseAdvanced"), "");
	EXPECT_EQ(Saved("Output", "Mode"), "Simple");
	EXPECT_EQ(Saved("SimpleOutput", "RecQuality"), "Stream");
	EXPECT_EQ(Saved("SimpleOutput", "RecEncoder"), "");
	EXPECT_EQ(Saved("Video", "BaseCX"), "1280");
	EXPECT_EQ(Saved("Video", "BaseCY"), "720");
	EXPECT_EQ(Saved("Video", "OutputCX"), "1280");
	EXPECT_EQ(Saved("Video", "OutputCY"), "720");
	EXPECT_EQ(Saved("Video", "FPSType"), "0");
	EXPECT_EQ(Saved("Video", "FPSCommon"), "60");

	// Video and outputs follow the new profile at once.
	EXPECT_GT(standin_reset_video_calls(), resets);
	// The wizard's tests may reset the video too, so a higher call count alone does not show that
	// Finish applied the profile. The size and rate in use do.
	vyn_video_info ovi{};
	ASSERT_TRUE(vyn_get_video_info(&ovi));
	EXPECT_EQ(ovi.base_width, 1280u);
	EXPECT_EQ(ovi.fps_num, 60u);
	// Read from the service the main window holds, not from the file, to show that the new key is
	// already in use.
	VYNData live = Adopt(vyn_service_get_settings(main->GetService()));
	EXPECT_STREQ(vyn_data_get_string(live, "key"), "live_key");

	// A finished wizard lets go of the outputs and the boxed waits as a cancelled one does.
	wizard.reset();
	EXPECT_EQ(main->OutputLockCount(), 0);
	EXPECT_FALSE(BlockingTaskShowsBox());
}

TEST_F(WizardFlowTest, FinishForRecordingOrVirtualCameraLeavesTheStreamAlone)
{
	struct Case {
		const char *button;
		int fpsIndex; // -1: the video page is not shown
		const char *fpsType;
		const char *fpsCommon;
		const char *base;
		const char *quality;
	};
	// Index 3 writes type 0 and 30 fps, while index 2 leaves both keys unset, so they read as
	// empty. The quality tells the paths apart: "Small" for recording, "Stream" for the virtual
	// camera.
	const Case cases[] = {
	    {"prioritizeRecording", 3, "0", "30", "1920", "Small"},
	    {"prioritizeRecording", 2, "", "", "1920", "Small"}, // the current rate is kept
	    {"prioritizeVirtualCam", -1, "0", "30", "1920", "Stream"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.button << " " << c.fpsIndex);
		// Keys written by the previous Finish would spoil the next case: the second one expects an
		// empty FPSType where the first has just saved "0".
		QFile::remove(ProfileFile("basic.ini"));
		profile.Open(ProfileFile("basic.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		// Reopening gives profile a new config, so the main window has to be pointed at it.
		main->profile = profile;
		config_set_int(profile, "SimpleOutput", "VBitrate", 4321);
		main->SetVirtualCamAvailable(true);
		Start();
		Choose(c.button);
		if (c.fpsIndex >= 0) {
			// The frame rate box is on page 1, one Next away. RunToEnd() carries on from there.
			Click(QWizard::NextButton);
			W<QComboBox>("fps")->setCurrentIndex(c.fpsIndex);
		}
		RunToEnd();
		Click(QWizard::FinishButton);

		EXPECT_FALSE(QFile::exists(ProfileFile("service.json")));
		// Still the number set before the run, so the streaming bitrate was not touched.
		EXPECT_EQ(Saved("SimpleOutput", "VBitrate"), "4321");
		EXPECT_EQ(Saved("SimpleOutput", "StreamEncoder"), "");
		EXPECT_EQ(Saved("Output", "Mode"), "Simple");
		EXPECT_EQ(Saved("SimpleOutput", "RecQuality"), c.quality);
		EXPECT_EQ(Saved("Video", "BaseCX"), c.base);
		EXPECT_EQ(Saved("Video", "OutputCX"), c.base);
		EXPECT_EQ(Saved("Video", "OutputCY"), "1080");
		EXPECT_EQ(Saved("Video", "FPSType"), c.fpsType);
		EXPECT_EQ(Saved("Video", "FPSCommon"), c.fpsCommon);
		wizard.reset();
	}
}

TEST_F(WizardFlowTest, ServiceThatCannotBeCreatedKeepsTheStreamKeys)
{
	// The kept encoder is one the engine lacks: the outputs cannot be made, which is said.
	answerer.accept();
	config_set_int(profile, "SimpleOutput", "VBitrate", 4321);
	config_set_string(profile, "SimpleOutput", "StreamEncoder", "nvenc");
	Start();
	RunToEnd();
	// Armed after the tests have ended and lifted straight after Finish, so that it strikes only
	// the service Finish tries to create.
	standin_service_fail_create("rtmp_common");
	Click(QWizard::FinishButton);
	standin_service_fail_create(nullptr);

	EXPECT_FALSE(QFile::exists(ProfileFile("service.json")));
	EXPECT_EQ(Saved("SimpleOutput", "VBitrate"), "4321");
	EXPECT_EQ(Saved("SimpleOutput", "StreamEncoder"), "nvenc");
	// The output and video part is still written.
	EXPECT_EQ(Saved("Output", "Mode"), "Simple");
	EXPECT_EQ(Saved("Video", "BaseCX"), "1920");
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].className, "QMessageBox");
}

TEST_F(WizardFlowTest, CancelAfterAFinishedTestWritesNothing)
{
	ASSERT_TRUE(TempRoot::writeFile(ProfileFile("service.json"),
					R"({"type":"rtmp_common","settings":{"service":"Twitch","key":"old"}})"));
	const QByteArray before = TempRoot::readFile(ProfileFile("service.json"));
	config_set_int(profile, "SimpleOutput", "VBitrate", 4321);
	// Saved now so that basic.ini is on disk with 4321 before the snapshot is taken.
	config_save(profile);
	const QByteArray profileBefore = TempRoot::readFile(ProfileFile("basic.ini"));
	vyn_video_info videoBefore{};
	ASSERT_TRUE(vyn_get_video_info(&videoBefore));

	Start();
	RunToEnd();
	// Shows that there were results to write, so the unchanged files below are due to Cancel and
	// not to a failed test.
	ASSERT_TRUE(wizard->button(QWizard::FinishButton)->isEnabled());
	Click(QWizard::CancelButton);
	EXPECT_EQ(wizard->result(), QDialog::Rejected);
	wizard.reset();

	EXPECT_EQ(TempRoot::readFile(ProfileFile("service.json")), before);
	EXPECT_EQ(TempRoot::readFile(ProfileFile("basic.ini")), profileBefore);
	// A value set in memory but not yet saved would slip past the comparison of the file.
	EXPECT_FALSE(config_has_user_value(profile, "Output", "Mode"));
	// The tests put the video back as it was.
	vyn_video_info after{};
	ASSERT_TRUE(vyn_get_video_info(&after));
	EXPECT_EQ(after.output_width, videoBefore.output_width);
	EXPECT_EQ(after.output_height, videoBefore.output_height);
	EXPECT_EQ(after.fps_num, videoBefore.fps_num);
	EXPECT_EQ(after.fps_den, videoBefore.fps_den);
	EXPECT_EQ(main->OutputLockCount(), 0);
}

namespace {

// An account whose saving does nothing and whose loading succeeds. It counts LoadUI() calls, so a
// test can see that it was taken on exactly once.
class SignedInAccount : public Auth {
public:
	explicit SignedInAccount(const char *service) : Auth(Def{service, Type::LinkedAccount, false, true}) {}
	void LoadUI() override { loaded++; }
	int loaded = 0;

protected:
	void SaveInternal() override {}
	bool LoadInternal() override { return true; }
};

} // namespace

TEST_F(WizardFlowTest, SignedInAccountGoesToTheMainWindowAndYouTubeKeepsNoKey)
{
	const struct {
		const char *service;
		bool keyStored;
	} cases[] = {{"YouTube - RTMPS", false}, {"Twitch", true}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.service);
		Start();
		auto account = std::make_shared<SignedInAccount>(c.service);
		// Put straight on the page in place of a sign-in. This has to follow Start(), as the page
		// belongs to the open wizard.
		wizard->streamPage->auth = account;
		W<QComboBox>("service")->setCurrentText(c.service);
		RunToEnd();
		Click(QWizard::FinishButton);

		const QJsonObject settings = ServiceFile()["settings"].toObject();
		EXPECT_EQ(settings["service"].toString(), c.service);
		// The service name checked just before shows that the file was read, so a missing key here
		// really means that none was stored.
		EXPECT_EQ(settings.contains("key"), c.keyStored);
		EXPECT_EQ(main->Account(), account);
		EXPECT_EQ(account->loaded, 1);
		wizard.reset();
		// The main window outlives the case, and the first account would still be set when the
		// second wizard opens.
		main->SetAccount(nullptr);
	}
}

// A finished run that leaves a YouTube service selected gives the window its control panel.
TEST_F(WizardFlowTest, FinishOnAYouTubeServiceMakesTheControlPanelDock)
{
	// The panel is put back whatever the test's outcome; the dock goes before it.
	struct PanelInUse {
		// Not owned. The window belongs to the fixture and outlives this local object.
		VYNBasic *main;
		FakeBrowserPanel panel;
		explicit PanelInUse(VYNBasic *window) : main(window)
		{
			browserPanelInterface = &panel;
			browserPanelCurrent = true;
		}
		~PanelInUse()
		{
			// The dock and the cookie manager go while the panel is still reachable through the
			// global pointer. The panel member is destroyed only after this body, so the pointer
			// is cleared before it could dangle.
			main->DeleteYouTubeAppDock();
			DestroyPanelCookieManager();
			browserPanelCurrent = false;
			browserPanelInterface = nullptr;
		}
	} inUse(main.get());
	// Marks the notice about closing docks as already given, so that it does not hold up the run.
	config_set_bool(global, "General", "WarnedAboutClosingDocks", true);

	// Twitch comes first because the dock is removed only when inUse is destroyed, not between
	// cases, and one made for YouTube could still be found in a case after it.
	const struct {
		const char *service;
		bool dock;
	} cases[] = {{"Twitch", false}, {"YouTube - RTMPS", true}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.service);
		Start();
		W<QComboBox>("service")->setCurrentText(c.service);
		RunToEnd();
		Click(QWizard::FinishButton);
		EXPECT_EQ(main->GetYouTubeAppDock() != nullptr, c.dock);
		wizard.reset();
	}
}
