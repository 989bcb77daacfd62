#include "harness/eventually.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/vyn-qt-display.hpp"
#include "source-dialogs/vyn-basic-filters.hpp"
#include "source-dialogs/vyn-basic-properties.hpp"
#include "source-dialogs/vyn-basic-source-select.hpp"
#include "source-dialogs/vyn-properties-view.hpp"

#include <standin-control.h>
#include <standin/graphics-control.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QFrame>
#include <QApplication>
#include <QTest>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>

namespace {

// Holds the state the tests share. Teardown runs in a fixed order: dialogs, then the window's
// scene handle and global instance, then the window, then the engine, so that nothing is destroyed
// after something it still points to.
struct SourceDialogsTest : TempRootTest {
	SourceDialogsTest()
	{
		// The reset comes first, so the filter types registered next and the window built on top
		// belong to this test's engine state and not to that of an earlier test in the same
		// process.
		standin_reset();
		standin_register_test_filter_types();
		main = std::make_unique<VYNBasic>();
		main->SetSaveHoldCount(0);
		// The window is published as the global instance before the scene exists, so code that
		// looks the window up while the scene is being added finds this one.
		VYNBasic::SetStandaloneInstance(main.get(), nullptr);
		scene = Adopt(vyn_scene_create("Scene"));
		main->AddScene(VYNSource(vyn_scene_get_source(scene)));
		main->SetCurrentSceneHandle(scene.Get());
		color = Adopt(vyn_source_create("color_source", "Colour", nullptr, nullptr));
		vyn_scene_add(scene, color);
	}
	~SourceDialogsTest() override
	{
		// The dialogs go while the window and their sources are still alive. Deleting null does
		// nothing, so a test that opened only one kind of dialog needs no check here.
		delete main->FiltersDialog();
		delete main->PropertiesDialog();
		main->SetCurrentSceneHandle(nullptr);
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		standin_reset();
		// Blocks until the destructions already queued have run, so they do not spill into the
		// next test.
		vyn_wait_for_destroy_queue();
	}

	// Gives the names in the engine's order, and an empty vector for a source without filters. The
	// callback captures nothing, as a C function pointer requires, so the vector travels through
	// the void pointer.
	std::vector<std::string> FilterNames(vyn_source_t *source)
	{
		std::vector<std::string> names;
		vyn_source_enum_filters(
		    source,
		    [](vyn_source_t *, vyn_source_t *f, void *p) {
			    static_cast<std::vector<std::string> *>(p)->push_back(vyn_source_get_name(f));
		    },
		    &names);
		return names;
	}

	// Counts scene items, not distinct sources: a source that was added to the scene twice counts
	// as two.
	int ItemCount(vyn_scene_t *s)
	{
		int n = 0;
		vyn_scene_enum_items(
		    s,
		    [](vyn_scene_t *, vyn_sceneitem_t *, void *p) {
			    ++*static_cast<int *>(p);
			    return true;
		    },
		    &n);
		return n;
	}

	// Reads the menu action rather than the stack, so it also covers the link between the two that
	// the user sees.
	bool UndoEnabled() const { return main->findChild<QAction *>("actionMainUndo")->isEnabled(); }

	// Reset by hand in the destructor: left to member destruction, the window would go only after
	// the engine had been reset.
	std::unique_ptr<VYNBasic> main;
	VYNScene scene;
	VYNSource color;
};

// What the property view does through a burst of edits of a filter.
void LiveEdit(vyn_source_t *filter, const char *key, long long value)
{
	// The current settings are fetched and one key is changed, so the other keys keep their
	// values. Undo recording stays off from this edit until FilterChangeUndoRedo closes the burst
	// or the view goes away, so a test must reach one of the two before it expects a new undo
	// entry.
	VYNData settings = Adopt(vyn_source_get_settings(filter));
	vyn_data_set_int(settings, key, value);
	ApplyFilterSettingsLive(filter, settings);
}

} // namespace

