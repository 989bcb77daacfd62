/*
 * These tests drive the settings dialog's handling of a streaming service's limits on output
 * resolution and frame rate. Two of them check helpers against tables: the search for the nearest
 * listed size and the test whether the current form fits given limits. The others choose a service
 * or click the ignore box, let queued work run with Settle, and then read the form, the note and
 * the questions recorded by the answerer. An answer has to be queued before the Settle that brings
 * up its question. Boxcast serves as the service with limits (1920x1080 or 1280x720, at most 30
 * fps) and Dacast as the one without.
 */
#include "settings-fixture.hpp"

#include "services/service-addresses.hpp"
#include "settings/settings-video.hpp"
#include "shell/locale-text.hpp"

#include <vyn-data.h>
#include <vyn-service.h>

#include <QCheckBox>
#include <QLabel>
#include <QStandardItemModel>

namespace {

using Kind = VYNBasicSettings::ServiceEntryKind;

// The items of the common frame rates that can be chosen.
QStringList EnabledRates(QComboBox *combo)
{
	QStringList rates;
	// Walks the items in list order, so the result can be compared directly with a leading slice
	// of allRates.
	for (int i = 0; i < combo->count(); i++)
		if (ItemEnabled(combo, i))
			rates << combo->itemText(i);
	return rates;
}

// The position here is also the index in the fpsCommon box: the case tables use 4 for 29.97, 5 for
// 30, 8 for 59.94 and 9 for 60.
const QStringList allRates = {"10", "20", "24 NTSC", "25 PAL", "29.97", "30", "48", "50 PAL", "59.94", "60"};

// Starts each test from a profile that breaks both of Boxcast's limits: 1366x768 is not in its
// list and 60 fps is above its 30. Choosing that service therefore has to raise a question, while
// Dacast accepts the same values silently.
struct ServiceLimitsTest : SettingsTest {
	void SetUp() override
	{
		// The base set-up has to come first, because it opens the profile that the lines below
		// write to.
		SettingsTest::SetUp();
		SetScreenListFunc([] { return QList<ScreenGeometry>{}; });
		config_set_uint(profile, "Video", "BaseCX", 1920);
		config_set_uint(profile, "Video", "BaseCY", 1080);
		config_set_uint(profile, "Video", "OutputCX", 1366);
		config_set_uint(profile, "Video", "OutputCY", 768);
		config_set_string(profile, "Video", "FPSCommon", "60");
	}

	void TearDown() override
	{
		SetScreenListFunc(nullptr);
		SettingsTest::TearDown();
	}

	// Opens the dialog on Dacast, a service without limits, and runs the check that follows loading.
	void OpenOnUnlimitedService()
	{
		// Compares with the count before opening, not with zero, because one test calls this
		// repeatedly while the answerer keeps its earlier questions.
		const auto asked = answerer.seen().size();
		Open();
		Settle();
		Select("Dacast");
		Settle();
		ASSERT_EQ(answerer.seen().size(), asked);
	}

	// The list may be a short one that ends in a "show all" entry. If the name is missing, that
	// entry is chosen first, and the name must be present as soon as setCurrentIndex returns,
	// since nothing is settled in between.
	void Select(const QString &name)
	{
		QComboBox *service = Form().service;
		if (service->findText(name) == -1 && service->itemData(service->count() - 1).toInt() == Kind::ShowAll)
			service->setCurrentIndex(service->count() - 1);
		// A failed ASSERT leaves only this helper, not the calling test. It still keeps an index
		// of -1 from clearing the selection.
		ASSERT_NE(service->findText(name), -1) << name.toStdString();
		service->setCurrentIndex(service->findText(name));
	}

