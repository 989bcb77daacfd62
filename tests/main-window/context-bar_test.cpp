#include "harness/eventually.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/app-locale.hpp"
#include "source-dialogs/audio-capture-toolbar.hpp"
#include "source-dialogs/browser-toolbar.hpp"
#include "source-dialogs/color-source-toolbar.hpp"
#include "source-dialogs/combo-select-toolbar.hpp"
#include "source-dialogs/device-capture-toolbar.hpp"
#include "source-dialogs/display-capture-toolbar.hpp"
#include "source-dialogs/game-capture-toolbar.hpp"
#include "source-dialogs/image-source-toolbar.hpp"
#include "source-dialogs/text-source-toolbar.hpp"
#include "source-dialogs/window-capture-toolbar.hpp"
#include "source-dialogs/media-controls.hpp"
#include "source-dialogs/source-toolbar.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree-model.hpp"
#include "widgets/source-tree.hpp"

#include <standin-control.h>
#include <standin/scene-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLayout>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The window works on the configuration declared above it. Members are destroyed in reverse order,
// so the configuration outlives the window even if TearDown had not already ended it.
struct ContextBarTest : TempRootTest {
	ConfigHandle global;
	std::unique_ptr<AppLocale> locale;
	std::unique_ptr<VYNBasic> main;
	VYNScene scene;
	// Front-end events in the order they arrive. Recording starts before the scene is created, so
	// events from set-up can be in here too; look for one kind of event instead of comparing the
	// whole list.
	QList<int> events;

	void SetUp() override
	{
		standin_reset();
		// global.ini is opened inside this folder, so the folder has to be there first.
		QDir().mkpath(root.userPath());
		global.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		locale = std::make_unique<AppLocale>();
		// A failed assertion here ends SetUp and skips the test body, but googletest still runs
		// TearDown, which therefore has to cope with a window that was not made.
		ASSERT_TRUE(locale->InitLocale(global));

		main = std::make_unique<VYNBasic>();
		VYNBasic::SetStandaloneInstance(main.get(), global);
		// Save requests are held back while this count is above 0.
		main->SetSaveHoldCount(0);
		vyn_frontend_add_event_callback(RecordEvent, this);
		main->resize(1100, 700);
		main->show();
		ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));

		scene = Adopt(vyn_scene_create("Main"));
		main->AddScene(VYNSource(vyn_scene_get_source(scene)));
		main->SetCurrentScene(VYNSource(vyn_scene_get_source(scene)), true);
	}

	// The order matters: the callback goes first because its data pointer is this fixture, and the
	// scene reference is dropped before the window ends. The destroy queue is waited for last, so
	// that sources released here are gone before the next test starts.
	void TearDown() override
	{
		vyn_frontend_remove_event_callback(RecordEvent, this);
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		scene = nullptr;
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	// Static because the engine takes a plain function pointer; the fixture travels in the data
	// pointer. Removal has to name the same function and pointer as registration.
	static void RecordEvent(enum vyn_frontend_event event, void *data)
	{
		static_cast<ContextBarTest *>(data)->events << event;
	}

	Ui::VYNBasic &ui() const { return *main->ui; }

	// Reloads the list model by hand so that Select can find the new row at once. The returned
	// reference keeps the source alive for later pointer comparisons, and callers that only need
	// the row may drop it, since the scene holds the source as well.
	VYNSource AddSource(const char *name, const char *type, vyn_data_t *settings = nullptr)
	{
		VYNSource source = Adopt(vyn_source_create(type, name, settings, nullptr));
		vyn_scene_add(scene, source);
		ui().sources->GetStm()->Reload();
		return source;
	}

	// Takes the first row with this name, so names should be unique within a test. A missing name
	// is a non-fatal failure: the test goes on with the selection it had. Callers refresh the bar
	// themselves afterwards.
	void Select(const char *name)
	{
		SourceTreeModel *stm = ui().sources->GetStm();
		for (int row = 0; row < stm->rowCount(); row++) {
			VYNSceneItem item = stm->Get(row);
			if (QString::fromUtf8(vyn_source_get_name(vyn_sceneitem_get_source(item))) == name) {
				ui().sources->setCurrentIndex(stm->index(row, 0));
				return;
			}
		}
		ADD_FAILURE() << "no row " << name;
	}

	// Null means that the bar shows no toolbar. Only the first layout item is looked at, so a
	// leftover second toolbar would go unnoticed here; FollowsTheSelectedSource checks the item
	// count for that.
	QWidget *Toolbar() const
	{
		QLayoutItem *item = ui().emptySpace->layout()->itemAt(0);
		return item ? item->widget() : nullptr;
	}

	// Properties, Filters, Interact, in the order the expected lists use.
	QStringList ButtonTexts() const
	{
		return {ui().sourcePropertiesButton->text(), ui().sourceFiltersButton->text(),
			ui().sourceInteractButton->text()};
	}
};