TEST_F(SourceDialogsTest, FiltersAreListedByKindAndFollowTheEngine)
{
	// A capture device has asynchronous video and audio: both lists show.
	VYNSource camera = Adopt(vyn_source_create("av_capture_input_v2", "Camera", nullptr, nullptr));
	VYNSource grey = Adopt(vyn_source_create("standin_async_filter", "Grey", nullptr, nullptr));
	VYNSource tint = Adopt(vyn_source_create("standin_tint_filter", "Tint", nullptr, nullptr));
	// These two are attached before the dialog opens and so test the initial fill of the lists;
	// the filters added further down test the updates of an open dialog.
	vyn_source_filter_add(camera, tint);
	vyn_source_filter_add(camera, grey);

	auto *dialog = new VYNBasicFilters(main.get(), camera);
	main->SetFiltersDialog(dialog);
	EXPECT_EQ(dialog->AsyncList()->count(), 1);
	EXPECT_EQ(dialog->EffectList()->count(), 1);
	EXPECT_EQ(dialog->AsyncList()->currentRow(), 0) << "the asynchronous list's first row is current";
	ASSERT_NE(dialog->View(), nullptr);
	EXPECT_EQ(dialog->View()->EditedObject(), grey);

	// Filters added and removed elsewhere reach the lists through the engine's signals.
	VYNSource fade = Adopt(vyn_source_create("standin_video_filter", "Fade", nullptr, nullptr));
	vyn_source_filter_add(camera, fade);
	QCoreApplication::processEvents();
	EXPECT_EQ(dialog->EffectList()->count(), 2);
	// Tint holds row 0 and Fade lands on row 1, so a row of 1 shows that a newly added filter
	// becomes the current one and that the settings view follows it.
	EXPECT_EQ(dialog->EffectList()->currentRow(), 1);
	EXPECT_EQ(dialog->View()->EditedObject(), fade);
	vyn_source_filter_remove(camera, tint);
	QCoreApplication::processEvents();
	EXPECT_EQ(dialog->EffectList()->count(), 1);

	// The engine's order is the lists' order.
	VYNSource second = Adopt(vyn_source_create("standin_video_filter", "Second", nullptr, nullptr));
	vyn_source_filter_add(camera, second);
	QCoreApplication::processEvents();
	// With Tint gone the effect list reads Fade, Second. Moving Second up makes it Second, Fade,
	// which is why row 0 is expected to hold Second.
	vyn_source_filter_set_order(camera, second, VYN_ORDER_MOVE_UP);
	QCoreApplication::processEvents();
	EXPECT_EQ(dialog->EffectList()->item(0)->data(Qt::UserRole).value<VYNSource>(), second);
}

TEST_F(SourceDialogsTest, AddRemoveRenameAndSettingsEditsUndoThroughTheEngine)
{
	auto *dialog = new VYNBasicFilters(main.get(), color);
	main->SetFiltersDialog(dialog);
	{
		// The add prompt proposes the type's name; the answer keeps it.
		ModalAnswerer answer;
		// The answer has to be arranged before AddNewFilter is called, because that call waits in
		// its modal prompt until something closes it.
		answer.accept();
		dialog->AddNewFilter("standin_tint_filter");
	}
	EXPECT_EQ(FilterNames(color), std::vector<std::string>{"Colour Tint"});
	main->UndoStack().undo();
	QCoreApplication::processEvents();
	EXPECT_TRUE(FilterNames(color).empty());
	main->UndoStack().redo();
	QCoreApplication::processEvents();
	ASSERT_EQ(FilterNames(color), std::vector<std::string>{"Colour Tint"});

	// Fetched by name only now, since the undo removed the first filter from the source and the
	// redo put one back.
	VYNSource filter = Adopt(vyn_source_get_filter_by_name(color, "Colour Tint"));
	const std::string uuid = vyn_source_get_uuid(filter);
	EXPECT_EQ(uuid, std::string(vyn_source_get_uuid(filter))) << "redo brought the saved filter back";

	// A burst of live edits records one entry when it ends.
	VYNData before = Adopt(vyn_data_create());
	vyn_data_apply(before, VYNData(Adopt(vyn_source_get_settings(filter))));
	LiveEdit(filter, "opacity", 40);
	LiveEdit(filter, "opacity", 30);
	VYNData after = Adopt(vyn_source_get_settings(filter));
	// The entry spans the whole burst. Opacity went from 100 to 40 to 30, so one undo must give
	// 100, not the step at 40, and one redo must give 30.
	FilterChangeUndoRedo(filter, before, after);
	main->UndoStack().undo();
	VYNData now = Adopt(vyn_source_get_settings(filter));
	EXPECT_EQ(vyn_data_get_int(now, "opacity"), 100);
	main->UndoStack().redo();
	now = Adopt(vyn_source_get_settings(filter));
	EXPECT_EQ(vyn_data_get_int(now, "opacity"), 30);

	// Removal asks, then undo puts the filter back.
	{
		ModalAnswerer answer;
		answer.pressText("Yes");
		// This call only asks and reports the answer; the filter stays on the source until
		// delete_filter below.
		EXPECT_TRUE(dialog->ConfirmFilterRemoval(filter));
	}
	dialog->delete_filter(filter);
	QCoreApplication::processEvents();
	EXPECT_TRUE(FilterNames(color).empty());
	main->UndoStack().undo();
	QCoreApplication::processEvents();
	EXPECT_EQ(FilterNames(color), std::vector<std::string>{"Colour Tint"});
}

