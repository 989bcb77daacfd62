/*
 * Checks how theme text turns into an application palette and style sheet, and how widgets look
 * under the shipped themes. The first tests pass strings straight to the palette and metadata
 * parsers. The fixture then writes theme files into a temporary user folder or takes the bundled
 * ones, applies them by name and reads the result back from the application object. Palettes start
 * out filled with one marker colour, so a role that no theme entry reached can be told apart.
 * Tests that expect an error box call `accept()` before the step that opens it. The last tests
 * grab widgets as images, or read their icons and colours, to see what the theme gives them.
 */
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "shell/dialog-utils.hpp"
#include "preview/vyn-basic-preview.hpp"
#include "shell/theme-meta.hpp"
#include "shell/vyn-qt-display.hpp"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Opaque, because colours are compared together with their alpha. Its red part, 0x12, also counts
// as a dark text colour in the darkness test.
constexpr QRgb kUntouched = 0xFF123456;

// A palette whose every role in every group holds one colour, so a change shows.
QPalette MarkedPalette()
{
	QPalette palette;
	// Qt numbers the groups Active, Disabled and Inactive from 0 to 2, and `NColorRoles` is one
	// past the last role.
	for (int group = 0; group < 3; group++)
		for (int role = 0; role < QPalette::NColorRoles; role++)
			palette.setColor(QPalette::ColorGroup(group), QPalette::ColorRole(role),
					 QColor::fromRgb(kUntouched));
	return palette;
}

// `rgba()` keeps the alpha, so a translucent result would not equal an opaque expectation.
QRgb Colour(const QPalette &palette, QPalette::ColorGroup group, QPalette::ColorRole role)
{
	return palette.color(group, role).rgba();
}

// Looks at one role in one group, so a text that should affect several of them appears in several
// cases.
struct PaletteCase {
	const char *text;
	QPalette::ColorGroup group;
	QPalette::ColorRole role;
	QRgb expected;
};

} // namespace