// The whole pixmap has one opaque colour, so a single pixel read back from the bar is enough to
// tell which icon is shown.
QIcon SolidIcon(QRgb colour)
{
	QPixmap pixmap(16, 16);
	pixmap.fill(QColor::fromRgb(colour));
	return QIcon(pixmap);
}

} // namespace

TEST_F(ContextBarTest, FollowsTheSelectedSource)
{
	VYNSource swatch = AddSource("Swatch", "color_source");
	VYNSource page = AddSource("Page", "browser_source");

	Select("Swatch");
	main->UpdateContextBar(false);
	EXPECT_EQ(ui().contextSourceLabel->text(), "Swatch");
	EXPECT_TRUE(ui().sourceFiltersButton->isEnabled());
	// The expected value is asked of the engine, so the test holds whether or not this type has
	// properties.
	EXPECT_EQ(ui().sourcePropertiesButton->isEnabled(), vyn_source_configurable(swatch));
	// isHidden looks at the widget's own state, whereas isVisible would also depend on its parents
	// being shown.
	EXPECT_TRUE(ui().sourceInteractButton->isHidden());
	EXPECT_FALSE(ui().contextSourceIcon->isHidden());
	EXPECT_TRUE(ui().contextSourceIconSpacer->isHidden());
	auto *toolbar = qobject_cast<SourceToolbar *>(Toolbar());
	ASSERT_TRUE(toolbar);
	EXPECT_EQ(toolbar->GetSource(), swatch);

	Select("Page");
	main->UpdateContextBar(false);
	EXPECT_EQ(ui().contextSourceLabel->text(), "Page");
	EXPECT_FALSE(ui().sourceInteractButton->isHidden());
	toolbar = qobject_cast<SourceToolbar *>(Toolbar());
	ASSERT_TRUE(toolbar);
	EXPECT_EQ(toolbar->GetSource(), page);
	// The toolbar of the previous source must have left the layout, not just be covered by the new
	// one.
	EXPECT_EQ(ui().emptySpace->layout()->count(), 1);

	// clearSelection leaves the view's current index where it was, so the checks below pass only
	// if the bar goes by the selection and not by the current row.
	ui().sources->selectionModel()->clearSelection();
	main->UpdateContextBar(false);
	EXPECT_EQ(ui().contextSourceLabel->text(), "No source selected");
	EXPECT_FALSE(ui().sourceFiltersButton->isEnabled());
	EXPECT_FALSE(ui().sourcePropertiesButton->isEnabled());
	EXPECT_TRUE(ui().sourceInteractButton->isHidden());
	EXPECT_TRUE(ui().contextSourceIcon->isHidden());
	EXPECT_FALSE(ui().contextSourceIconSpacer->isHidden());
	EXPECT_EQ(Toolbar(), nullptr);

	// A hidden bar is left as it is unless the update is forced.
	Select("Swatch");
	ui().contextContainer->hide();
	main->UpdateContextBar(false);
	EXPECT_EQ(ui().contextSourceLabel->text(), "No source selected");
	main->UpdateContextBar(true);
	EXPECT_EQ(ui().contextSourceLabel->text(), "Swatch");
}

TEST_F(ContextBarTest, KeepsTheToolbarOfTheSameSourceUntilForced)
{
	AddSource("Mic", "coreaudio_input_capture");
	Select("Mic");
	main->UpdateContextBar(false);
	// A QPointer turns null when its widget is deleted. That tells a kept toolbar from a rebuilt
	// one even if the new widget were to get the old address.
	QPointer<QWidget> first = Toolbar();
	ASSERT_TRUE(qobject_cast<ComboSelectToolbar *>(first));

	main->UpdateContextBar(false);
	EXPECT_EQ(Toolbar(), first.data());

	main->UpdateContextBar(true);
	// The old toolbar has to be gone only after this pass of the event loop, not as soon as the
	// update returns.
	QApplication::processEvents();
	EXPECT_TRUE(first.isNull());
	EXPECT_TRUE(qobject_cast<ComboSelectToolbar *>(Toolbar()));
}