	// Gives an empty string when nothing was asked, so a missing question fails the caller's
	// expectation instead of reading the last item of an empty list.
	QString LastQuestion() { return answerer.seen().isEmpty() ? QString() : answerer.seen().last().text; }
};

TEST(NearestListedResolutionTest, TakesTheSmallestSumOfSideDifferencesAndTheEarlierOfATie)
{
	const vyn_service_resolution list[] = {{1280, 720}, {1920, 1080}, {1024, 768}, {1080, 720}};
	struct Case {
		int cx, cy;
		size_t count;
		int wantCX, wantCY;
	};
	// The count cuts the list short, so the first two rows see only the 16:9 pairs. For 0x0 the
	// sums are 1792 for 1024x768, 1800 for 1080x720 and 2000 for 1280x720, so the first of these
	// wins.
	const Case cases[] = {
	    {1366, 768, 2, 1280, 720}, // 134 against 866
	    {1600, 900, 2, 1280, 720}, // 500 against 500: the earlier pair
	    {1920, 1080, 4, 1920, 1080}, {0, 0, 4, 1024, 768},
	    {1024, 760, 4, 1024, 768},   {1180, 720, 4, 1280, 720}, // 100 against 100 for 1080x720, listed later
	    {640, 480, 0, 640, 480},                                // no list: unchanged
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.cx << "x" << c.cy << " of " << c.count);
		// The function overwrites its arguments with the result, so it works on copies of the
		// constant row.
		int cx = c.cx, cy = c.cy;
		NearestListedResolution(cx, cy, list, c.count);
		EXPECT_EQ(cx, c.wantCX);
		EXPECT_EQ(cy, c.wantCY);
	}
}

TEST_F(ServiceLimitsTest, OutputMatchesServiceLimitsTable)
{
	// An unlimited service keeps the resolution box editable; setEditText has no effect on a box
	// that is not.
	OpenOnUnlimitedService();
	const vyn_service_resolution list[] = {{1920, 1080}, {1280, 720}};
	struct Case {
		size_t count;
		int maxFPS;
		const char *output;
		int fpsType, common;
		bool valid;
	};
	// A count of 0 or a maximum of 0 means that side is unlimited, so the first row passes with
	// rate type 2. Once there is a maximum, only type 0, the common rates, can pass: 1920x1080
	// with index 9 (60) fits a maximum of 60 as type 0 but fails as type 1.
	const Case cases[] = {
	    {0, 0, "1366x768", 2, 9, true},   {2, 0, "1280x720", 2, 9, true},    {2, 0, "1366x768", 0, 0, false},
	    {2, 0, "abc", 0, 0, false},       {0, 30, "1366x768", 0, 5, true},   {0, 30, "1366x768", 0, 4, true},
	    {0, 30, "1366x768", 0, 8, false}, {0, 30, "1366x768", 1, 0, false},  {0, 30, "1366x768", 2, 0, false},
	    {2, 60, "1920x1080", 0, 9, true}, {2, 60, "1920x1080", 1, 9, false}, {2, 30, "1280x720", 0, 9, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message()
			     << c.count << " " << c.maxFPS << " " << c.output << " " << c.fpsType << " " << c.common);
		Form().outputResolution->setEditText(c.output);
		Form().fpsType->setCurrentIndex(c.fpsType);
		Form().fpsCommon->setCurrentIndex(c.common);
		EXPECT_EQ(dialog->OutputMatchesServiceLimits(list, c.count, c.maxFPS), c.valid);
	}
}