TEST(ThemePaletteTest, EntriesSetTheirRoleInTheirGroups)
{
	// The values pin exact number handling. `#fff` is the number 0x000FFF, not a shorthand for
	// white, and the alpha of `#80ff0000` is dropped. Parts of `rgb()` are not clamped: 256 in the
	// green place is 0x10000 and lands in red as 1, while 256 in the red place is 0x1000000 and
	// falls outside the colour, leaving black. A colour name that is not known, such as `red`,
	// gives black, but an `rgb()` without commas leaves the role as it was.
	const std::vector<PaletteCase> cases = {
	    // All three groups without a group word, one with it.
	    {"VYNTheme { window: rgb(32, 32, 32); windowText: rgb(220, 220, 220); }", QPalette::Inactive,
	     QPalette::Window, 0xFF202020},
	    {"VYNTheme { window: rgb(32, 32, 32); windowText: rgb(220, 220, 220); }", QPalette::Disabled,
	     QPalette::WindowText, 0xFFDCDCDC},
	    {"VYNTheme::disabled { window: rgb(32, 32, 32); }", QPalette::Disabled, QPalette::Window, 0xFF202020},
	    {"VYNTheme::disabled { window: rgb(32, 32, 32); }", QPalette::Active, QPalette::Window, kUntouched},
	    {"VYNTheme::inactive { base: white; }", QPalette::Inactive, QPalette::Base, 0xFFFFFFFF},
	    // Role names ignore case; aliases; unknown names do nothing.
	    {"VYNTheme { WINDOW: white; }", QPalette::Active, QPalette::Window, 0xFFFFFFFF},
	    {"VYNTheme { background: white; }", QPalette::Active, QPalette::Window, 0xFFFFFFFF},
	    {"VYNTheme { foreground: white; }", QPalette::Active, QPalette::Text, 0xFFFFFFFF},
	    {"VYNTheme { toolTipBase: white; }", QPalette::Active, QPalette::ToolTipBase, 0xFFFFFFFF},
	    {"VYNTheme { border: white; }", QPalette::Active, QPalette::Window, kUntouched},
	    // Values.
	    {"VYNTheme { base: #fff; }", QPalette::Active, QPalette::Base, 0xFF000FFF},
	    {"VYNTheme { base: #80ff0000; }", QPalette::Active, QPalette::Base, 0xFFFF0000},
	    {"VYNTheme { base: rgb(256, 0, 0); }", QPalette::Active, QPalette::Base, 0xFF000000},
	    {"VYNTheme { base: rgb(0, 256, 0); }", QPalette::Active, QPalette::Base, 0xFF010000},
	    {"VYNTheme { base: rgb(1, 2, 3; }", QPalette::Active, QPalette::Base, 0xFF010203},
	    {"VYNTheme { base: rgb(1 2 3); }", QPalette::Active, QPalette::Base, kUntouched},
	    {"VYNTheme { base: black; }", QPalette::Active, QPalette::Base, 0xFF000000},
	    {"VYNTheme { base: red; }", QPalette::Active, QPalette::Base, 0xFF000000},
	    {"VYNTheme { base #fff; text: white; }", QPalette::Active, QPalette::Base, kUntouched},
	    {"VYNTheme { base #fff; text: white; }", QPalette::Active, QPalette::Text, 0xFFFFFFFF},
	    // A block after a single colon is passed over; later blocks still count.
	    {"VYNTheme: active { base: white; } VYNTheme { text: white; }", QPalette::Active, QPalette::Base,
	     kUntouched},
	    {"VYNTheme: active { base: white; } VYNTheme { text: white; }", QPalette::Active, QPalette::Text,
	     0xFFFFFFFF},
	    {"VYNTheme::hover { base: white; }", QPalette::Active, QPalette::Base, kUntouched},
	    // Only top-level blocks are read; style rules around them are passed.
	    {"QWidget { VYNTheme { base: white; } }", QPalette::Active, QPalette::Base, kUntouched},
	    {"QWidget { color: #ff0000; }\n/* note */ VYNTheme {\n  base: white;\n}\n", QPalette::Active,
	     QPalette::Base, 0xFFFFFFFF},
	    // A file cut off inside a block changes nothing, not even the complete entries.
	    {"VYNTheme { text: white; base: ", QPalette::Active, QPalette::Text, kUntouched},
	    {"VYNTheme { text: white; base: white", QPalette::Active, QPalette::Text, kUntouched},
	    {"VYNTheme::", QPalette::Active, QPalette::Text, kUntouched},
	    // Ending while looking for a block's closing brace keeps what was read.
	    {"VYNTheme { text: white; 5", QPalette::Active, QPalette::Text, 0xFFFFFFFF},
	};

	for (const PaletteCase &c : cases) {
		// A fresh palette for each case keeps the entries of one text from showing up in the next.
		QPalette palette = MarkedPalette();
		ParseThemePalette(c.text, palette);
		EXPECT_EQ(Colour(palette, c.group, c.role), c.expected)
		    << c.text << " group " << int(c.group) << " role " << int(c.role);
	}
}

TEST(ThemePaletteTest, UntokenisableTextLeavesThePaletteAlone)
{
	QPalette palette = MarkedPalette();
	// The theme block is complete and comes first, yet the open quote after it refuses the whole
	// text, so the palette must not be written before all of it has been split into tokens.
	EXPECT_FALSE(ParseThemePalette("VYNTheme { base: white; } QLabel { font: \"open", palette));
	EXPECT_EQ(Colour(palette, QPalette::Active, QPalette::Base), kUntouched);
}