// For ffmpeg_source the is_local_file setting decides: with false the label follows the selection
// but no toolbar appears, with true MediaControls appears. The slideshow has no such setting here
// and gets the controls anyway.
TEST_F(ContextBarTest, MediaControlsOnlyForLocalFilesOfTheMediaSource)
{
	VYNData remote = Adopt(vyn_data_create());
	vyn_data_set_bool(remote, "is_local_file", false);
	AddSource("Stream", "ffmpeg_source", remote);
	VYNData local = Adopt(vyn_data_create());
	vyn_data_set_bool(local, "is_local_file", true);
	VYNSource clip = AddSource("Clip", "ffmpeg_source", local);
	VYNSource show = AddSource("Show", "slideshow");

	Select("Stream");
	main->UpdateContextBar(false);
	EXPECT_EQ(ui().contextSourceLabel->text(), "Stream");
	EXPECT_EQ(Toolbar(), nullptr);

	Select("Clip");
	main->UpdateContextBar(false);
	auto *controls = qobject_cast<MediaControls *>(Toolbar());
	ASSERT_TRUE(controls);
	EXPECT_EQ(controls->CurrentSource(), clip);

	// Other controllable media always get the controls.
	Select("Show");
	main->UpdateContextBar(false);
	controls = qobject_cast<MediaControls *>(Toolbar());
	ASSERT_TRUE(controls);
	// Clip had the same toolbar class, so only this comparison shows that the controls moved on to
	// the new source.
	EXPECT_EQ(controls->CurrentSource(), show);
}

TEST_F(ContextBarTest, WidthClassDecidesToolbarAndButtonTexts)
{
	AddSource("Swatch", "color_source");
	Select("Swatch");

	struct Case {
		int32_t sizeClass;
		bool toolbar;
		QStringList texts;
	};
	// Class 0 shows neither toolbar nor texts, class 1 adds the toolbar and class 2 adds the
	// texts. The Interact text is compared as well, although the button itself is hidden for a
	// colour source.
	const QList<Case> cases = {
	    {0, false, {"", "", ""}},
	    {1, true, {"", "", ""}},
	    {2, true, {"Properties", "Filters", "Interact"}},
	};
	for (const Case &c : cases) {
		main->SetContextBarSizeClass(c.sizeClass);
		// The source stays the same and the update is not forced, so going from class 0 to class 1
		// must bring the toolbar in by the change of class alone.
		main->UpdateContextBar(false);
		EXPECT_EQ(Toolbar() != nullptr, c.toolbar) << c.sizeClass;
		EXPECT_EQ(ButtonTexts(), c.texts) << c.sizeClass;
	}
}

TEST_F(ContextBarTest, ScenesAndGroupsShowTheThemeIcons)
{
	main->SetGroupIcon(SolidIcon(0xFFFF0000));
	main->SetSceneIcon(SolidIcon(0xFF0000FF));
	vyn_scene_add_group(scene, "Group");
	VYNScene nested = Adopt(vyn_scene_create("Nested"));
	vyn_scene_add(scene, vyn_scene_get_source(nested));
	// The group and the nested scene were added without AddSource, so the model has to be reloaded
	// here.
	ui().sources->GetStm()->Reload();

	for (const auto &[name, colour] : {std::pair{"Group", 0xFFFF0000u}, std::pair{"Nested", 0xFF0000FFu}}) {
		Select(name);
		main->UpdateContextBar(false);
		const QImage shown = ui().contextSourceIcon->pixmap().toImage();
		ASSERT_FALSE(shown.isNull()) << name;
		// Pixel (8, 8) lies in the middle of a 16 by 16 icon. The comparison includes the alpha
		// byte, hence the leading FF in the expected colours.
		EXPECT_EQ(shown.pixel(8, 8), colour) << name;
	}
}

// The selected source does not change, yet its toolbar must be replaced, as in a forced update.
// The event count of 1 also catches a notification that is sent twice.
TEST_F(ContextBarTest, ThemeChangeRebuildsTheBarAndTellsPlugins)
{
	VYNSource swatch = AddSource("Swatch", "color_source");
	Select("Swatch");
	main->UpdateContextBar(false);
	QPointer<QWidget> before = Toolbar();

	main->ThemeChanged();
	QApplication::processEvents();
	EXPECT_TRUE(before.isNull());
	EXPECT_TRUE(qobject_cast<SourceToolbar *>(Toolbar()));
	EXPECT_EQ(events.count(VYN_FRONTEND_EVENT_THEME_CHANGED), 1);
}