TEST_F(ServiceLimitsTest, YesMakesTheOutputTheServicesListAndGreysOutFasterRates)
{
	OpenOnUnlimitedService();
	answerer.press(QMessageBox::Yes);
	Select("Boxcast");
	Settle();

	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].title, LocaleText("Basic.Settings.Output.Warn.EnforceResolutionFPS.Title"));
	// 1366x768 is 86 + 48 = 134 away from 1280x720 but 554 + 312 = 866 away from 1920x1080, so the
	// smaller size is offered.
	EXPECT_TRUE(LastQuestion().contains("1280x720")) << LastQuestion().toStdString();
	EXPECT_TRUE(
	    LastQuestion().contains(LocaleText("Basic.Settings.Output.Warn.EnforceResolutionFPS.FPS").arg("30")));

	QComboBox *output = Form().outputResolution;
	EXPECT_FALSE(output->isEditable());
	EXPECT_EQ(ItemTexts(output), (QStringList{"1920x1080", "1280x720"}));
	EXPECT_EQ(output->currentText(), "1280x720");
	EXPECT_TRUE(output->property("changed").toBool());
	EXPECT_EQ(Form().fpsCommon->currentText(), "30");
	// The first six rates, 10 to 30, stay selectable; 48 and above are greyed out.
	EXPECT_EQ(EnabledRates(Form().fpsCommon), allRates.mid(0, 6));
	EXPECT_FALSE(ItemEnabled(Form().fpsType, 1));
	EXPECT_FALSE(ItemEnabled(Form().fpsType, 2));
	EXPECT_TRUE(dialog->videoModified);
	EXPECT_TRUE(ApplyEnabled());
	EXPECT_EQ(Form().service->currentText(), "Boxcast");

	// Choosing from the fixed list marks the page like an edit.
	dialog->videoModified = false;
	// The current entry is index 1, so this is a real change and sends the signal; setting the
	// same index again would not.
	output->setCurrentIndex(0);
	EXPECT_TRUE(dialog->videoModified);
	Apply();
	Settle();
	EXPECT_EQ(config_get_uint(profile, "Video", "OutputCX"), 1920u);
	EXPECT_EQ(config_get_string(profile, "Video", "FPSCommon"), std::string("30"));

	// A service without limits gives the editable downscale list and every rate back.
	Select("Dacast");
	Settle();
	EXPECT_EQ(answerer.seen().size(), 1);
	output = Form().outputResolution;
	EXPECT_TRUE(output->isEditable());
	EXPECT_EQ(ItemTexts(output).first(), "1920x1080");
	EXPECT_EQ(ItemTexts(output).size(), 11);
	EXPECT_EQ(output->currentText(), "1920x1080");
	EXPECT_EQ(EnabledRates(Form().fpsCommon), allRates);
	EXPECT_TRUE(ItemEnabled(Form().fpsType, 1));
	EXPECT_TRUE(ItemEnabled(Form().fpsType, 2));
}

