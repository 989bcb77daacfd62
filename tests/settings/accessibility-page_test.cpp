/*
 * Opens the accessibility page of the settings dialog and checks how its nine colours are loaded
 * from presets, picked, painted on swatches, stored and passed on to the volume meters. A colour
 * is a number with red in the lowest byte, then green, then blue, and in some cases alpha on top.
 * The key list, the colour tables and the numbered widgets share one order, so an index means the
 * same colour in all of them. Held reads what the dialog has in memory and Stored what the
 * configuration returns, which lets the tests tell loading and editing from saving.
 */
#include "settings-fixture.hpp"

#include "widgets/vol-control.hpp"
#include "widgets/volume-meter.hpp"

#include <vyn-audio-controls.h>

#include <QColorDialog>
#include <QLabel>

#include <array>

namespace {

using Colors = std::array<uint32_t, 9>;

// Index 5, for example, is MixerRed, held in mixerRedColor and shown by the widgets color6 and
// choose6. Moving an entry means moving it in Held and in both tables as well.
const char *const kKeys[9] = {"SelectRed", "SelectGreen",      "SelectBlue",        "MixerGreen",    "MixerYellow",
			      "MixerRed",  "MixerGreenActive", "MixerYellowActive", "MixerRedActive"};
// With red in the lowest byte, 0xFF7F00 at index 2 is red 0, green 127 and blue 255.
constexpr Colors kDefault = {0x0000FF, 0x00FF00, 0xFF7F00, 0x267F26, 0x267F7F, 0x26267F, 0x4CFF4C, 0x4CFFFF, 0x4C4CFF};
constexpr Colors kColorBlind = {0x3349F9, 0xFF56C9, 0xB09B44, 0x4A1A60, 0x1F2C97,
				0x675B28, 0x742E94, 0x3349F9, 0xBEAC63};

struct AccessibilityPageTest : SettingsTest {
	Colors Held() const
	{
		const VYNBasicSettings &d = *dialog;
		return {d.selectRedColor,        d.selectGreenColor,       d.selectBlueColor,
			d.mixerGreenColor,       d.mixerYellowColor,       d.mixerRedColor,
			d.mixerGreenActiveColor, d.mixerYellowActiveColor, d.mixerRedActiveColor};
	}

	// Defaults count as well as user values, and a key that has neither reads as 0. The cast keeps
	// 32 bits, enough for a colour with alpha such as 0xFF112233.
	Colors Stored() const
	{
		Colors colors;
		for (int i = 0; i < 9; i++)
			colors[i] = uint32_t(config_get_int(global, "Accessibility", kKeys[i]));
		return colors;
	}

	QLabel *Swatch(int i) { return dialog->findChild<QLabel *>(QString("color%1").arg(i + 1)); }
	QPushButton *Choose(int i) { return dialog->findChild<QPushButton *>(QString("choose%1").arg(i + 1)); }

	void Apply() { Form().buttonBox->button(QDialogButtonBox::Apply)->click(); }

	// The pickers can be used only while the override is ticked; the tick itself is left unmarked.
	void OpenWithOverride()
	{
		Open();
		Form().colorsGroupBox->setChecked(true);
		// Ticking the box counts as an edit. Unless the page flags, the box's mark and the Apply
		// button are set back, the test of the cancelled picker would see the tick's change.
		dialog->ClearPageFlags();
		Form().colorsGroupBox->setProperty("changed", false);
		Form().buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
	}
};

} // namespace