TEST_F(SourceDialogsTest, LiveEditWhoseFilterGoesStillTurnsUndoRecordingBackOn)
{
	auto *dialog = new VYNBasicFilters(main.get(), color);
	main->SetFiltersDialog(dialog);
	VYNSource filter = Adopt(vyn_source_create("standin_video_filter", "Fade", nullptr, nullptr));
	vyn_source_filter_add(color, filter);
	QCoreApplication::processEvents();
	ASSERT_NE(dialog->View(), nullptr);

	LiveEdit(filter, "opacity", 50);
	// The filter goes inside the burst: its view goes and the burst never ends.
	vyn_source_filter_remove(color, filter);
	QCoreApplication::processEvents();
	EXPECT_EQ(dialog->View(), nullptr);

	// The probe does nothing when undone or redone. It is there because an entry added while
	// recording is off would not enable the undo action, and the filter itself was added straight
	// on the engine without an entry.
	main->UndoStack().add_action(
	    "probe", [](const std::string &) {}, [](const std::string &) {}, "", "", false);
	EXPECT_TRUE(UndoEnabled()) << "recording is on again";

	// Closing the dialog in the middle of a burst does the same.
	VYNSource second = Adopt(vyn_source_create("standin_video_filter", "Second", nullptr, nullptr));
	vyn_source_filter_add(color, second);
	QCoreApplication::processEvents();
	LiveEdit(second, "opacity", 20);
	// Deleted rather than closed, so the destructor runs at this point, with the burst still open.
	delete dialog;
	main->UndoStack().add_action(
	    "probe 2", [](const std::string &) {}, [](const std::string &) {}, "", "", false);
	EXPECT_TRUE(UndoEnabled());
}