TEST(ThemeMetaTest, BlockIsReadOrRefused)
{
	struct Case {
		const char *text;
		bool found;
		bool dark;
		const char *parent;
	};
	// When an entry is repeated the last one wins, and a block that sets neither value still
	// counts as metadata: light, with no parent.
	const std::vector<Case> cases = {
	    {"VYNThemeMeta { dark: \"true\"; parent: \"System\"; author: \"Someone\"; }", true, true, "System"},
	    {"QLabel { color: white; }\nVYNThemeMeta {\n dark: \"false\";\n}", true, false, ""},
	    {"VYNThemeMeta { dark: \"false\"; dark: \"true\"; }", true, true, ""},
	    // An unquoted value and a broken entry are skipped, the rest is read.
	    {"VYNThemeMeta { dark: true; parent: \"Base\"; }", true, false, "Base"},
	    {"VYNThemeMeta { dark \"true\"; parent: \"Base\"; }", true, false, "Base"},
	    {"VYNThemeMeta { unknown: \"x\"; }", true, false, ""},
	    // No block, a nested one, or one cut short: no metadata.
	    {"QLabel { color: white; }", false, false, ""},
	    {"QWidget { VYNThemeMeta { dark: \"true\"; } }", false, false, ""},
	    {"VYNThemeMeta dark", false, false, ""},
	    {"VYNThemeMeta { dark: \"true\";", false, false, ""},
	    {"VYNThemeMeta { dark: ", false, false, ""},
	};

	for (const Case &c : cases) {
		std::unique_ptr<ThemeMeta> meta = ParseThemeMeta(c.text);
		// Has to stop the test on a mismatch, because the lines below dereference the result.
		ASSERT_EQ(meta != nullptr, c.found) << c.text;
		if (!meta)
			continue;
		EXPECT_EQ(meta->dark, c.dark) << c.text;
		EXPECT_EQ(meta->parent, c.parent) << c.text;
	}
	// The backslashes before the inner quotes belong to the theme text, and the parser removes
	// them together with the outer quotes.
	EXPECT_EQ(ParseThemeMeta("VYNThemeMeta { author: \"A \\\"B\\\"\"; }")->author, "A \"B\"");
}

namespace {

// Applies themes to the test's application and puts its palette and style sheet back afterwards.
struct ThemeApplyFixture : TempRootTest {
	// These initialisers run when the fixture is built, before the test body applies anything, so
	// they hold the state from before the test.
	QPalette savedPalette = QApplication::palette();
	QString savedStyleSheet = qApp->styleSheet();
	// Passed to each apply as the default palette, so a role the theme does not set ends up with
	// the marker colour and not with the desktop's.
	QPalette systemPalette = MarkedPalette();
	ModalAnswerer answerer;

	// The application object outlives the test, and googletest calls this even after a failed
	// ASSERT, so a failing test does not pass its theme on to the next.
	void TearDown() override
	{
		qApp->setStyleSheet(savedStyleSheet);
		QApplication::setPalette(savedPalette);
	}

	// Uses EXPECT inside because an ASSERT cannot be used in a function that returns a value.
	QString WriteUserTheme(const QString &name, const QByteArray &text)
	{
		const QString path = root.userPath("themes/" + name + ".qss");
		QDir().mkpath(QFileInfo(path).path());
		EXPECT_TRUE(TempRoot::writeFile(path, text));
		return path;
	}

	// The empty path makes the theme be looked up by name. `dark` is written on success and keeps
	// its old value on failure, so callers start it at the opposite of what they expect.
	bool Apply(const QString &name, bool &dark)
	{
		return ApplyThemeToApp(qApp, systemPalette, name, QString(), dark);
	}

	QRgb AppColour(QPalette::ColorRole role) const
	{
		return Colour(QApplication::palette(), QPalette::Active, role);
	}
};

} // namespace

TEST_F(ThemeApplyFixture, UserFolderComesBeforeTheBundle)
{
	const QString user = WriteUserTheme("System", "VYNThemeMeta { dark: \"true\"; }\n"
						      "VYNTheme { window: rgb(1, 2, 3); }\n");
	// The bundle has a System theme too, so this shows which folder wins, while Yami has no user
	// file and falls through to the bundle.
	EXPECT_EQ(LocateThemeFile("System", QString()), user);
	EXPECT_EQ(LocateThemeFile("Yami", QString()), root.bundleResource("themes/Yami.qss"));
	// An explicit path is handed back unchanged; no file was created there and no error box is
	// expected.
	EXPECT_EQ(LocateThemeFile("Yami", "/given/path.qss"), "/given/path.qss");

	bool dark = false;
	ASSERT_TRUE(Apply("System", dark));
	EXPECT_TRUE(dark);
	EXPECT_EQ(AppColour(QPalette::Window), 0xFF010203);
	// Roles the theme leaves alone come from the default palette.
	EXPECT_EQ(AppColour(QPalette::Base), kUntouched);
	// The sheet is set as a file URL, which Qt loads itself, so the application reports the
	// address and not the rules.
	EXPECT_EQ(qApp->styleSheet(), "file:///" + user);
}