TEST_F(AccessibilityPageTest, StoredPresetChoosesTheColoursAndTheirDefaults)
{
	struct Case {
		const char *name;
		int preset; // -1000: not stored
		bool storedRed;
		int comboIndex;
		Colors held;
		bool defaultsSet;
	};
	Colors customRed = kDefault;
	customRed[0] = 0xFF112233;
	Colors noDefaults{};
	// Presets 0 and 1 ignore a stored red, while 99 uses it. The unknown presets 5 and -3 select
	// the third combo entry and show the default colours, but set no defaults in the
	// configuration, so Stored yields nine zeros.
	const Case cases[] = {
	    {"none", -1000, false, 0, kDefault, true}, {"0", 0, true, 0, kDefault, true},
	    {"1", 1, false, 1, kColorBlind, true},     {"1, stored ignored", 1, true, 1, kColorBlind, true},
	    {"99", 99, false, 2, kDefault, true},      {"99, stored wins", 99, true, 2, customRed, true},
	    {"5", 5, false, 2, kDefault, false},       {"-3", -3, false, 2, kDefault, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A fresh global configuration: defaults set by one load must not reach the next.
		dialog.reset();
		ConfigHandle &g = global;
		g.Open(root.userPath(QString("global-%1.ini").arg(c.name)).toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		// The instance gets the reopened configuration before Open builds the dialog that reads
		// it.
		VYNBasic::SetStandaloneInstance(main.get(), g);
		if (c.preset != -1000)
			config_set_int(g, "Accessibility", "ColorPreset", c.preset);
		if (c.storedRed)
			config_set_int(g, "Accessibility", "SelectRed", 0xFF112233);
		Open();
		EXPECT_EQ(Form().colorPreset->currentIndex(), c.comboIndex);
		EXPECT_EQ(Held(), c.held);
		if (c.defaultsSet) {
			// Unstored keys read the defaults the loader set.
			Colors expected = c.held;
			// A stored red stays in the configuration even where the preset ignores it: in case
			// "0" the dialog holds 0x0000FF while Stored still returns 0xFF112233.
			if (c.storedRed)
				expected[0] = 0xFF112233;
			EXPECT_EQ(Stored(), expected);
		} else {
			EXPECT_EQ(Stored(), noDefaults);
		}
		// Takes the three low bytes from the lowest up and leaves alpha out, so 0xFF112233 is
		// expected as "#332211".
		EXPECT_EQ(
		    Swatch(0)->text(),
		    QColor(int(c.held[0] & 0xFF), int((c.held[0] >> 8) & 0xFF), int((c.held[0] >> 16) & 0xFF)).name());
		EXPECT_FALSE(dialog->a11yModified);
	}

	// An unknown preset is kept and written back as it was.
	Form().colorsGroupBox->setChecked(true);
	// The dialog is still that of the last case, so the "-3" entry has to stay at the end of the
	// table.
	Apply();
	EXPECT_EQ(config_get_int(global, "Accessibility", "ColorPreset"), -3);
}

TEST_F(AccessibilityPageTest, CustomAfterAPresetStartsFromThatPreset)
{
	Open();
	Form().colorPreset->setCurrentIndex(1);
	EXPECT_EQ(Held(), kColorBlind);
	// Index 8 holds 0xBEAC63, whose bytes from the lowest up are 63, ac and be.
	EXPECT_EQ(Swatch(8)->text(), "#63acbe");
	Form().colorPreset->setCurrentIndex(2);
	// The combo's index 2 stands for preset 99, and the colours remain those of preset 1 instead
	// of returning to the defaults.
	EXPECT_EQ(dialog->a11yPreset, 99);
	EXPECT_EQ(Held(), kColorBlind);
	EXPECT_TRUE(dialog->a11yModified);
	EXPECT_TRUE(ApplyEnabled());
	EXPECT_FALSE(dialog->pagesLoading);
}

TEST_F(AccessibilityPageTest, PickedColourIsStoredOpaqueAndSwitchesToCustom)
{
	OpenWithOverride();
	QColor initial;
	// Queued before the click, because the picker opens and closes within it.
	answerer.then([&initial](QWidget *window) {
		auto *picker = qobject_cast<QColorDialog *>(window);
		ASSERT_NE(picker, nullptr);
		initial = picker->currentColor();
		picker->setCurrentColor(QColor(255, 0, 0));
		picker->accept();
	});
	Choose(5)->click();
	ASSERT_EQ(answerer.pending(), 0);
	EXPECT_EQ(answerer.seen().last().title, "Mixer background: error range");
	// The picker starts from the held 0x26267F: red 0x7F is 127, green and blue 0x26 are 38.
	EXPECT_EQ(initial.rgb(), QColor(127, 38, 38).rgb());
	EXPECT_EQ(dialog->mixerRedColor, 0xFF0000FFu);
	EXPECT_EQ(Form().colorPreset->currentIndex(), 2);
	EXPECT_EQ(dialog->a11yPreset, 99);
	EXPECT_TRUE(dialog->a11yModified);
	EXPECT_TRUE(Choose(5)->property("changed").toBool());
	EXPECT_EQ(Swatch(5)->text(), "#ff0000");

	Apply();
	// This is 0xFF0000FF as a positive number; the alpha in the top byte must not turn it
	// negative.
	EXPECT_EQ(config_get_int(global, "Accessibility", "MixerRed"), 4278190335);
	EXPECT_EQ(config_get_int(global, "Accessibility", "ColorPreset"), 99);
}

TEST_F(AccessibilityPageTest, CancelledPickerChangesNothing)
{
	OpenWithOverride();
	answerer.reject();
	Choose(0)->click();
	ASSERT_EQ(answerer.pending(), 0);
	EXPECT_EQ(Held(), kDefault);
	EXPECT_EQ(Form().colorPreset->currentIndex(), 0);
	EXPECT_FALSE(dialog->a11yModified);
	EXPECT_FALSE(Choose(0)->property("changed").toBool());
	EXPECT_FALSE(ApplyEnabled());
}

TEST_F(AccessibilityPageTest, SwatchTextIsReadableOnItsColour)
{
	struct Case {
		uint32_t value;
		const char *name;
		bool lightText;
	};
	// Value and name run in opposite byte order: 0x004A1A60 has red 0x60, green 0x1A and blue
	// 0x4A, hence "#601a4a".
	const Case cases[] = {
	    {0x00000000, "#000000", true},
	    {0x004A1A60, "#601a4a", true},
	    {0x00FFFFFF, "#ffffff", false},
	    {0xFF4CFFFF, "#ffff4c", false}, // the stored alpha does not show
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		QLabel label;
		VYNBasicSettings::PaintSwatch(&label, c.value);
		EXPECT_EQ(label.text(), c.name);
		const QColor text = label.palette().color(QPalette::WindowText);
		// Only the side of the middle of the 0 to 255 range is tested, not an exact text colour.
		EXPECT_EQ(text.lightness() > 127, c.lightText);
		EXPECT_EQ(label.palette().color(QPalette::Window).alpha(), 255);
		// The text colour comes from the palette, so palette and style sheet have to agree.
		EXPECT_EQ(label.styleSheet(), QString("background-color: %1; color: %2;").arg(c.name, text.name()));
	}
}

TEST_F(AccessibilityPageTest, SavingWritesEveryColourAndRefreshesTheMeters)
{
	VYNSource mic = Adopt(vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr));
	vyn_set_output_source(3, mic);
	main->ActivateAudioSource(mic);
	ASSERT_EQ(main->MixerStrips().size(), 1u);
	VolumeMeter *meter = main->MixerStrips()[0]->Meter();
	// Read before any colours are saved, as the value the meter must still show without the
	// override.
	const QColor themeRed = meter->EffectiveForegroundErrorColor();

	// Preset and colours are stored in both rounds; the override decides whether the meter and the
	// selection use them.
	for (bool override : {false, true}) {
		SCOPED_TRACE(override);
		Open();
		Form().colorsGroupBox->setChecked(override);
		Form().colorPreset->setCurrentIndex(1);
		Apply();
		EXPECT_EQ(config_get_bool(global, "Accessibility", "OverrideColors"), override);
		EXPECT_EQ(config_get_int(global, "Accessibility", "ColorPreset"), 1);
		EXPECT_EQ(Stored(), kColorBlind);
		// 0xBEAC63 is (99, 172, 190), drawn opaque though stored with alpha 0.
		EXPECT_EQ(meter->EffectiveForegroundErrorColor(), override ? QColor(99, 172, 190) : themeRed);
		// Preset 1 has 0x3349F9 for the selection, which is red 249, green 73 and blue 51.
		EXPECT_EQ(main->GetSelectionColor(), override ? QColor(249, 73, 51) : QColor(255, 0, 0));
		// The next dialog must see a change again.
		config_set_int(global, "Accessibility", "ColorPreset", 0);
	}
	// Empties the channel filled above, so that the microphone is not left on it after the test.
	vyn_set_output_source(3, nullptr);
}
