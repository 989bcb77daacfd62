#include "wizard-fixture.hpp"

#include "harness/log-capture.hpp"
#include "harness/stream-receiver.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

// The bandwidth stage against receiving servers on 127.0.0.1.
struct BandwidthTest : WizardTest {
	LogCapture log;

	void SetUp() override
	{
		WizardTest::SetUp();
		const QString missing = StreamReceiver::missing();
		if (!missing.isEmpty())
			GTEST_SKIP() << missing.toStdString();
		// Long enough for the socket buffers to fill before the measurement.
		AutoConfigTestTiming::warmUpMs = 1000;
		AutoConfigTestTiming::measureMs = 2000;
	}

	static bool Start(StreamReceiver &receiver)
	{
		QString why;
		const bool ok = receiver.start(&why);
		EXPECT_TRUE(ok) << why.toStdString();
		return ok;
	}

	// Streaming with the bandwidth test, to a custom server or a listed service.
	void RunTo(const QString &customServer, const char *service = nullptr)
	{
		Open();
		wizard->show();
		W<QRadioButton>("prioritizeStreaming")->click();
		wizard->next();
		wizard->next();
		ASSERT_EQ(wizard->currentId(), AutoConfig::StreamPage);
		auto *services = W<QComboBox>("service");
		if (service)
			services->setCurrentText(service);
		else
			services->setCurrentIndex(0);
		if (!customServer.isEmpty())
			W<QLineEdit>("customServer")->setText(customServer);
		W<QLineEdit>("key")->setText("sekrit_key");
		W<QSpinBox>("bitrate")->setValue(2500);
		W<QCheckBox>("doBandwidthTest")->setChecked(true);
		answerer.press(QMessageBox::Yes);
		wizard->next();
		ASSERT_EQ(wizard->currentId(), AutoConfig::TestPage);
	}

	QString ErrorText() const
	{
		return Stack()->currentIndex() == 2 ? TestPage()->findChild<QLabel *>("errorLabel")->text() : QString();
	}

	void ExpectNoKeyLogged()
	{
		for (const std::string &line : log.texts())
			EXPECT_EQ(line.find("sekrit_key"), std::string::npos) << line;
	}
};

// Each read rate of the server (0: as fast as it comes) a test of its own, so that they run side
// by side.
struct BandwidthRateTest : BandwidthTest, ::testing::WithParamInterface<int> {};

TEST_P(BandwidthRateTest, TheBitrateIsWhatTheServerTook)
{
	// A server that keeps up leaves a high bitrate for the encoder test to settle; a slow one gives
	// about 70 % of its rate.
	const int rate = GetParam();
	StreamReceiver receiver;
	ASSERT_TRUE(Start(receiver));
	receiver.setReadRate(rate);
	RunTo(receiver.url());
	ASSERT_TRUE(WaitForTests());
	ASSERT_EQ(ErrorText(), QString());
	if (rate == 0) {
		EXPECT_GT(wizard->idealBitrate, 1000);
	} else {
		EXPECT_GT(wizard->idealBitrate, rate / 2);
		// The sender counts what the loopback's socket buffers took as well as what the
		// server read, and those buffers grow with the machine's load.
		EXPECT_LE(wizard->idealBitrate, rate * 5 / 4) << "not much more than the server read";
	}
	EXPECT_EQ(wizard->server, receiver.url().toStdString());
	EXPECT_GT(receiver.bytesTaken(), 0u);
	wizard.reset();
	ExpectNoKeyLogged();
}

INSTANTIATE_TEST_SUITE_P(ReadRate, BandwidthRateTest, ::testing::Values(0, 300));

TEST_F(BandwidthTest, RefusedOrDroppedStreamsEndWithConnectFailed)
{
	for (const bool refuse : {true, false}) {
		SCOPED_TRACE(refuse ? "refused" : "dropped in the warm-up");
		StreamReceiver receiver;
		ASSERT_TRUE(Start(receiver));
		receiver.setRefusing(refuse);
		receiver.setDropAfterMs(refuse ? 0 : 400);
		RunTo(receiver.url());
		ASSERT_TRUE(WaitForTests());
		EXPECT_EQ(ErrorText(),
			  "Failed to connect to any servers, please check your internet connection and try "
			  "again.");
		EXPECT_FALSE(wizard->button(QWizard::FinishButton)->isEnabled());
		EXPECT_GE(receiver.connections(), 1);
		wizard.reset();
	}
	ExpectNoKeyLogged();
}

TEST_F(BandwidthTest, OnlyServersMeasuredToTheEndAreChosen)
{
	StreamReceiver dropping, good;
	ASSERT_TRUE(Start(dropping));
	ASSERT_TRUE(Start(good));
	dropping.setDropAfterMs(1500); // after the warm-up, during the measurement
	const std::string catalogue = R"({"services": [{"name": "Local", "common": true, "protocol": "RTMP",
		"servers": [{"name": "First", "url": ")" +
				      dropping.url().toStdString() + R"("},
			    {"name": "Second", "url": ")" +
				      good.url().toStdString() + R"("}]}]})";
	ASSERT_TRUE(standin_service_catalogue_load(catalogue.c_str()));
	RunTo(QString(), "Local");
	ASSERT_TRUE(WaitForTests());
	ASSERT_EQ(ErrorText(), QString());
	EXPECT_EQ(wizard->serverName, "Second");
	EXPECT_EQ(wizard->server, good.url().toStdString());
	EXPECT_EQ(dropping.connections(), 1);
}

TEST_F(BandwidthTest, CancelDuringTheMeasurementEndsAtOnceWithoutAFailure)
{
	StreamReceiver receiver;
	ASSERT_TRUE(Start(receiver));
	AutoConfigTestTiming::measureMs = 60000;
	vyn_video_info before{};
	ASSERT_TRUE(vyn_get_video_info(&before));
	RunTo(receiver.url());
	const auto measuring = Clock::now() + std::chrono::seconds(10);
	while (!log.contains("Connection to") && Clock::now() < measuring)
		QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
	ASSERT_TRUE(log.contains("Connection to"));
	const auto start = Clock::now();
	wizard->reject();
	EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 3000);
	QCoreApplication::processEvents();
	EXPECT_EQ(ErrorText(), QString());
	vyn_video_info after{};
	ASSERT_TRUE(vyn_get_video_info(&after));
	EXPECT_EQ(after.output_width, before.output_width);
	EXPECT_EQ(after.fps_num, before.fps_num);
	EXPECT_FALSE(vyn_video_active());
	ExpectNoKeyLogged();
}