TEST_F(ThemeApplyFixture, MissingThemeShowsOneErrorAndChangesNothing)
{
	// A recognisable sheet, so that a failed apply that cleared or replaced it would show.
	qApp->setStyleSheet("QLabel { color: red; }");
	answerer.accept();

	bool dark = true;
	EXPECT_TRUE(LocateThemeFile("Nope", QString()).isEmpty());
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].text, "Failed to find themes/Nope.qss.");

	// The apply looks the theme up again and opens another box, which needs its own answer.
	answerer.accept();
	EXPECT_FALSE(Apply("Nope", dark));
	EXPECT_TRUE(dark);
	EXPECT_EQ(qApp->styleSheet(), "QLabel { color: red; }");
}

TEST_F(ThemeApplyFixture, ParentGivesPaletteAndStyleRulesOneLevelDeep)
{
	// Each level sets something the others do not. Applying Child takes the window colour 1, 2, 3
	// from Base, and Child's 7, 8, 9 replaces Base's 4, 5, 6 for the base role. The text colour 9,
	// 9, 9 stands in Grand alone, so it would appear if parents were followed further.
	const QString grand = WriteUserTheme("Grand", "VYNTheme { text: rgb(9, 9, 9); }\n");
	const QString base = WriteUserTheme("Base", "VYNThemeMeta { parent: \"Grand\"; }\n"
						    "VYNTheme { window: rgb(1, 2, 3); base: rgb(4, 5, 6); }\n"
						    "QLabel { color: #010203; }\n");
	WriteUserTheme("Child", "VYNThemeMeta { dark: \"true\"; parent: \"Base\"; }\n"
				"VYNTheme { base: rgb(7, 8, 9); }\n");

	bool dark = false;
	ASSERT_TRUE(Apply("Child", dark));
	EXPECT_TRUE(dark);
	EXPECT_EQ(AppColour(QPalette::Window), 0xFF010203);
	EXPECT_EQ(AppColour(QPalette::Base), 0xFF070809);
	// The parent's own parent is not followed.
	EXPECT_EQ(AppColour(QPalette::Text), kUntouched);
	// The sheet comes from the parent's file, even though the theme applied is Child.
	EXPECT_EQ(qApp->styleSheet(), "file:///" + base);
	EXPECT_EQ(answerer.seen().size(), 0);
	(void)grand;
}

TEST_F(ThemeApplyFixture, MissingParentFallsBackToTheThemeItself)
{
	const QString child = WriteUserTheme("Orphan", "VYNThemeMeta { parent: \"Gone\"; }\n"
						       "VYNTheme { base: rgb(7, 8, 9); }\n");
	answerer.accept();

	// Starts as true so that the false below proves it was written: a metadata block without a
	// `dark` entry means light.
	bool dark = true;
	ASSERT_TRUE(Apply("Orphan", dark));
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].text, "Failed to find themes/Gone.qss.");
	EXPECT_FALSE(dark);
	EXPECT_EQ(AppColour(QPalette::Base), 0xFF070809);
	EXPECT_EQ(AppColour(QPalette::Window), kUntouched);
	EXPECT_EQ(qApp->styleSheet(), "file:///" + child);
}

TEST_F(ThemeApplyFixture, WithoutMetadataTheTextColourDecidesDarkness)
{
	struct Case {
		const char *text;
		bool dark;
	};
	// Light text means a dark theme, and red alone decides, from 128 up. The first text has no
	// green or blue and is still dark; the second has both at 255 but red at 127, and is light.
	const std::vector<Case> cases = {
	    {"VYNTheme { text: rgb(128, 0, 0); }", true},
	    {"VYNTheme { text: rgb(127, 255, 255); }", false},
	    // A cut-off block applies nothing: the marked default decides (red 0x12, light).
	    {"VYNTheme { text: white; base: ", false},
	};
	for (const Case &c : cases) {
		WriteUserTheme("Plain", c.text);
		bool dark = !c.dark;
		ASSERT_TRUE(Apply("Plain", dark));
		EXPECT_EQ(dark, c.dark) << c.text;
	}
}