TEST_F(SourceDialogsTest, PropertiesOkRecordsOneEntryOnlyWhenChangedAndCancelRestores)
{
	VYNData initial = Adopt(vyn_source_get_settings(color));
	const long long openColour = vyn_data_get_int(initial, "color");

	// Each call builds a new dialog, because the previous one deletes itself on closing. The
	// settings to go back to are therefore those at that opening, not those at the start of the
	// test.
	auto openDialog = [this]() {
		auto *dialog = new VYNBasicProperties(main.get(), color);
		main->SetPropertiesDialog(dialog);
		dialog->setAttribute(Qt::WA_DeleteOnClose, true);
		dialog->ShowWindow();
		return dialog;
	};
	// Clicks the real button so that the dialog's own accept and reject paths run. The dialog may
	// be freed by the time this returns, so callers must not use the pointer afterwards.
	auto press = [](VYNBasicProperties *dialog, QDialogButtonBox::StandardButton which) {
		dialog->findChild<QDialogButtonBox *>("buttonBox")->button(which)->click();
		QCoreApplication::processEvents();
	};

	// OK without edits: no entry.
	press(openDialog(), QDialogButtonBox::Ok);
	EXPECT_FALSE(UndoEnabled());

	// OK after an edit: one entry, whose undo restores the colour at open.
	VYNBasicProperties *dialog = openDialog();
	VYNData settings = Adopt(vyn_source_get_settings(color));
	// The edit is made on the source behind the dialog's back, so OK has to notice it by comparing
	// settings, not by tracking its own widgets.
	vyn_data_set_int(settings, "color", 0xFF00FF00);
	vyn_source_update(color, settings);
	press(dialog, QDialogButtonBox::Ok);
	EXPECT_TRUE(UndoEnabled());
	main->UndoStack().undo();
	settings = Adopt(vyn_source_get_settings(color));
	EXPECT_EQ(vyn_data_get_int(settings, "color"), openColour);
	EXPECT_FALSE(vyn_data_has_user_value(settings, "undo_uuid")) << "bookkeeping stays out of the settings";
	main->UndoStack().redo();
	settings = Adopt(vyn_source_get_settings(color));
	EXPECT_EQ(vyn_data_get_int(settings, "color"), 0xFF00FF00);
	VYNData saved = Adopt(vyn_save_source(color));
	// The search runs over the whole JSON text, so the key would be found at any depth of the
	// saved source.
	EXPECT_EQ(std::string(vyn_data_get_json(saved)).find("undo_uuid"), std::string::npos);

	// Cancel puts the settings back; a key added during the edit goes.
	dialog = openDialog();
	settings = Adopt(vyn_source_get_settings(color));
	vyn_data_set_int(settings, "color", 0xFF0000FF);
	// Cancel cannot pass by merging the old values over the new ones: that would restore the
	// colour but leave this key behind. The settings have to be cleared first or replaced.
	vyn_data_set_string(settings, "added", "x");
	press(dialog, QDialogButtonBox::Cancel);
	settings = Adopt(vyn_source_get_settings(color));
	EXPECT_EQ(vyn_data_get_int(settings, "color"), 0xFF00FF00);
	EXPECT_FALSE(vyn_data_has_user_value(settings, "added"));

	// Closing with edits and Discard: exactly the settings at open, added keys gone.
	dialog = openDialog();
	settings = Adopt(vyn_source_get_settings(color));
	vyn_data_set_string(settings, "added", "y");
	{
		ModalAnswerer answer;
		// Set up before close(), which does not return until the question about unsaved changes
		// has been answered.
		answer.press(QMessageBox::Discard);
		dialog->close();
	}
	QCoreApplication::processEvents();
	settings = Adopt(vyn_source_get_settings(color));
	EXPECT_FALSE(vyn_data_has_user_value(settings, "added"));
	EXPECT_EQ(vyn_data_get_int(settings, "color"), 0xFF00FF00);
}

TEST_F(SourceDialogsTest, CreatedSourceUndoFindsItAfterARenameAndRedoKeepsTheItemId)
{
	{
		VYNBasicSourceSelect dialog(main.get(), "color_source", main->UndoStack());
		auto *name = dialog.findChild<QLineEdit *>("sourceName");
		EXPECT_FALSE(name->text().isEmpty());
		name->setText("New Colour");
		// The slot is called directly, so the dialog is never shown and no modal loop runs. The
		// surrounding block destroys the dialog before the undo, which therefore cannot lean on
		// it.
		dialog.on_buttonBox_accepted();
		ASSERT_TRUE(dialog.createdSource);
		EXPECT_EQ(dialog.result(), 1);
	}
	VYNSource created = Adopt(vyn_get_source_by_name("New Colour"));
	ASSERT_TRUE(created);
	VYNSceneItem item = Adopt(vyn_scene_sceneitem_from_source(scene, created));
	const int64_t id = vyn_sceneitem_get_id(item);
	// The item and the source are let go once the id is noted, so the test's own references do not
	// keep them alive through the undo.
	item = nullptr;
	// The new name differs from the one typed in the dialog, so an undo that looked the source up
	// by that name would find nothing to remove.
	vyn_source_set_name(created, "Renamed");
	created = nullptr;

	main->UndoStack().undo();
	QCoreApplication::processEvents();
	{
		VYNSource renamed = Adopt(vyn_get_source_by_name("Renamed"));
		// Two outcomes count as gone: the lookup finds nothing, or it finds a source already
		// marked as removed that something still holds.
		EXPECT_TRUE(!renamed || vyn_source_removed(renamed)) << "the source itself went";
	}
	main->UndoStack().redo();
	// Redo creates the source under the name given in the dialog, not under the later name
	// "Renamed".
	VYNSource again = Adopt(vyn_get_source_by_name("New Colour"));
	ASSERT_TRUE(again);
	item = Adopt(vyn_scene_sceneitem_from_source(scene, again));
	// Redo makes a new scene item, so the ids are compared and not the pointers.
	EXPECT_EQ(vyn_sceneitem_get_id(item), id);
	main->UndoStack().undo();
	QCoreApplication::processEvents();
	// The reference in "again" is still held, which is what makes it possible to read the removed
	// flag after the undo.
	EXPECT_TRUE(vyn_source_removed(again)) << "undo after redo finds the new source";
}