TEST_F(ServiceLimitsTest, NearestCommonRateIsTheClosestNotAboveTheMaximum)
{
	struct Case {
		int fpsType, common, integer, num, den;
		const char *expected;
	};
	// Type 0 reads the common rate, 1 the integer and 2 the fraction; the other columns of a row
	// are filler. A rate under the maximum is converted too, since only common rates stay allowed.
	// The result may lie above the wanted rate: 5 becomes 10, the lowest in the list.
	const Case cases[] = {
	    {0, 8, 30, 30, 1, "30"},            // 59.94
	    {1, 0, 26, 30, 1, "25 PAL"},        // 25 is 1 away, 29.97 almost 4
	    {2, 0, 30, 24000, 1001, "24 NTSC"}, // 23.976
	    {1, 0, 5, 30, 1, "10"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		// Open builds the new dialog before its assignment destroys the old one, so without this
		// reset two dialogs would exist at once.
		dialog.reset();
		// Queued before opening, yet still there for Boxcast, because OpenOnUnlimitedService
		// checks that opening asks nothing.
		answerer.press(QMessageBox::Yes);
		OpenOnUnlimitedService();
		Form().fpsType->setCurrentIndex(c.fpsType);
		Form().fpsCommon->setCurrentIndex(c.common);
		Form().fpsInteger->setValue(c.integer);
		Form().fpsNumerator->setValue(c.num);
		Form().fpsDenominator->setValue(c.den);
		Select("Boxcast");
		Settle();
		EXPECT_EQ(Form().fpsType->currentIndex(), 0);
		EXPECT_EQ(Form().fpsCommon->currentText(), c.expected);
		// Holds for the first row as well, where the type was 0 before and after.
		EXPECT_TRUE(Form().fpsType->property("changed").toBool());
		EXPECT_TRUE(LastQuestion().contains(c.expected)) << LastQuestion().toStdString();
	}
}

TEST_F(ServiceLimitsTest, NoRestoresTheAcceptedServiceOrTicksIgnoreAgain)
{
	OpenOnUnlimitedService();
	answerer.press(QMessageBox::No);
	Select("Boxcast");
	// The undo waits for the change signal to return.
	EXPECT_EQ(Form().service->currentText(), "Boxcast");
	Settle();
	EXPECT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(Form().service->currentText(), "Dacast");
	EXPECT_TRUE(Form().outputResolution->isEditable());
	EXPECT_EQ(Form().outputResolution->currentText(), "1366x768");
	EXPECT_EQ(EnabledRates(Form().fpsCommon), allRates);

	// Accepted with the limits ignored, then unticking and refusing ticks the box again.
	Form().ignoreRecommended->setChecked(true);
	Select("Boxcast");
	Settle();
	EXPECT_EQ(answerer.seen().size(), 1);
	EXPECT_TRUE(Form().outputResolution->isEditable());
	EXPECT_EQ(Form().fpsCommon->currentText(), "60");
	answerer.press(QMessageBox::No);
	Form().ignoreRecommended->click();
	EXPECT_FALSE(Form().ignoreRecommended->isChecked());
	Settle();
	ASSERT_EQ(answerer.seen().size(), 2);
	EXPECT_EQ(answerer.seen()[1].title, LocaleText("Basic.Settings.Output.Warn.EnforceResolutionFPS.Title"));
	EXPECT_TRUE(Form().ignoreRecommended->isChecked());
	// Boxcast had been accepted with its limits ignored, so refusing puts back the tick and not
	// the previous service.
	EXPECT_EQ(Form().service->currentText(), "Boxcast");
	EXPECT_TRUE(Form().outputResolution->isEditable());
	EXPECT_EQ(EnabledRates(Form().fpsCommon), allRates);
}

TEST_F(ServiceLimitsTest, TickingIgnoreAsksFirstAndBringsBackTheEditableList)
{
	OpenOnUnlimitedService();
	answerer.press(QMessageBox::Yes);
	Select("Boxcast");
	Settle();
	ASSERT_FALSE(Form().outputResolution->isEditable());

	// Refusing the warning unticks the box again, which enforces the limits once more.
	answerer.press(QMessageBox::No);
	Form().ignoreRecommended->click();
	Settle();
	// Only the warning was added: the output is already 1280x720 at 30 fps, so enforcing the
	// limits again has nothing to ask.
	ASSERT_EQ(answerer.seen().size(), 2);
	EXPECT_EQ(answerer.seen()[1].title, LocaleText("Basic.Settings.Stream.IgnoreRecommended.Warn.Title"));
	EXPECT_FALSE(Form().ignoreRecommended->isChecked());
	EXPECT_FALSE(Form().outputResolution->isEditable());

	answerer.press(QMessageBox::Yes);
	Form().ignoreRecommended->click();
	Settle();
	EXPECT_EQ(answerer.seen().size(), 3);
	EXPECT_TRUE(Form().ignoreRecommended->isChecked());
	EXPECT_TRUE(Form().outputResolution->isEditable());
	// The adjusted size stays; lifting the limits does not bring back 1366x768.
	EXPECT_EQ(Form().outputResolution->currentText(), "1280x720");
	EXPECT_EQ(EnabledRates(Form().fpsCommon), allRates);
	EXPECT_TRUE(ItemEnabled(Form().fpsType, 1));
}

TEST_F(ServiceLimitsTest, NoteListsTheLimitsAndTheLinksOfYouTubeAndIsHiddenForCustom)
{
	// Swaps three service addresses for the length of the test. The destructor puts them back, so
	// they are restored even when a failed ASSERT leaves the test early.
	struct Hosts {
		// Matched by index with urls and saved, so the order has to follow the constructor's
		// parameters.
		const ServiceHost hosts[3] = {ServiceHost::YouTubeWeb, ServiceHost::GoogleWeb,
					      ServiceHost::GoogleAccountSecurity};
		std::string saved[3];
		Hosts(const char *youtube, const char *google, const char *account)
		{
			const char *urls[] = {youtube, google, account};
			for (int i = 0; i < 3; i++) {
				saved[i] = GetServiceHost(hosts[i]);
				SetServiceHost(hosts[i], urls[i]);
			}
		}
		~Hosts()
		{
			for (int i = 0; i < 3; i++)
				SetServiceHost(hosts[i], saved[i]);
		}
	} hosts("https://yt.example", "https://g.example", "https://account.g.example");

	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_string(settings, "service", "Twitch");
	VYNService twitch = Adopt(vyn_service_create("rtmp_common", "default_service", settings, nullptr));
	// Set before Open, so that the dialog loads with Twitch already selected and the note is
	// checked before any change of service.
	main->SetService(twitch);
	Open();
	Settle();
	QLabel *note = Form().enforceSettingsLabel;
	ASSERT_EQ(Form().service->currentText(), "Twitch");
	EXPECT_EQ(note->text(), LocaleText("Basic.Settings.Stream.Recommended.MaxVideoBitrate").arg(6000) + "<br>" +
				    LocaleText("Basic.Settings.Stream.Recommended.MaxAudioBitrate").arg(320) + "<br>" +
				    LocaleText("Basic.Settings.Stream.Recommended.MaxFPS").arg(60));

	// The first change of service already describes the chosen one.
	Select("YouTube - RTMP");
	Settle();
	const QString links = "<a href=\"https://yt.example/t/terms\">YouTube Terms of Service</a><br>"
			      "<a href=\"https://g.example/policies/privacy\">Google Privacy Policy</a><br>"
			      "<a href=\"https://account.g.example/settings/security/permissions\">"
			      "Google Third-Party Permissions</a>";
	EXPECT_EQ(note->text(), LocaleText("Basic.Settings.Stream.Recommended.MaxVideoBitrate").arg(51000) + "<br>" +
				    LocaleText("Basic.Settings.Stream.Recommended.MaxAudioBitrate").arg(160) +
				    "<br><br>" + links);
	Select("YouTube - RTMPS");
	Settle();
	// With no limits to list, the note is the links alone, without the blank line that separated
	// them above.
	EXPECT_EQ(note->text(), links);
	// isHidden tells whether the widget itself was hidden; isVisible would also depend on its
	// parents being shown.
	EXPECT_FALSE(note->isHidden());
	EXPECT_FALSE(Form().ignoreRecommended->isHidden());

	answerer.press(QMessageBox::Yes);
	Select("Boxcast");
	Settle();
	const QString boxcast = LocaleText("Basic.Settings.Stream.Recommended.MaxResolution").arg("1920x1080") +
				"<br>" + LocaleText("Basic.Settings.Stream.Recommended.MaxFPS").arg(30);
	EXPECT_EQ(note->text(), boxcast);

	// Ignoring the limits keeps the note.
	answerer.press(QMessageBox::Yes);
	Form().ignoreRecommended->click();
	Settle();
	EXPECT_TRUE(Form().ignoreRecommended->isChecked());
	Select("Dacast");
	Select("Boxcast");
	Settle();
	EXPECT_EQ(note->text(), boxcast);
	// One question came from choosing Boxcast and one from ticking the box. Coming back to Boxcast
	// with its limits ignored asks nothing.
	EXPECT_EQ(answerer.seen().size(), 2);

	Form().service->setCurrentIndex(0);
	Settle();
	EXPECT_TRUE(note->isHidden());
	EXPECT_TRUE(Form().ignoreRecommended->isHidden());
}

} // namespace