TEST_F(ThemeApplyFixture, ShippedThemesApplyWithTheirPictures)
{
	struct Case {
		const char *name;
		bool dark;
	};
	for (const Case &c : {Case{"Yami", true}, Case{"System", false}}) {
		bool dark = !c.dark;
		ASSERT_TRUE(Apply(c.name, dark)) << c.name;
		EXPECT_EQ(dark, c.dark) << c.name;

		// Every picture a theme names next to itself is shipped with it.
		const QString path = LocateThemeFile(c.name, QString());
		const QString text = QString::fromUtf8(ReadThemeText(path));
		// Captures a path relative to the theme, such as `./Dark/a.svg` out of
		// `url(./Dark/a.svg)`, which is then resolved against the folder of the theme file.
		static const QRegularExpression url("url\\((\\./[^)]+)\\)");
		int relative = 0;
		for (auto it = url.globalMatch(text); it.hasNext(); relative++) {
			const QString file = QFileInfo(path).dir().filePath(it.next().captured(1));
			EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
		}
		// Without this, a pattern that matched nothing would let the loop pass unnoticed.
		EXPECT_GT(relative, 0) << c.name;

		// And every built-in picture it names is in the program's resources.
		static const QRegularExpression resource("url\\((:/[^)]+)\\)");
		for (auto it = resource.globalMatch(text); it.hasNext();) {
			const QString file = it.next().captured(1);
			EXPECT_TRUE(QFileInfo(file).isFile()) << c.name << ": " << file.toStdString();
		}
	}
	// Neither the applies nor the lookups above may have opened an error box.
	EXPECT_EQ(answerer.seen().size(), 0);

	// The dark variants other parts look up by name.
	for (const char *name : {"no_sources.svg", "network-disconnected.svg", "network-inactive.svg",
				 "streaming-inactive.svg", "recording-inactive.svg", "recording-pause-inactive.svg"})
		EXPECT_TRUE(QFileInfo(root.bundleResource(QString("themes/Dark/") + name)).isFile()) << name;
}

namespace {

// How many pixels of the widget's grab differ clearly from its top-left corner (its background).
int MarkedPixels(QWidget *widget)
{
	// `grab` paints the widget into an image without showing it. The corner pixel stands for the
	// background, so this fits widgets that draw nothing there.
	const QImage image = widget->grab().toImage();
	const QColor background = image.pixelColor(0, 0);
	int marked = 0;
	for (int y = 0; y < image.height(); y++)
		for (int x = 0; x < image.width(); x++) {
			const QColor c = image.pixelColor(x, y);
			// Adds up the differences of the three channels, so faint smoothing is ignored: 10 off
			// in each gives 30 and does not count, 25 off in each gives 75 and does.
			if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) +
				qAbs(c.blue() - background.blue()) >
			    60)
				marked++;
		}
	return marked;
}

} // namespace

TEST_F(ThemeApplyFixture, UntickedBoxesShowTheirFrameWithoutTheFocus)
{
	for (const char *name : {"Yami", "System"}) {
		bool dark = false;
		ASSERT_TRUE(Apply(name, dark)) << name;
		// No text: whatever is drawn is the indicator.
		QCheckBox box;
		// Keeps a focus mark from adding pixels and hiding a frame that is missing.
		box.setFocusPolicy(Qt::NoFocus);
		box.resize(24, 24);
		EXPECT_GT(MarkedPixels(&box), 20) << name;
	}
}