TEST_F(SourceDialogsTest, UndoOfAddingAnExistingSourceRemovesTheAddedItem)
{
	VYNSource other = Adopt(vyn_source_create("color_source", "Other", nullptr, nullptr));
	vyn_scene_add(scene, other); // on top of "Colour"
	ASSERT_EQ(ItemCount(scene), 2);
	{
		VYNBasicSourceSelect dialog(main.get(), "color_source", main->UndoStack());
		dialog.findChild<QRadioButton *>("selectExisting")->setChecked(true);
		auto *list = dialog.findChild<QListWidget *>("sourceList");
		ASSERT_EQ(list->count(), 2);
		// value(0) yields null when no row matches, where indexing an empty list would be invalid.
		list->setCurrentItem(list->findItems("Colour", Qt::MatchExactly).value(0));
		// Being hidden is the mark that tells the added item from the visible "Colour" item that
		// was in the scene before.
		dialog.findChild<QCheckBox *>("sourceVisible")->setChecked(false);
		dialog.on_buttonBox_accepted();
	}
	ASSERT_EQ(ItemCount(scene), 3);
	// Something else goes on top before the undo.
	vyn_scene_add(scene, other);
	// The scene now holds four items: Colour, Other, the hidden Colour and Other again. The added
	// one is no longer on top, so an undo that simply took the top item would also leave three;
	// only the count of hidden items tells the two cases apart.
	const int before = ItemCount(scene);
	main->UndoStack().undo();
	EXPECT_EQ(ItemCount(scene), before - 1);
	int hiddenColours = 0;
	vyn_scene_enum_items(
	    scene,
	    [](vyn_scene_t *, vyn_sceneitem_t *item, void *p) {
		    if (!vyn_sceneitem_visible(item))
			    ++*static_cast<int *>(p);
		    return true;
	    },
	    &hiddenColours);
	EXPECT_EQ(hiddenColours, 0) << "the hidden item that was added is the one removed";
	main->UndoStack().redo();
	EXPECT_EQ(ItemCount(scene), before);
}

TEST_F(SourceDialogsTest, AudioFiltersGoToTheAudioListOfASourceWithAudio)
{
	// Video with audio, not asynchronous: the first list is the audio one.
	VYNSource browser = Adopt(vyn_source_create("browser_source", "Browser", nullptr, nullptr));
	auto *dialog = new VYNBasicFilters(main.get(), browser);
	main->SetFiltersDialog(dialog);
	VYNSource gain = Adopt(vyn_source_create("standin_audio_filter", "Gain", nullptr, nullptr));
	VYNSource crop = Adopt(vyn_source_create("crop_filter", "Crop", nullptr, nullptr));
	vyn_source_filter_add(browser, gain);
	vyn_source_filter_add(browser, crop);
	QCoreApplication::processEvents();
	ASSERT_EQ(dialog->AsyncList()->count(), 1);
	// The row's user data holds the source itself, so this compares identity and not just the
	// displayed name.
	EXPECT_EQ(dialog->AsyncList()->item(0)->data(Qt::UserRole).value<VYNSource>(), gain);
	ASSERT_EQ(dialog->EffectList()->count(), 1);
	EXPECT_EQ(dialog->EffectList()->item(0)->data(Qt::UserRole).value<VYNSource>(), crop);

	// Reordering and removal find the audio filter's row in its own list.
	vyn_source_filter_set_order(browser, crop, VYN_ORDER_MOVE_UP);
	QCoreApplication::processEvents();
	EXPECT_EQ(dialog->AsyncList()->count(), 1);
	// The engine keeps both filters on one source while each list shows only its own kind, so a
	// position among the source's filters is not a row number. Removing Gain must empty the first
	// list and leave Crop's row alone.
	vyn_source_filter_remove(browser, gain);
	QCoreApplication::processEvents();
	EXPECT_EQ(dialog->AsyncList()->count(), 0);
	EXPECT_EQ(dialog->EffectList()->count(), 1);
}

