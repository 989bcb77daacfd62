// The bitrate combos' routines: the nearest listed bitrate, the simple and track fills and the cap.
#include "settings-fixture.hpp"
#include "outputs/audio-encoders.hpp"
#include "settings/audio-bitrate-lists.hpp"
#include "shell/locale-text.hpp"

#include <vyn-encoder.h>

#include <QComboBox>

#include <string>
#include <vector>

namespace {

// Qt selects the first item by itself when items go into an empty combo, so the index is set last.
// An index of -1 then really leaves the combo without a selection.
void Fill(QComboBox *combo, const QStringList &items, int current)
{
	combo->clear();
	combo->addItems(items);
	combo->setCurrentIndex(current);
}

QStringList Rates(std::initializer_list<int> rates)
{
	QStringList items;
	for (int rate : rates)
		items << QString::number(rate);
	return items;
}

using BitrateListTest = SettingsTest;

} // namespace

TEST_F(BitrateListTest, NearestListedBitrate)
{
	// The expected values fit a rule of one step up: the smallest listed rate at or above the
	// wanted one, otherwise the largest below it. So 150 gives 160, 10 gives 64, and 1000 gives
	// 192 because nothing listed reaches it. An empty list gives 192, and so does one holding only
	// 10000 and more.
	const struct {
		QStringList items;
		int wanted, nearest;
	} cases[] = {
	    {{}, 150, 192},
	    {Rates({64, 96, 128, 160, 192}), 150, 160},
	    {Rates({64, 96, 128, 160, 192}), 128, 128},
	    {Rates({64, 96, 128, 160, 192}), 1000, 192},
	    {Rates({64, 96, 128, 160, 192}), 10, 64},
	    {Rates({320, 128, 192, 160}), 150, 160}, // order does not matter
	    {Rates({10000, 12000}), 500, 192},       // never chosen
	    {Rates({10000, 96}), 500, 96},
	    {{"abc", "96"}, 0, 0}, // a text that is no number counts as 0
	    {{"abc", "96"}, 50, 96},
	};
	QComboBox combo;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.items.join(",").toStdString() + " " + std::to_string(c.wanted));
		Fill(&combo, c.items, -1);
		EXPECT_EQ(ClosestListedBitrate(&combo, c.wanted), c.nearest);
	}
}

TEST_F(BitrateListTest, SimpleFillListsTheTableWithTheEncoderNamesAsTips)
{
	QComboBox combo;
	const std::map<int, std::string> &aac = GetAACBitrateEncoderMap();
	// The cases below dereference begin() and rbegin(), which is undefined on an empty map, so the
	// test has to stop here if the table is empty.
	ASSERT_FALSE(aac.empty());
	// The map is sorted by rate, so begin() is the lowest bitrate and rbegin() the highest. A
	// combo without a number falls to the lowest, 150 moves up to the listed 160, and 100000 ends
	// at the highest.
	const struct {
		QString before;
		QString after;
	} cases[] = {
	    {"", QString::number(aac.begin()->first)},
	    {"no number", QString::number(aac.begin()->first)},
	    {"160", "160"},
	    {"150", "160"},
	    {"100000", QString::number(aac.rbegin()->first)},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.before.toStdString());
		combo.clear();
		// An empty text stands for a combo with no items at all, not for one item with an empty
		// text.
		if (!c.before.isEmpty()) {
			combo.addItem(c.before);
			combo.setCurrentIndex(0);
		}
		RebuildSimpleAudioBitrates(&combo, false);
		ASSERT_EQ(combo.count(), int(aac.size()));
		int i = 0;
		// The map is walked in ascending order, so counting i alongside it also checks that the
		// combo's rows are sorted by rate.
		for (const auto &[rate, encoder] : aac) {
			EXPECT_EQ(combo.itemText(i), QString::number(rate));
			EXPECT_EQ(combo.itemData(i, Qt::ToolTipRole).toString(),
				  QString::fromUtf8(vyn_encoder_get_display_name(encoder.c_str())));
			i++;
		}
		EXPECT_EQ(combo.currentText(), c.after);
	}
	// The combo still holds the AAC list from the last case, which the Opus fill below then
	// replaces.
	EXPECT_EQ(combo.itemData(0, Qt::ToolTipRole).toString(), "AAC");

	RebuildSimpleAudioBitrates(&combo, true);
	EXPECT_EQ(combo.count(), int(GetOpusBitrateEncoderMap().size()));
	EXPECT_EQ(combo.itemData(0, Qt::ToolTipRole).toString(), "Opus");
}

