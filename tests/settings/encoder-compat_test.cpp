// Which encoder types the engine has, and the greying out of recording encoders that the chosen
// container cannot hold.
#include "settings-fixture.hpp"
#include "settings/encoder-compat.hpp"
#include "shell/locale-text.hpp"

#include <standin-control.h>

#include <QComboBox>
#include <QStandardItemModel>

#include <string>
#include <vector>

namespace {

// Collects the state of all items in order, so that a test can compare the whole list at once.
std::vector<bool> EnabledItems(QComboBox *combo)
{
	std::vector<bool> enabled;
	for (int i = 0; i < combo->count(); i++)
		enabled.push_back(ItemEnabled(combo, i));
	return enabled;
}

using EncoderCompatTest = SettingsTest;

} // namespace

// The id must match in full: another case, a missing last character or a trailing space makes it
// unknown. Empty and null ids are answered with false.
TEST_F(EncoderCompatTest, EncoderAvailableMeansExactlyThatIdIsRegistered)
{
	// One type is added and one removed, so the answers must come from the current registration
	// and not from a fixed list.
	RegisterEncoderType("ffmpeg_nvenc", VYN_ENCODER_VIDEO, "h264");
	standin_unregister_encoder_type("ffmpeg_opus");
	const struct {
		const char *id;
		bool available;
	} cases[] = {
	    {"vyn_x264", true},  {"ffmpeg_nvenc", true}, {"ffmpeg_opus", false},
	    {"VYN_X264", false}, {"vyn_x26", false},     {"vyn_x264 ", false},
	    {"", false},         {nullptr, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.id ? c.id : "(null)");
		EXPECT_EQ(EncoderAvailable(c.id), c.available);
	}
}

// Uses one combo for all containers in turn, so that marking has to enable items again as well as
// grey them out: opus is lost under flv and must return under mkv.
TEST_F(EncoderCompatTest, SimpleMarkingFollowsTheContainersCodecs)
{
	RegisterEncoderType("ffmpeg_hevc_nvenc", VYN_ENCODER_VIDEO, "hevc");
	const struct {
		const char *container;
		std::vector<bool> enabled; // aac, opus, x264 (h264), nvenc_hevc (hevc)
	} cases[] = {
	    {"flv", {true, false, true, false}},       {"mkv", {true, true, true, true}},
	    {"mpegts", {true, true, true, true}},      {"hls", {true, false, true, true}},
	    {"unknown", {false, false, false, false}},
	};
	QComboBox combo;
	for (const char *data : {"aac", "opus", "x264", "nvenc_hevc"})
		combo.addItem(data, data);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.container);
		// Selects aac afresh, as the selection may have been cleared by the container before.
		combo.setCurrentIndex(0);
		MarkIncompatibleSimpleEncoders(&combo, c.container);
		EXPECT_EQ(EnabledItems(&combo), c.enabled);
		// The selection is lost only if aac itself does not fit, which here happens with "unknown"
		// alone.
		EXPECT_EQ(combo.currentIndex(), c.enabled[0] ? 0 : -1);
		// Greyed out, not removed, and the texts stay.
		EXPECT_EQ(combo.count(), 4);
		EXPECT_EQ(combo.itemText(1), "opus");
	}
}

// Tests the shared marking step with plain answers instead of codecs. It returns true only when
// the current item was lost, and then clears the selection.
TEST_F(EncoderCompatTest, MarkingCoreClearsOnlyALostSelectionAndLeavesUnansweredItems)
{
	QComboBox combo;
	combo.addItems({"a", "b", "c"});
	// Item 2 starts disabled, so that keeping its flags can be told from being enabled. The cast
	// works because a combo uses a QStandardItemModel by default.
	qobject_cast<QStandardItemModel *>(combo.model())->item(2)->setFlags(Qt::NoItemFlags);
	combo.setCurrentIndex(1);

	// Item 2 gets no answer and keeps its flags; item 0 is lost, but it was not the current one.
	const std::vector<std::optional<bool>> answers = {false, true, std::nullopt};
	EXPECT_FALSE(MarkComboItemsCompat(&combo, [&](int i) { return answers[size_t(i)]; }));
	EXPECT_EQ(EnabledItems(&combo), (std::vector<bool>{false, true, false}));
	EXPECT_EQ(combo.currentIndex(), 1);

	// Now only item 2 is allowed. The current item 1 is lost, so the result is true and the index
	// becomes -1, while item 2 is enabled again.
	EXPECT_TRUE(MarkComboItemsCompat(&combo, [](int i) { return std::optional<bool>(i == 2); }));
	EXPECT_EQ(EnabledItems(&combo), (std::vector<bool>{false, false, true}));
	EXPECT_EQ(combo.currentIndex(), -1);
}

// Follows the marking through the dialog: changing the container removes the chosen audio encoder,
// OK is refused, and choosing another encoder lets the save through.
TEST_F(EncoderCompatTest, FlvGreysOutOpusAndRefusesOkUntilAnotherEncoderIsChosen)
{
	// Stored before Open, so that the dialog starts with a valid pair, mkv with Opus.
	config_set_string(profile, "SimpleOutput", "RecQuality", "HQ");
	config_set_string(profile, "SimpleOutput", "RecFormat2", "mkv");
	config_set_string(profile, "SimpleOutput", "RecAudioEncoder", "opus");
	Open();
	Ui::VYNBasicSettings &ui = Form();
	QComboBox *audio = ui.simpleOutRecAEncoder;
	ASSERT_EQ(audio->currentData().toString(), "opus");

	SelectData(ui.simpleOutRecFormat, "flv");
	EXPECT_FALSE(ItemEnabled(audio, audio->findData("opus")));
	EXPECT_TRUE(ItemEnabled(audio, audio->findData("aac")));
	// The dialog does not pick a replacement; the empty selection is what makes OK refuse.
	EXPECT_EQ(audio->currentIndex(), -1);

	answerer.press(QMessageBox::Ok);
	ui.buttonBox->button(QDialogButtonBox::Ok)->click();
	Settle();
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen().front().title, LocaleText("CodecCompat.CodecMissingOnExit.Title"));
	// The refused OK must not have written the new container.
	EXPECT_STREQ(config_get_string(profile, "SimpleOutput", "RecFormat2"), "mkv");
	EXPECT_TRUE(dialog->outputsModified);

	SelectData(audio, "aac");
	ui.buttonBox->button(QDialogButtonBox::Ok)->click();
	Settle();
	// Still one box, so the second OK went through without a warning.
	EXPECT_EQ(answerer.seen().size(), 1);
	EXPECT_STREQ(config_get_string(profile, "SimpleOutput", "RecFormat2"), "flv");
	EXPECT_STREQ(config_get_string(profile, "SimpleOutput", "RecAudioEncoder"), "aac");

	// Back in a container that holds Opus, it can be chosen again.
	SelectData(ui.simpleOutRecFormat, "mkv");
	EXPECT_TRUE(ItemEnabled(audio, audio->findData("opus")));
}