// The type doubles as the source name, so one string creates, selects and labels each case.
// Sources of earlier cases stay in the scene, which is harmless because the names differ.
TEST_F(ContextBarTest, PicksTheToolbarClassByType)
{
	struct Case {
		const char *type;
		const char *className;
	};
	const Case cases[] = {
	    {"browser_source", "BrowserToolbar"},     {"coreaudio_input_capture", "AudioCaptureToolbar"},
	    {"color_source", "ColorSourceToolbar"},   {"image_source", "ImageSourceToolbar"},
	    {"text_ft2_source", "TextSourceToolbar"},
	};
	for (const Case &c : cases) {
		AddSource(c.type, c.type);
		Select(c.type);
		main->UpdateContextBar(false);
		ASSERT_TRUE(Toolbar()) << c.type;
		// The meta-object gives the exact class. A qobject_cast would also accept a subclass: the
		// coreaudio_input_capture toolbar, an AudioCaptureToolbar here, passes as a
		// ComboSelectToolbar in other tests.
		EXPECT_STREQ(Toolbar()->metaObject()->className(), c.className);
	}
}

TEST_F(ContextBarTest, DeviceComboEditsAreUndoable)
{
	// Each entry is the text shown in the combo followed by the value stored in device_id.
	const standin_list_item devices[] = {{"Default", "default"}, {"Desk Mic", "desk"}};
	standin_set_capture_devices("coreaudio_input_capture", devices, 2);
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_string(settings, "device_id", "default");
	VYNSource mic = AddSource("Mic", "coreaudio_input_capture", settings);
	Select("Mic");
	main->UpdateContextBar(false);
	auto *toolbar = qobject_cast<AudioCaptureToolbar *>(Toolbar());
	ASSERT_TRUE(toolbar);
	QComboBox *combo = toolbar->Combo();
	ASSERT_EQ(combo->count(), 2);
	EXPECT_EQ(combo->currentText(), "Default");
	// Filling the combo and choosing the stored device must not count as an edit.
	EXPECT_FALSE(ui().actionMainUndo->isEnabled());

	combo->setCurrentIndex(1);
	VYNData now = Adopt(vyn_source_get_settings(mic));
	EXPECT_STREQ(vyn_data_get_string(now, "device_id"), "desk");
	ASSERT_TRUE(ui().actionMainUndo->isEnabled());
	EXPECT_TRUE(ui().actionMainUndo->text().contains("Mic"));

	// The scene that was current at the edit comes back with the settings.
	VYNScene other = Adopt(vyn_scene_create("Other"));
	main->AddScene(VYNSource(vyn_scene_get_source(other)));
	main->SetCurrentScene(VYNSource(vyn_scene_get_source(other)), true);
	// Undo has two effects to check: device_id goes from "desk" back to "default", and the current
	// scene goes from Other back to the one where the edit was made.
	main->UndoStack().undo();
	now = Adopt(vyn_source_get_settings(mic));
	EXPECT_STREQ(vyn_data_get_string(now, "device_id"), "default");
	EXPECT_EQ(main->GetCurrentSceneSource().Get(), vyn_scene_get_source(scene));
	main->UndoStack().redo();
	now = Adopt(vyn_source_get_settings(mic));
	EXPECT_STREQ(vyn_data_get_string(now, "device_id"), "desk");
}

TEST_F(ContextBarTest, UnknownAndDuplicateListValues)
{
	// Both rows carry the same value, so the stored "same" fits either; the later row, "Second",
	// is the one expected to be chosen.
	const standin_list_item devices[] = {{"First", "same"}, {"Second", "same"}};
	standin_set_capture_devices("coreaudio_input_capture", devices, 2);
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_string(settings, "device_id", "same");
	AddSource("Twice", "coreaudio_input_capture", settings);
	// The data object is reused for the second source. The expectations rely on Twice keeping
	// "same": had it followed this change, its combo would show the placeholder row instead.
	vyn_data_set_string(settings, "device_id", "unplugged");
	AddSource("Gone", "coreaudio_input_capture", settings);

	Select("Twice");
	main->UpdateContextBar(false);
	auto *toolbar = qobject_cast<ComboSelectToolbar *>(Toolbar());
	ASSERT_TRUE(toolbar);
	EXPECT_EQ(toolbar->Combo()->currentText(), "Second");

	Select("Gone");
	main->UpdateContextBar(false);
	toolbar = qobject_cast<ComboSelectToolbar *>(Toolbar());
	ASSERT_TRUE(toolbar);
	// Two devices plus one row put in front for the stored value "unplugged", which is not in the
	// list.
	ASSERT_EQ(toolbar->Combo()->count(), 3);
	EXPECT_EQ(toolbar->Combo()->currentIndex(), 0);
	EXPECT_EQ(toolbar->Combo()->currentText(), "[Device not connected or not available]");
	// Showing the placeholder must not count as choosing a device.
	EXPECT_FALSE(ui().actionMainUndo->isEnabled());
}

