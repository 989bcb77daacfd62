/*
 * Runs the wizard's tests as a chain of stages, one worker thread at a time, and turns the outcome
 * into result rows. Entering the page resets the state and calls NextStage, which joins the
 * previous thread, moves stage on and starts the next body through StartStage. Post carries calls
 * from a worker to the page's own thread. The cancel flag, guarded by m, breaks the chain:
 * StopTest sets it and NextStage returns early while it is set. The last step fills the form and
 * completes the page.
 */
#include "wizard/auto-config-test-page.hpp"

#include "settings/settings-video.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-refs.hpp"
#include "ui_AutoConfigTestPage.h"
#include "wizard/auto-config.hpp"

#include <util/base.h>
#include <vyn.h>

#include <QFormLayout>
#include <QLabel>

#include <system_error>

namespace {

QLabel *NewLocaleLabel(QWidget *parent, const char *key)
{
	return new QLabel(LocaleText(key), parent);
}

} // namespace

AutoConfigTestPage::AutoConfigTestPage(QWidget *parent) : QWizardPage(parent), ui(new Ui_AutoConfigTestPage)
{
	ui->setupUi(this);
	setObjectName("AutoConfigTestPage");
	setTitle(LocaleText("Basic.AutoConfig.TestPage"));
	setSubTitle(LocaleText("Basic.AutoConfig.TestPage.SubTitle.Testing"));
	setCommitPage(true);
}

AutoConfigTestPage::~AutoConfigTestPage()
{
	// The thread runs on this object's members, and destroying a joinable std::thread ends the
	// program, so it must be joined first.
	StopTest();
	if (started)
		blog(LOG_INFO, "\n==== Auto-config wizard testing stopping ========\n");
}

AutoConfig *AutoConfigTestPage::Config() const
{
	return qobject_cast<AutoConfig *>(wizard());
}

void AutoConfigTestPage::StopTest()
{
	// With no thread to join, nothing happens and cancel keeps its value; a second call ends here.
	if (!testThread.joinable())
		return;
	{
		// Setting the flag under the mutex means a worker that checks it under m cannot miss the
		// notification between its check and its wait.
		std::lock_guard lock(m);
		cancel = true;
	}
	cv.notify_all();
	testThread.join();
}

void AutoConfigTestPage::initializePage()
{
	AutoConfig *config = Config();
	// A stage of an earlier visit that is still winding down goes first.
	StopTest();
	if (config && config->type == AutoConfig::Type::VirtualCam) {
		config->idealCX = config->baseCX;
		config->idealCY = config->baseCY;
		config->idealFPSNum = 30;
		config->idealFPSDen = 1;
		// NextStage sends Finished to its default branch, so a virtual camera gets its results at
		// once, with no test run.
		stage = Stage::Finished;
	} else {
		stage = Stage::Starting;
	}
	setSubTitle(LocaleText("Basic.AutoConfig.TestPage.SubTitle.Testing"));
	softwareTested = false;
	{
		std::lock_guard lock(m);
		// Must come after StopTest, which may have set the flag, and before NextStage, which would
		// otherwise return without starting a stage.
		cancel = false;
	}

	// Rows of an earlier visit go first, or the page would show two forms. The QPointer reads as
	// null once the old layout is destroyed.
	if (results)
		DeleteLayoutRecursively(results);
	auto *form = new QFormLayout;
	form->setObjectName("results");
	form->setContentsMargins(0, 0, 0, 0);
	ui->finishPageLayout->insertLayout(1, form);
	results = form;

	ui->stackedWidget->setCurrentIndex(0);
	NextStage();
}

void AutoConfigTestPage::cleanupPage()
{
	// The wizard calls this on Back, when a stage may still be running.
	StopTest();
}

bool AutoConfigTestPage::isComplete() const
{
	return stage == Stage::Finished;
}

int AutoConfigTestPage::nextId() const
{
	// No page follows, which makes the wizard offer Finish here.
	return -1;
}