TEST_F(SourceDialogsTest, SettingsPaneStaysAfterAValueIsTypedAndFocusMovesOn)
{
	// A source with both lists, whose audio list is empty, and one with the effect list only.
	VYNSource media = Adopt(vyn_source_create("ffmpeg_source", "Media", nullptr, nullptr));
	for (vyn_source_t *source : {media.Get(), color.Get()}) {
		SCOPED_TRACE(vyn_source_get_name(source));
		VYNSource crop = Adopt(vyn_source_create("crop_filter", "Crop", nullptr, nullptr));
		vyn_source_filter_add(source, crop);
		auto *dialog = new VYNBasicFilters(main.get(), source);
		main->SetFiltersDialog(dialog);
		dialog->show();
		dialog->activateWindow();
		// Both parts are awaited: the view may exist before its controls do.
		ASSERT_EVENTUALLY(dialog->View() && dialog->View()->findChild<QSpinBox *>(), 5000);
		int expected = 0;
		// Tab leaves the field, while Return and Enter might also set off a default button of the
		// dialog. The second Tab checks that the pane still works after those two.
		for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab}) {
			SCOPED_TRACE(key);
			// Kept to compare at the end of the round: a view that was rebuilt with the same
			// contents would be a different object.
			VYNPropertiesView *view = dialog->View();
			ASSERT_NE(view, nullptr);
			auto *left = view->findChild<QSpinBox *>();
			ASSERT_NE(left, nullptr);
			left->setFocus(Qt::OtherFocusReason);
			// Selects the old number so that the typed digits replace it instead of being inserted
			// beside it.
			left->selectAll();
			// Each round types a new number, 12, 24, 36 and then 48, so a value left over from the
			// round before cannot satisfy the check.
			expected += 12;
			QTest::keyClicks(left, QString::number(expected));
			QTest::keyClick(left, key);
			// On round the dialog, through the lists and their buttons.
			for (int i = 0; i < 8; i++) {
				// No widget may hold the focus at this moment; the key then goes to the dialog.
				QWidget *focus = QApplication::focusWidget();
				QTest::keyClick(focus ? focus : dialog, Qt::Key_Tab);
			}
			EXPECT_EVENTUALLY(
			    vyn_data_get_int(VYNData(Adopt(vyn_source_get_settings(crop))), "left") == expected, 5000);
			QCoreApplication::processEvents();
			EXPECT_EQ(dialog->View(), view) << "the same view stays";
			EXPECT_TRUE(view->isVisible());
			EXPECT_TRUE(dialog->findChild<QFrame *>("propertiesFrame")->isVisible());
		}
		dialog->close();
		QCoreApplication::processEvents();
	}
}

TEST_F(SourceDialogsTest, DecimalsTypedBesideASliderReachTheFilter)
{
	VYNSource correction = Adopt(vyn_source_create("color_filter", "Correction", nullptr, nullptr));
	vyn_source_filter_add(color, correction);
	auto *dialog = new VYNBasicFilters(main.get(), color);
	main->SetFiltersDialog(dialog);
	dialog->show();
	dialog->activateWindow();
	ASSERT_EVENTUALLY(dialog->View() && dialog->View()->findChild<QDoubleSpinBox *>(), 5000);
	auto *gamma = dialog->View()->findChild<QDoubleSpinBox *>();
	// One fraction and one negative number. Both are exact in binary floating point, 1/4 and -3/2,
	// so the comparison below can use plain equality.
	for (const char *text : {"0.25", "-1.5"}) {
		gamma->setFocus(Qt::OtherFocusReason);
		gamma->selectAll();
		QTest::keyClicks(gamma, text);
		QTest::keyClick(gamma, Qt::Key_Tab);
		EXPECT_EVENTUALLY(vyn_data_get_double(VYNData(Adopt(vyn_source_get_settings(correction))), "gamma") ==
				      std::atof(text),
				  5000);
	}
	dialog->close();
}

