// The simple output page's warnings when the stream service caps the chosen bitrates.
#include "settings-fixture.hpp"
#include "shell/locale-text.hpp"

#include <vyn-data.h>
#include <vyn-service.h>

#include <QCheckBox>
#include <QLabel>

namespace {

struct SimpleServiceCapsTest : SettingsTest {
	void SetUp() override
	{
		SettingsTest::SetUp();
		// The catalogue's Twitch entry caps video at 6000 and audio at 320 kbit/s.
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_string(settings, "service", "Twitch");
		VYNService twitch = Adopt(vyn_service_create("rtmp_common", "default_service", settings, nullptr));
		main->SetService(twitch);
	}

	QString Warning()
	{
		auto *label = qobject_cast<QLabel *>(dialog->simpleOutputWarningLabel.data());
		return label ? label->text() : QString();
	}

	// The warning text for these bitrates, with or without the service's recommendations.
	QString WarningFor(int video, int audio, bool ignore)
	{
		QComboBox *audioBox = Form().simpleOutputABitrate;
		{
			QSignalBlocker quiet(audioBox);
			audioBox->clear();
			for (int rate : {128, 160, 320, 384})
				audioBox->addItem(QString::number(rate));
			audioBox->setCurrentText(QString::number(audio));
		}
		Form().ignoreRecommended->setChecked(ignore);
		Form().simpleOutputVBitrate->setValue(video);
		dialog->SimpleRecordingEncoderChanged();
		Settle();
		return Warning();
	}
};

} // namespace

TEST_F(SimpleServiceCapsTest, BitratesAboveTheServicesCapsAreNamedWithTheCappedValue)
{
	Open();
	Settle();
	ASSERT_EQ(Form().service->currentText(), "Twitch");
	// What the page warns about whatever the service says (quality, encoders, format).
	const QString rest = WarningFor(2500, 160, true);
	auto withRest = [&rest](const QString &caps) {
		return rest.isEmpty() ? caps : caps.isEmpty() ? rest : caps + kGap + rest;
	};
	const QString video = LocaleText("Basic.Settings.Output.Simple.Warn.VideoBitrate").arg(6000);
	const QString audio = LocaleText("Basic.Settings.Output.Simple.Warn.AudioBitrate").arg(320);

	const struct {
		int video, audio;
		bool ignore;
		QString caps;
	} cases[] = {
	    {2500, 160, false, QString()},
	    {6000, 320, false, QString()},
	    {8000, 160, false, video},
	    {2500, 384, false, audio},
	    {8000, 384, false, video + kGap + audio},
	    {8000, 384, true, QString()},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.video << "/" << c.audio << (c.ignore ? " ignored" : ""));
		EXPECT_EQ(WarningFor(c.video, c.audio, c.ignore).toStdString(), withRest(c.caps).toStdString());
	}
}