void AutoConfigTestPage::NextStage()
{
	// A stage that has ended leaves its thread joinable until this join, and assigning a new
	// std::thread over a joinable one ends the program.
	if (testThread.joinable())
		testThread.join();
	{
		std::lock_guard lock(m);
		// A call that was already queued when StopTest set the flag can still arrive; it must not
		// start another stage.
		if (cancel)
			return;
	}
	AutoConfig *config = Config();
	if (!config)
		return;
	ui->subProgressLabel->clear();

	switch (stage) {
	case Stage::Starting:
		// Logged once in the page's life, however often the tests restart; the destructor writes
		// the matching line only if this one was written.
		if (!started) {
			blog(LOG_INFO, "\n==== Auto-config wizard testing commencing ======\n");
			started = true;
		}
		// Anything but streaming needs only the recording encoder test. Streaming without the
		// bandwidth test starts one stage later and keeps the bitrate already in config.
		if (config->type != AutoConfig::Type::Streaming) {
			stage = Stage::RecordingEncoder;
			StartRecordingEncoderStage();
		} else if (!config->bandwidthTest) {
			stage = Stage::StreamEncoder;
			StartStreamEncoderStage();
		} else {
			stage = Stage::BandwidthTest;
			StartBandwidthStage();
		}
		break;
	case Stage::BandwidthTest:
		stage = Stage::StreamEncoder;
		StartStreamEncoderStage();
		break;
	case Stage::StreamEncoder:
		stage = Stage::RecordingEncoder;
		StartRecordingEncoderStage();
		break;
	// Reached from RecordingEncoder, or from Finished when there was nothing to test. The stage is
	// set before the signal because the wizard answers it by asking isComplete.
	default:
		stage = Stage::Finished;
		ShowResults();
		emit completeChanged();
		break;
	}
}

void AutoConfigTestPage::UpdateMessage(QString message)
{
	ui->subProgressLabel->setText(message);
}

// Leaves stage as it is, so a failure during a test keeps isComplete false and Finish unavailable.
void AutoConfigTestPage::Failure(QString message)
{
	ui->errorLabel->setText(message);
	ui->stackedWidget->setCurrentIndex(2);
}

void AutoConfigTestPage::Progress(int percentage)
{
	ui->progressBar->setValue(percentage);
}

void AutoConfigTestPage::StartBandwidthStage()
{
	StartStage("Basic.AutoConfig.TestPage.TestingBandwidth", &AutoConfigTestPage::BandwidthTestThread);
}

void AutoConfigTestPage::StartStreamEncoderStage()
{
	StartStage("Basic.AutoConfig.TestPage.TestingStreamEncoder", &AutoConfigTestPage::StreamEncoderThread);
}

void AutoConfigTestPage::StartRecordingEncoderStage()
{
	StartStage("Basic.AutoConfig.TestPage.TestingRecordingEncoder", &AutoConfigTestPage::RecordingEncoderThread);
}

void AutoConfigTestPage::StartStage(const char *labelKey, void (AutoConfigTestPage::*body)())
{
	ui->progressLabel->setText(LocaleText(labelKey));
	try {
		testThread = std::thread(body, this);
	} catch (const std::system_error &e) {
		// Without a thread the stage would never end: say so instead of testing for ever.
		blog(LOG_WARNING, "Auto-config wizard: could not start the test thread: %s", e.what());
		Failure(LocaleText("Basic.AutoConfig.TestPage.ThreadFailed").arg(QString::fromUtf8(e.what())));
	}
}

void AutoConfigTestPage::Post(const char *slot)
{
	// From a worker thread the automatic connection queues the call for the page's thread, and
	// from the page's own thread it runs at once. The slot is looked up by name at run time, so
	// renaming one means changing the strings too.
	QMetaObject::invokeMethod(this, slot, Qt::AutoConnection);
}

void AutoConfigTestPage::Post(const char *slot, const QString &text)
{
	// The argument type must match the slot's parameter. A queued call keeps its own copy of the
	// text, so the caller's string may go away.
	QMetaObject::invokeMethod(this, slot, Qt::AutoConnection, Q_ARG(QString, text));
}

void AutoConfigTestPage::Post(const char *slot, int value)
{
	QMetaObject::invokeMethod(this, slot, Qt::AutoConnection, Q_ARG(int, value));
}

QString AutoConfigTestPage::EncoderDisplayName(int encoder)
{
	switch (AutoConfig::Encoder(encoder)) {
	case AutoConfig::Encoder::NVENC:
		return LocaleText("Basic.Settings.Output.Simple.Encoder.Hardware.NVENC.H264");
	case AutoConfig::Encoder::QSV:
		return LocaleText("Basic.Settings.Output.Simple.Encoder.Hardware.QSV.H264");
	case AutoConfig::Encoder::AMD:
		return LocaleText("Basic.Settings.Output.Simple.Encoder.Hardware.AMD.H264");
	case AutoConfig::Encoder::Apple:
		return LocaleText("Basic.Settings.Output.Simple.Encoder.Hardware.Apple.H264");
	case AutoConfig::Encoder::Stream:
		return LocaleText("Basic.Settings.Output.Simple.RecordingQuality.Stream");
	default:
		return LocaleText("Basic.Settings.Output.Simple.Encoder.Software");
	}
}