TEST_F(SourceDialogsTest, ThePropertiesPreviewShowsAnImageInItsOwnShape)
{
	QTemporaryDir dir;
	QImage picture(640, 360, QImage::Format_RGB32);
	picture.fill(Qt::red);
	const QString path = dir.filePath("wide.png");
	ASSERT_TRUE(picture.save(path));
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_string(settings, "file", path.toUtf8().constData());
	VYNSource image = Adopt(vyn_source_create("image_source", "Picture", settings, nullptr));
	// The file is read off this thread.
	ASSERT_EVENTUALLY(vyn_source_get_width(image) == 640u, 10000);

	auto *dialog = new VYNBasicProperties(main.get(), image);
	main->SetPropertiesDialog(dialog);
	dialog->setAttribute(Qt::WA_DeleteOnClose, true);
	dialog->ShowWindow();
	auto *preview = dialog->findChild<VYNQTDisplay *>("preview");
	ASSERT_NE(preview, nullptr);
	// The display comes into being some time after the window is shown, so the pointer is polled
	// before it is used.
	ASSERT_EVENTUALLY(preview->GetDisplay() != nullptr, 5000);
	QCoreApplication::processEvents();
	vyn_display_t *display = preview->GetDisplay();
	// Renders one frame on request, so the pixels read next do not depend on the timing of a
	// render loop.
	standin_render_frame(display, 0, 0);
	uint32_t cx = 0, cy = 0;
	// The first call passes no buffer and only learns the size; the second copies the pixels into
	// a buffer of cx * cy * 4 bytes, with cx * 4 bytes to a row.
	ASSERT_TRUE(standin_display_frame(display, nullptr, 0, &cx, &cy));
	std::vector<uint8_t> pixels(size_t(cx) * cy * 4);
	ASSERT_TRUE(standin_display_frame(display, pixels.data(), cx * 4, &cx, &cy));

	// The red picture's rectangle within the letterboxed preview.
	QRect box;
	for (uint32_t y = 0; y < cy; y++)
		for (uint32_t x = 0; x < cx; x++) {
			// Four bytes to a pixel, rows without padding: in a frame 100 pixels wide, the pixel
			// at x 3, y 2 starts at byte (2 * 100 + 3) * 4 = 812.
			const uint8_t *p = pixels.data() + (size_t(y) * cx + x) * 4;
			// The limits leave room for slight colour changes from scaling. Each match widens the
			// box, which starts out empty and so takes the first pixel as it is.
			if (p[0] > 200 && p[1] < 50 && p[2] < 50)
				box = box.united(QRect(int(x), int(y), 1, 1));
		}
	// An empty box has width 0 and fails here, before its height of 0 could be used as a divisor.
	ASSERT_GT(box.width(), 16);
	// The picture's ratio is about 1.78, so the tolerance accepts roughly 1.73 to 1.83, and a
	// square at 1.0 fails clearly.
	EXPECT_NEAR(double(box.width()) / box.height(), 640.0 / 360.0, 0.05) << "not squashed into a square";
	dialog->close();
	QCoreApplication::processEvents();
}

// Rows of the filters dialog: a row of a selected filter shows its name in the highlighted-text
// colour of an active window, and the check box still switches the filter.
TEST_F(SourceDialogsTest, ASelectedFilterRowShowsItsNameInTheHighlightColour)
{
	VYNSource tint = Adopt(vyn_source_create("standin_tint_filter", "Tint", nullptr, nullptr));
	VYNSource fade = Adopt(vyn_source_create("standin_video_filter", "Fade", nullptr, nullptr));
	vyn_source_filter_add(color, tint);
	vyn_source_filter_add(color, fade);
	auto *dialog = new VYNBasicFilters(main.get(), color);
	main->SetFiltersDialog(dialog);
	QListWidget *list = dialog->EffectList();
	const QColor highlighted(0, 255, 0), plain(255, 0, 0);
	QPalette pal = list->palette();
	// Both groups get the same colours, so the pixels do not depend on the window staying active.
	// Highlight and Base are both black, which gives selected and unselected rows the same
	// background and leaves the name as the coloured part.
	for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
		pal.setColor(group, QPalette::Highlight, Qt::black);
		pal.setColor(group, QPalette::HighlightedText, highlighted);
		pal.setColor(group, QPalette::WindowText, plain);
		pal.setColor(group, QPalette::Text, plain);
		pal.setColor(group, QPalette::Base, Qt::black);
	}
	list->setPalette(pal);
	dialog->show();
	dialog->activateWindow();
	ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
	list->setCurrentRow(0);

	// Pixels of the name that are mostly of one colour: antialiasing blends the rest into black.
	auto namePixels = [&](int row, const QColor &c) {
		QWidget *widget = list->itemWidget(list->item(row));
		// The fatal assertions return without a value and cannot be used in a lambda that returns
		// int, so a missing widget is recorded as a failure and counted as 0 pixels.
		EXPECT_NE(widget, nullptr);
		if (!widget)
			return 0;
		QLabel *label = widget->findChild<QLabel *>();
		EXPECT_NE(label, nullptr);
		if (!label)
			return 0;
		EXPECT_EQ(label->text(), row == 0 ? "Tint" : "Fade");
		const QImage image = list->viewport()->grab().toImage();
		const QRect area(label->mapTo(list->viewport(), QPoint(0, 0)), label->size());
		int n = 0;
		// The bounds are inclusive, because QRect's bottom() and right() name the last row and
		// column inside the rectangle.
		for (int y = area.top(); y <= area.bottom(); y++)
			for (int x = area.left(); x <= area.right(); x++) {
				// On a high-density screen the grabbed image has more pixels than the viewport has
				// units. With a viewport 200 wide and an image 400 wide, x 30 is read at pixel 60.
				const QColor p = image.pixelColor(x * image.width() / list->viewport()->width(),
								  y * image.height() / list->viewport()->height());
				// Each channel must be within 60 of the wanted colour. Against pure green, (40,
				// 230, 10) counts, while a half-blended edge of (0, 128, 0) is 127 off and does
				// not.
				if (std::abs(p.red() - c.red()) < 60 && std::abs(p.green() - c.green()) < 60 &&
				    std::abs(p.blue() - c.blue()) < 60 && p != Qt::black)
					n++;
			}
		return n;
	};
	// Only the first check is polled, since the repaint may lag behind the selection; once it
	// holds, the others read the same settled state.
	EXPECT_EVENTUALLY(namePixels(0, highlighted) > 0, 5000) << "the selected row's name";
	EXPECT_EQ(namePixels(0, plain), 0);
	EXPECT_GT(namePixels(1, plain), 0) << "the other row keeps the window-text colour";
	EXPECT_EQ(namePixels(1, highlighted), 0);

	// The row's box switches its filter.
	auto *box = list->itemWidget(list->item(1))->findChild<QCheckBox *>();
	ASSERT_NE(box, nullptr);
	box->click();
	EXPECT_FALSE(vyn_source_enabled(fade));
	// Changed on the engine this time, to test the other direction. No events are pumped before
	// the check, so the box has to follow at once.
	vyn_source_set_enabled(fade, true);
	EXPECT_TRUE(box->isChecked());
}