TEST_F(BitrateListTest, TrackFillKeepsAListedValueAndMovesAnUnlistedOne)
{
	const std::vector<int> &rates = GetEncoderBitrates("ffmpeg_aac");
	// With fewer than two rates, front() and back() would be the same entry, and the first and
	// last cases could not tell the top of the list from its bottom.
	ASSERT_GE(rates.size(), 2u);
	// The selected 448 has to end on the last rate of the table and a selected 64 has to stay,
	// while a combo that had no items starts at the first rate.
	const struct {
		QStringList before;
		int current;
		QString after;
	} cases[] = {
	    {Rates({64, 448}), 1, QString::number(rates.back())},
	    {Rates({64, 448}), 0, "64"},
	    {{}, -1, QString::number(rates.front())},
	};
	QComboBox combo;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.before.join(",").toStdString());
		Fill(&combo, c.before, c.current);
		RebuildTrackBitrates({&combo}, "ffmpeg_aac", "ffmpeg_aac");
		ASSERT_EQ(combo.count(), int(rates.size()));
		EXPECT_EQ(combo.currentText(), c.after);
	}
}

TEST_F(BitrateListTest, CapRemovesWhatIsAboveTheLimitAndMovesOnlyALostSelection)
{
	const QStringList surround = Rates({96, 128, 160, 192, 320, 384, 448, 512});
	// With a cap of 320, index 3 (192) and index 4 (320) survive, but index 5 (384) is removed and
	// the selection goes to 160. Where 160 is not listed, the next rate up is taken: 192 from 128,
	// 192, 320, and 384 from 128, 384. A combo without a selection stays without one and is not
	// marked.
	const struct {
		const char *name;
		QStringList items;
		int current;
		QStringList after;
		QString selected;
		bool changed;
	} cases[] = {
	    {"kept", surround, 3, Rates({96, 128, 160, 192, 320}), "192", false},
	    {"kept at the top", surround, 4, Rates({96, 128, 160, 192, 320}), "320", false},
	    {"moved", surround, 5, Rates({96, 128, 160, 192, 320}), "160", true},
	    {"moved to the nearest of 160", Rates({128, 192, 320, 384}), 3, Rates({128, 192, 320}), "192", true},
	    {"empty", {}, -1, {}, "", false},
	    {"no selection", surround, -1, Rates({96, 128, 160, 192, 320}), "", false},
	    // Without 320 listed, the smallest value above it is the top that stays.
	    {"limit unlisted", Rates({128, 384, 448}), 2, Rates({128, 384}), "384", true},
	};
	QComboBox combo;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Fill(&combo, c.items, c.current);
		// The combo is shared by all cases, so the mark left by a case that moved the selection
		// must not carry over into the next.
		combo.setProperty("changed", false);
		CapAudioBitrates({&combo}, 320);
		EXPECT_EQ(ItemTexts(&combo), c.after);
		EXPECT_EQ(combo.currentText(), c.selected);
		EXPECT_EQ(combo.property("changed").toBool(), c.changed);
	}
}

TEST_F(BitrateListTest, CapOnThePageMarksTheComboButNotThePage)
{
	config_set_string(profile, "Audio", "ChannelSetup", "5.1");
	Open();
	QComboBox *combo = Form().simpleOutputABitrate;
	Fill(combo, Rates({128, 160, 320, 448}), 3);
	Form().streamDelaySec->setValue(80);
	// Filling the combo and setting the delay are edits as far as the page is concerned. The flags
	// and the Apply button are put back here, so that whatever is seen afterwards comes from the
	// cap alone.
	dialog->outputsModified = false;
	combo->setProperty("changed", false);
	Form().buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);

	CapAudioBitrates({combo}, 320);
	EXPECT_EQ(combo->currentText(), "160");
	EXPECT_TRUE(combo->property("changed").toBool());
	EXPECT_FALSE(dialog->outputsModified);
	EXPECT_FALSE(ApplyEnabled());
	// What depends on the value heard of it: the delay's memory estimate.
	const int64_t kbits = (Form().simpleOutputVBitrate->value() + 160) * 80;
	// Kilobits divided by 8000 are megabytes. With a video bitrate of 2500, for example, 2660 * 80
	// / 8000 gives 26, while an estimate still based on the removed 448 would give 29, so a missed
	// update shows in the text.
	EXPECT_EQ(Form().streamDelayInfo->text(),
		  LocaleText("Basic.Settings.Advanced.StreamDelay.MemoryUsage").arg(kbits / 8000));
}