void AutoConfigTestPage::ShowResults()
{
	AutoConfig *config = Config();
	ui->stackedWidget->setCurrentIndex(1);
	setSubTitle(LocaleText("Basic.AutoConfig.TestPage.SubTitle.Complete"));
	QWidget *page = ui->finishPage;
	// The locale key also becomes the object name of the value label.
	auto addRow = [&](const char *key, const QString &value) {
		auto *label = new QLabel(value, page);
		label->setObjectName(QString::fromUtf8(key));
		results->addRow(NewLocaleLabel(page, key), label);
	};

	if (config->type == AutoConfig::Type::Streaming) {
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_string(settings, "service", config->serviceName.c_str());
		VYNService service = Adopt(vyn_service_create(config->customServer ? "rtmp_custom" : "rtmp_common",
							      "temp_service", settings, nullptr));
		VYNData encoderSettings = Adopt(vyn_data_create());
		// The tested bitrate goes in here, the service may change it in place, and the result is
		// read back below.
		vyn_data_set_int(encoderSettings, "bitrate", config->idealBitrate);
		if (service) {
			vyn_service_update(service, settings);
			vyn_service_apply_encoder_settings(service, encoderSettings, nullptr);

			vyn_service_resolution *list = nullptr;
			size_t count = 0;
			vyn_service_get_supported_resolutions(service, &list, &count);
			// Without a list the size stays as tested.
			if (list)
				NearestListedResolution(config->idealCX, config->idealCY, list, count);
			bfree(list);

			int maxFps = 0;
			vyn_service_get_max_fps(service, &maxFps);
			// A limit of 0 means none. With a limit of 30, 60/1 becomes 30/1, while 30000/1001,
			// about 29.97, stays.
			if (maxFps && config->idealFPSDen &&
			    double(config->idealFPSNum) / double(config->idealFPSDen) > double(maxFps)) {
				config->idealFPSNum = maxFps;
				config->idealFPSDen = 1;
			}
			config->idealBitrate = int(vyn_data_get_int(encoderSettings, "bitrate"));
		}

		if (!config->customServer)
			addRow("Basic.AutoConfig.StreamPage.Service", QString::fromStdString(config->serviceName));
		addRow("Basic.AutoConfig.StreamPage.Server", QString::fromStdString(config->serverName));
		addRow("Basic.Settings.Output.VideoBitrate", QString::number(config->idealBitrate));
		addRow("Basic.AutoConfig.TestPage.Result.StreamingEncoder",
		       EncoderDisplayName(int(config->streamingEncoder)));
	}

	// Recording with the stream encoder at the stream's quality has no encoder of its own to show.
	if (config->recordingEncoder != AutoConfig::Encoder::Stream ||
	    config->recordingQuality != AutoConfig::Quality::Stream)
		addRow("Basic.AutoConfig.TestPage.Result.RecordingEncoder",
		       EncoderDisplayName(int(config->recordingEncoder)));
	QString quality;
	if (config->recordingQuality == AutoConfig::Quality::Stream)
		quality = LocaleText("Basic.Settings.Output.Simple.RecordingQuality.Stream");
	else if (config->recordingQuality == AutoConfig::Quality::Small)
		quality = LocaleText("Basic.Settings.Output.Simple.RecordingQuality.Small");
	addRow("Basic.Settings.Output.Simple.RecordingQuality", quality);
	// Size and rate are read only now, after the service's limits have changed config, so the rows
	// show the limited values.
	addRow("Basic.Settings.Video.BaseResolution", QStringLiteral("%1x%2").arg(config->baseCX).arg(config->baseCY));
	addRow("Basic.Settings.Video.ScaledResolution",
	       QStringLiteral("%1x%2").arg(config->idealCX).arg(config->idealCY));
	addRow("Basic.Settings.Video.FPS", AutoConfigRules::FpsText(config->idealFPSNum, config->idealFPSDen));
}