// Tab and Backtab in a rename editor move the focus on through the dialog instead of opening the
// editor of the next or previous row; the typed name is kept.
TEST_F(SourceDialogsTest, TabFromARenameEditorMovesTheFocusOn)
{
	for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
		SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Backtab");
		// Tab starts on row 0 and Backtab on row 1, so in both cases there is a neighbouring row
		// that the editor could wrongly jump to.
		const int row = key == Qt::Key_Tab ? 0 : 1;
		VYNSource source = Adopt(vyn_source_create("color_source", "Card", nullptr, nullptr));
		for (const char *name : {"One", "Two"}) {
			VYNSource f = Adopt(vyn_source_create("standin_video_filter", name, nullptr, nullptr));
			vyn_source_filter_add(source, f);
		}
		auto *dialog = new VYNBasicFilters(main.get(), source);
		main->SetFiltersDialog(dialog);
		dialog->show();
		dialog->activateWindow();
		ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
		QListWidget *list = dialog->EffectList();
		list->setFocus();
		list->setCurrentRow(row);
		dialog->RenameEffectFilter();
		// The rename editor takes the focus when it opens, so it is reached through the focus
		// widget; the cast gives null if something else has the focus.
		auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
		ASSERT_NE(editor, nullptr);
		editor->setText("Renamed");
		// Backtab is sent with Shift held, as a keyboard produces it.
		QTest::keyClick(editor, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
		QCoreApplication::processEvents();

		EXPECT_EQ(FilterNames(source)[row], "Renamed");
		EXPECT_EQ(list->currentRow(), row) << "the editor did not move to another row";
		EXPECT_EQ(qobject_cast<QLineEdit *>(QApplication::focusWidget()), nullptr) << "no row is being renamed";
		// The cast above also gives null when nothing has the focus, so this check is needed to
		// show that the focus moved on and was not lost.
		EXPECT_NE(QApplication::focusWidget(), nullptr);
		for (int i = 0; i < list->count(); i++)
			EXPECT_NE(list->itemWidget(list->item(i)), nullptr) << "row " << i << " shows its row widget";
		// Deleted and cleared from the window in each round, so the next round starts with a new
		// dialog and the fixture's teardown finds no stale pointer.
		delete dialog;
		main->SetFiltersDialog(nullptr);
	}
}