TEST_F(ThemeApplyFixture, DarkThemeGreysDisabledToolButtons)
{
	bool dark = false;
	ASSERT_TRUE(Apply("Yami", dark));

	QToolBar bar;
	bar.setIconSize(QSize(16, 16));
	QAction *remove = bar.addAction(QIcon(":/res/images/minus.svg"), "remove");
	// The tool bar makes the button for the action itself, so it has to be asked for; the check
	// below stops the test if it is some other widget.
	auto *button = qobject_cast<QToolButton *>(bar.widgetForAction(remove));
	ASSERT_NE(button, nullptr);
	// The style sheet can select on this property, so it is set before polishing, when the rules
	// are matched. A later change would not be picked up by itself.
	button->setProperty("themeID", "removeIconSmall");
	KeepToolBarThemeIcons(&bar);
	// The widgets are never shown, so the style has to be applied by hand before the icon is read.
	bar.ensurePolished();
	button->ensurePolished();

	// The middle of the minus stroke, in the mode the button paints with.
	auto strokeGrey = [&] {
		// Reads the button's state on each call, so the same helper serves before and after the
		// action changes.
		const QIcon::Mode mode = button->isEnabled() ? QIcon::Normal : QIcon::Disabled;
		return qGray(button->icon().pixmap(QSize(16, 16), mode).toImage().pixel(8, 8));
	};
	const int enabled = strokeGrey();
	// Disabling the action gives the button the action's own icon again; the theme's must win.
	remove->setEnabled(false);
	const int disabled = strokeGrey();
	EXPECT_GT(enabled, 120);
	// The drop must be clear to the eye: with an enabled grey of 200, the disabled one has to be
	// below 150.
	EXPECT_LT(disabled, enabled - 50);
	remove->setEnabled(true);
	// Enabling again has to bring back exactly the same grey, which shows that the theme's icon
	// survived both changes.
	EXPECT_EQ(strokeGrey(), enabled);
}

TEST_F(ThemeApplyFixture, SliderKnobsAreWholeAtBothEnds)
{
	struct Case {
		const char *theme;
		// The fill colour expected in the middle of the knob under that theme.
		QRgb knob;
	};
	for (const Case &c : {Case{"Yami", 0xFFE3E5EA}, Case{"System", 0xFF1E2024}}) {
		bool dark = false;
		ASSERT_TRUE(Apply(c.theme, dark)) << c.theme;
		for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
			for (bool atMaximum : {true, false}) {
				SCOPED_TRACE(std::string(c.theme) +
					     (orientation == Qt::Vertical ? " vertical" : " horizontal") +
					     (atMaximum ? " max" : " min"));
				QSlider slider(orientation);
				slider.setRange(0, 4096);
				// The two ends are where a knob that reaches past its groove would be cut off by
				// the widget's edge.
				slider.setValue(atMaximum ? 4096 : 0);
				slider.resize(orientation == Qt::Vertical ? QSize(24, 150) : QSize(150, 24));
				const QImage image = slider.grab().toImage();
				// The knob's fill across the axis through its middle, in pixels along the axis.
				int along = 0;
				const int length = orientation == Qt::Vertical ? image.height() : image.width();
				// Walks along the slider and counts a line once if any of the 24 pixels across it
				// is close to the fill colour, so the result is the knob's length and not its
				// area. A knob cut in half would give about 5 instead of 10.
				for (int i = 0; i < length; i++) {
					bool knob = false;
					for (int j = 0; j < 24 && !knob; j++) {
						const QColor pixel = orientation == Qt::Vertical
									 ? image.pixelColor(j, i)
									 : image.pixelColor(i, j);
						const QColor want = QColor::fromRgb(c.knob);
						// A summed difference below 12 allows for rounding while painting, but not
						// for another colour of the theme.
						knob = qAbs(pixel.red() - want.red()) +
							   qAbs(pixel.green() - want.green()) +
							   qAbs(pixel.blue() - want.blue()) <
						       12;
					}
					along += knob ? 1 : 0;
				}
				// A 12-pixel knob with its 1-pixel border: ten rows of fill, none cut off.
				EXPECT_GE(along, 9);
			}
		}
	}
}

TEST_F(ThemeApplyFixture, ProgramViewTakesThePreviewBackground)
{
	for (const char *name : {"Yami", "System"}) {
		SCOPED_TRACE(name);
		bool dark = false;
		ASSERT_TRUE(Apply(name, dark));
		VYNQTDisplay program;
		// The name lets style rules aimed at this view match it, so it is set before polishing.
		program.setObjectName("programView");
		program.ensurePolished();
		VYNBasicPreview preview(nullptr);
		preview.ensurePolished();
		EXPECT_EQ(program.GetDisplayBackgroundColor(), preview.GetDisplayBackgroundColor());
		// Equality alone would also hold if the theme reached neither view and both kept one
		// common colour, so this fixed grey is ruled out as well.
		EXPECT_NE(program.GetDisplayBackgroundColor(), QColor(76, 76, 76));
	}
}