TEST_F(ContextBarTest, TypingInTheTextToolbarMakesOneEntry)
{
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_string(settings, "text", "Hello");
	VYNSource title = AddSource("Title", "text_ft2_source", settings);
	vyn_data_set_string(settings, "text", "two\nlines");
	AddSource("Lines", "text_ft2_source", settings);

	Select("Title");
	main->UpdateContextBar(false);
	ASSERT_TRUE(qobject_cast<TextSourceToolbar *>(Toolbar()));
	auto *field = Toolbar()->findChild<QLineEdit *>("text");
	ASSERT_TRUE(field);
	EXPECT_EQ(field->text(), "Hello");
	// setText emits textChanged but not textEdited, so the toolbar has to listen to the former for
	// these changes to reach the settings.
	field->setText("Hello!");
	field->setText("Hello!!");
	VYNData now = Adopt(vyn_source_get_settings(title));
	EXPECT_STREQ(vyn_data_get_string(now, "text"), "Hello!!");

	main->UndoStack().undo();
	now = Adopt(vyn_source_get_settings(title));
	EXPECT_STREQ(vyn_data_get_string(now, "text"), "Hello");
	// One undo went from "Hello!!" straight to "Hello" and left nothing to undo, so the two
	// changes were merged into one entry.
	EXPECT_FALSE(ui().actionMainUndo->isEnabled());
	// The rebuilt toolbar shows the text that came back.
	main->UpdateContextBar(true);
	field = Toolbar()->findChild<QLineEdit *>("text");
	ASSERT_TRUE(field);
	EXPECT_EQ(field->text(), "Hello");

	Select("Lines");
	main->UpdateContextBar(false);
	field = Toolbar()->findChild<QLineEdit *>("text");
	ASSERT_TRUE(field);
	// The stored text has a line break, which a single-line field could not edit without losing
	// it.
	EXPECT_TRUE(field->isHidden());
}

TEST_F(ContextBarTest, FontObjectFlags)
{
	QFont font("Sans");
	font.setPointSize(31);
	font.setWeight(QFont::Medium);
	font.setItalic(true);
	font.setStrikeOut(true);
	VYNData value = FontToSetting(font);
	EXPECT_EQ(vyn_data_get_int(value, "size"), 31);
	// Italic and strike-out give 2 and 8. Medium weight does not count as bold, so nothing is
	// added for it.
	EXPECT_EQ(vyn_data_get_int(value, "flags"), 2 | 8);
	font.setWeight(QFont::DemiBold);
	font.setItalic(false);
	font.setUnderline(true);
	value = FontToSetting(font);
	// Strike-out is still set from above and keeps the 8, while dropping italic removes the 2. The
	// 1 and 4 come from the heavier weight and the underline.
	EXPECT_EQ(vyn_data_get_int(value, "flags"), 1 | 4 | 8);
}

TEST_F(ContextBarTest, RemovedSourceLeavesTheBar)
{
	VYNSource swatch = AddSource("Swatch", "color_source");
	AddSource("Page", "browser_source");
	Select("Swatch");
	main->UpdateContextBar(false);
	ASSERT_EQ(ui().contextSourceLabel->text(), "Swatch");

	{
		// The answer has to be in place before the action is triggered, because the confirmation
		// opens during the trigger. The block ends the answerer before the rest of the test.
		ModalAnswerer answer;
		answer.pressText("Yes");
		ui().actionRemoveSource->trigger();
		EXPECT_EQ(answer.seen().size(), 1);
	}
	ASSERT_EVENTUALLY(ui().sources->GetStm()->rowCount() == 1, 10000);
	QApplication::processEvents();

	// No UpdateContextBar call was made since the removal, so the window has to refresh the bar
	// itself. Page is still in the list, but the bar must go to its empty state and not move on to
	// it.
	EXPECT_EQ(ui().contextSourceLabel->text(), "No source selected");
	EXPECT_FALSE(ui().sourceFiltersButton->isEnabled());
	EXPECT_FALSE(ui().sourcePropertiesButton->isEnabled());
	EXPECT_EQ(Toolbar(), nullptr);
	EXPECT_FALSE(ui().actionCopySource->isEnabled());
}
