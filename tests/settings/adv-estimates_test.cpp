// The stream-delay memory estimate of both output modes and the filename-format help.
#include "settings-fixture.hpp"
#include "shell/locale-text.hpp"
#include "source-dialogs/vyn-properties-view.hpp"

#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringListModel>

namespace {

struct AdvEstimatesTest : SettingsTest {
	// Replaces the list with a single entry, so the combo's current text is exactly this bitrate
	// whatever the page had filled in or selected.
	void SetBitrateChoice(QComboBox *combo, const char *text)
	{
		combo->clear();
		combo->addItem(QString::fromUtf8(text));
		combo->setCurrentIndex(0);
	}
};

} // namespace

TEST(DelayMemoryText, IsTheTruncatedMegabytesOfTheDelay)
{
	// Bitrates are in kbit/s and a megabyte counts as 8000 kbit: 2660 x 20 / 8000 = 6.65 gives 6,
	// and 7999 over one second stays at 0. The last row multiplies to 3,600,000,000, which does
	// not fit in a signed 32-bit int.
	const struct {
		int bitrate, seconds, megabytes;
	} cases[] = {{2660, 20, 6}, {2660, 0, 0}, {7999, 1, 0}, {8000, 1, 1}, {1000000, 3600, 450000}};
	for (const auto &c : cases)
		EXPECT_EQ(DelayMemoryText(c.bitrate, c.seconds),
			  LocaleText("Basic.Settings.Advanced.StreamDelay.MemoryUsage").arg(c.megabytes))
		    << c.bitrate << " x " << c.seconds;
}

// Video at 2500 plus audio at 160 make the 2660 that the expected texts are built from, so both
// modes must show the same text for the same delay.
TEST_F(AdvEstimatesTest, BothModesAddVideoAndAudioOverTheDelay)
{
	config_set_int(profile, "AdvOut", "TrackIndex", 1);
	Open();
	const QString six = DelayMemoryText(2660, 20);
	const QString zero = DelayMemoryText(2660, 0);

	Form().outputMode->setCurrentIndex(0);
	Form().simpleOutputVBitrate->setValue(2500);
	SetBitrateChoice(Form().simpleOutputABitrate, "160");
	// The delay is set after the bitrates, so the text that follows its change is worked out from
	// inputs already in place.
	Form().streamDelaySec->setValue(20);
	EXPECT_EQ(Form().streamDelayInfo->text(), six);
	Form().streamDelaySec->setValue(0);
	EXPECT_EQ(Form().streamDelayInfo->text(), zero);

	// Advanced: the stream encoder's "bitrate" plus the stored track's bitrate.
	vyn_data_set_int(dialog->streamEncoderView->Settings(), "bitrate", 2500);
	SetBitrateChoice(Form().advOutTrack1Bitrate, "160");
	Form().outputMode->setCurrentIndex(1);
	Form().streamDelaySec->setValue(20);
	EXPECT_EQ(Form().streamDelayInfo->text(), six);
	Form().streamDelaySec->setValue(0);
	EXPECT_EQ(Form().streamDelayInfo->text(), zero);
}

TEST_F(AdvEstimatesTest, TheAdvancedEstimateCountsOnlyTheStoredTrack)
{
	config_set_string(profile, "Output", "Mode", "Advanced");
	config_set_int(profile, "AdvOut", "TrackIndex", 7);
	Open();
	vyn_data_set_int(dialog->streamEncoderView->Settings(), "bitrate", 8000);
	SetBitrateChoice(Form().advOutTrack1Bitrate, "160");
	Form().streamDelaySec->setValue(10);
	EXPECT_EQ(Form().streamDelayInfo->text(), DelayMemoryText(8000, 10));

	// Without a stream encoder view the text stays as it was.
	delete dialog->streamEncoderView;
	dialog->streamEncoderView = nullptr;
	// Recomputed for 30 seconds the text would say 30 megabytes; it has to keep the 10 from the
	// last run that had a view.
	Form().streamDelaySec->setValue(30);
	EXPECT_EQ(Form().streamDelayInfo->text(), DelayMemoryText(8000, 10));
}

TEST_F(AdvEstimatesTest, TheFilenameFieldListsEverySpecifier)
{
	Open();
	QLineEdit *field = Form().filenameFormatting;
	const QString tip = field->toolTip();
	ASSERT_TRUE(tip.startsWith("<table>") && tip.endsWith("</table>"));
	// The first capture leaves out the leading percent sign, so the row for a literal percent,
	// written %%, yields a single %.
	QRegularExpression row("<tr><th align='left'>%([^<]*)</th><td>([^<]*)</td></tr>");
	QStringList specifiers;
	for (const QRegularExpressionMatch &m : row.globalMatch(tip))
		specifiers << m.captured(1);
	EXPECT_EQ(specifiers.size(), 28);
	EXPECT_EQ(specifiers.first(), "CCYY");
	EXPECT_EQ(specifiers.last(), "VF");
	EXPECT_EQ(specifiers.at(7), "%");
	EXPECT_TRUE(tip.contains(LocaleText("FilenameFormatting.TT.FPS")));

	QCompleter *completer = field->completer();
	ASSERT_NE(completer, nullptr);
	// Case tells specifiers apart, as with %MM and %mm, so the completer must not fold it.
	EXPECT_EQ(completer->caseSensitivity(), Qt::CaseSensitive);
	EXPECT_EQ(completer->filterMode(), Qt::MatchContains);
	auto *words = qobject_cast<QStringListModel *>(completer->model());
	ASSERT_NE(words, nullptr);
	EXPECT_EQ(words->stringList(), LocaleText("FilenameFormatting.completer").split('\n'));
	// A text without line breaks would split into one row, so more than one row shows that a real
	// list was found.
	EXPECT_GT(words->rowCount(), 1);
}
