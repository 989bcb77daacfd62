/*
 * Drives the transform dialog through a complete VYNBasic window and checks the scene items it
 * edits. The fixture builds two scenes with sources of known sizes and leaves one item selected;
 * the tests open the dialog, set its controls by object name and read the items back from the
 * engine. Edits reach the item at once, but changes made in the engine reach the dialog through
 * the Qt event queue, so processEvents comes before the dialog is checked. The undo step is
 * recorded when the dialog closes.
 */
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/app-locale.hpp"
#include "source-dialogs/vyn-basic-transform.hpp"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace {

// The size is passed in the settings, so each item starts from a known size; 0 x 0 makes a source
// that the dialog can't size.
VYNSource ColorSource(const char *name, int width, int height)
{
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_int(settings, "width", width);
	vyn_data_set_int(settings, "height", height);
	return Adopt(vyn_source_create("color_source", name, settings, nullptr));
}

// Two scenes in the scene list; the first, current one holds a 100 x 50 and a 200 x 100 colour
// source, the second one a 300 x 300 one.
struct TransformDialogTest : TempRootTest {
	void SetUp() override
	{
		standin_reset();
		QDir().mkpath(root.userPath());
		global.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		locale = std::make_unique<AppLocale>();
		ASSERT_TRUE(locale->InitLocale(global));
		main = std::make_unique<VYNBasic>();
		main->SetSaveHoldCount(0);
		VYNBasic::SetStandaloneInstance(main.get(), global);

		scene = Adopt(vyn_scene_create("Scene"));
		other = Adopt(vyn_scene_create("Other"));
		main->AddScene(VYNSource(vyn_scene_get_source(scene)));
		main->AddScene(VYNSource(vyn_scene_get_source(other)));
		main->SetCurrentScene(VYNSource(vyn_scene_get_source(scene)), true);
		small = ColorSource("Small", 100, 50);
		big = ColorSource("Big", 200, 100);
		third = ColorSource("Third", 300, 300);
		smallItem = vyn_scene_add(scene, small);
		bigItem = vyn_scene_add(scene, big);
		thirdItem = vyn_scene_add(other, third);
		// Reactions to the added items that are still queued run now; later they could overwrite
		// the selection made below.
		QCoreApplication::processEvents();
		// Only the small item selected, whatever the source list chose for the added ones.
		vyn_sceneitem_select(bigItem, false);
		vyn_sceneitem_select(thirdItem, false);
		vyn_sceneitem_select(smallItem, true);
		QCoreApplication::processEvents();
		// Starting with nothing to undo means that a step seen later comes from the test itself.
		ASSERT_FALSE(UndoEnabled());
	}
	void TearDown() override
	{
		// The window is already gone if a test destroyed it or SetUp stopped early. Otherwise an
		// open dialog is deleted first, while the window it works with is still registered and
		// whole.
		if (main)
			delete main->TransformDialog();
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		// Drops the scene that a test may have put on output 0, which would otherwise keep it in
		// use after the test.
		vyn_set_output_source(0, nullptr);
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	VYNBasicTransform *Open(vyn_sceneitem_t *item)
	{
		main->OpenEditTransform(VYNSceneItem(item));
		return main->TransformDialog();
	}

	// The dialog is deleted through a posted DeferredDelete event, which processEvents doesn't
	// deliver outside an event loop, so it is sent explicitly. A failed assertion here ends this
	// helper but not the test that called it.
	void Close()
	{
		main->TransformDialog()->close();
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		ASSERT_FALSE(main->TransformDialog());
	}

	// Needs an open dialog. findChild gives null when the name or the class doesn't match, so the
	// form's object names and widget types are part of what these tests rely on.
	template <typename T> T *Control(const char *name) { return main->TransformDialog()->findChild<T *>(name); }
	QDoubleSpinBox *Box(const char *name) { return Control<QDoubleSpinBox>(name); }
	QSpinBox *Crop(const char *name) { return Control<QSpinBox>(name); }
	QComboBox *Combo(const char *name) { return Control<QComboBox>(name); }
	std::string Title() { return main->TransformDialog()->windowTitle().toStdString(); }
	// Reads the menu action and not the stack, so the window's update of that action is covered as
	// well.
	bool UndoEnabled() const { return main->findChild<QAction *>("actionMainUndo")->isEnabled(); }

	ConfigHandle global;
	std::unique_ptr<AppLocale> locale;
	std::unique_ptr<VYNBasic> main;
	VYNScene scene, other;
	VYNSource small, big, third;
	// The fixture doesn't release these: the items belong to the scenes held above. After a test
	// removes an item, its pointer must no longer be passed to the engine.
	vyn_sceneitem_t *smallItem = nullptr;
	vyn_sceneitem_t *bigItem = nullptr;
	vyn_sceneitem_t *thirdItem = nullptr;
};

} // namespace

TEST(TransformAlignment, RowsStandForEngineValues)
{
	// Each value adds one of 0, 1, 2 to one of 0, 4, 8: row 0 is 1 + 4 = 5 and row 8 is 2 + 8 =
	// 10. The sums 3, 7 and 11 contain both 1 and 2, so they match no row.
	const uint32_t values[] = {5, 4, 6, 1, 0, 2, 9, 8, 10};
	for (int row = 0; row < 9; row++) {
		// Checking both directions keeps the two functions exact inverses over the nine rows.
		EXPECT_EQ(VYNBasicTransform::AlignmentOfIndex(row), values[row]);
		EXPECT_EQ(VYNBasicTransform::IndexOfAlignment(values[row]), row);
	}
	// Impossible combinations and values past the table.
	EXPECT_EQ(VYNBasicTransform::IndexOfAlignment(3), 0);
	EXPECT_EQ(VYNBasicTransform::IndexOfAlignment(7), 0);
	EXPECT_EQ(VYNBasicTransform::IndexOfAlignment(11), 0);
	// The largest 32-bit value must also fall back to row 0 and not be used as an index.
	EXPECT_EQ(VYNBasicTransform::IndexOfAlignment(0xFFFFFFFF), 0);
}

TEST_F(TransformDialogTest, EditsApplyAtOnceAndCloseRecordsOneStep)
{
	Open(smallItem);
	EXPECT_EQ(Title(), "Edit Transform for 'Small'");
	EXPECT_DOUBLE_EQ(Box("sizeX")->value(), 100.0);

	Box("rotation")->setValue(45.0);
	Crop("cropLeft")->setValue(20);
	// The size is measured against the uncropped width: 200 / 100 gives the scale 2.0 expected
	// below, although 20 pixels are already cropped. Counting the crop would give 200 / 80 = 2.5.
	Box("sizeX")->setValue(200.0);
	Box("positionY")->setValue(30.0);
	Combo("align")->setCurrentIndex(4);

	vyn_transform_info info;
	vyn_sceneitem_get_info(smallItem, &info);
	vyn_sceneitem_crop crop;
	vyn_sceneitem_get_crop(smallItem, &crop);
	EXPECT_FLOAT_EQ(info.rot, 45.0f);
	EXPECT_FLOAT_EQ(info.scale.x, 2.0f);
	// Setting the width leaves the height's scale alone.
	EXPECT_FLOAT_EQ(info.scale.y, 1.0f);
	EXPECT_FLOAT_EQ(info.pos.y, 30.0f);
	EXPECT_EQ(info.alignment, 0u);
	EXPECT_EQ(crop.left, 20);
	EXPECT_FALSE(UndoEnabled()) << "nothing is recorded while the dialog is open";

	Close();
	ASSERT_TRUE(UndoEnabled());
	main->UndoStack().undo();
	vyn_sceneitem_get_info(smallItem, &info);
	vyn_sceneitem_get_crop(smallItem, &crop);
	EXPECT_FLOAT_EQ(info.rot, 0.0f);
	EXPECT_FLOAT_EQ(info.scale.x, 1.0f);
	EXPECT_EQ(crop.left, 0);
	// A single undo empties the stack, so the five edits above were merged into one step.
	EXPECT_FALSE(UndoEnabled()) << "one step for the whole session";
	main->UndoStack().redo();
	vyn_sceneitem_get_info(smallItem, &info);
	EXPECT_FLOAT_EQ(info.rot, 45.0f);
}

TEST_F(TransformDialogTest, NoStepWithoutANetChange)
{
	Open(smallItem);
	Close();
	EXPECT_FALSE(UndoEnabled());

	// Rotation goes 0, 10, 0 and the top crop 0, 5, 0. Edits did happen, so the decision to record
	// must rest on comparing the states at opening and closing, not on a flag set by an edit.
	Open(smallItem);
	Box("rotation")->setValue(10.0);
	Crop("cropTop")->setValue(5);
	Box("rotation")->setValue(0.0);
	Crop("cropTop")->setValue(0);
	Close();
	EXPECT_FALSE(UndoEnabled());
}

TEST_F(TransformDialogTest, BoundsAndSizesFollowTheSource)
{
	Open(smallItem);
	EXPECT_FALSE(Box("boundsWidth")->isEnabled());
	EXPECT_FALSE(Combo("boundsAlign")->isEnabled());

	// The enum value serves as the row number, so the list must keep the order of the engine's
	// bounds types.
	Combo("boundsType")->setCurrentIndex(VYN_BOUNDS_STRETCH);
	EXPECT_TRUE(Box("boundsWidth")->isEnabled());
	EXPECT_TRUE(Combo("boundsAlign")->isEnabled());
	// New bounds start out at the source's 100 x 50 size, and the same numbers are written to the
	// item.
	EXPECT_DOUBLE_EQ(Box("boundsWidth")->value(), 100.0);
	EXPECT_DOUBLE_EQ(Box("boundsHeight")->value(), 50.0);
	vyn_transform_info info;
	vyn_sceneitem_get_info(smallItem, &info);
	EXPECT_EQ(info.bounds_type, uint32_t(VYN_BOUNDS_STRETCH));
	EXPECT_FLOAT_EQ(info.bounds.x, 100.0f);
	EXPECT_FLOAT_EQ(info.bounds.y, 50.0f);

	Combo("boundsType")->setCurrentIndex(VYN_BOUNDS_NONE);
	EXPECT_FALSE(Box("boundsHeight")->isEnabled());

	// A change from elsewhere shows up; an alignment past the table shows the first row.
	info.alignment = 11;
	// info was read while stretch bounds were on, so writing it back restores those too; the
	// checks below look at the alignment and the rotation.
	info.rot = 12.5f;
	vyn_sceneitem_set_info(smallItem, &info);
	QCoreApplication::processEvents();
	EXPECT_EQ(Combo("align")->currentIndex(), 0);
	EXPECT_DOUBLE_EQ(Box("rotation")->value(), 12.5);

	// A source without a size cannot be sized by the dialog.
	VYNSource empty = ColorSource("Empty", 0, 0);
	vyn_sceneitem_t *emptyItem = vyn_scene_add(scene, empty);
	vyn_sceneitem_select(emptyItem, true);
	QCoreApplication::processEvents();
	// smallItem is still selected as well, so the dialog goes to the item selected last.
	ASSERT_EQ(main->TransformDialog()->Item(), emptyItem);
	EXPECT_FALSE(Box("sizeX")->isEnabled());
	// A scale can't be worked out by dividing by a width of 0, so an edit of another control has
	// to leave the scale at 1 and still apply itself.
	Box("rotation")->setValue(90.0);
	vyn_sceneitem_get_info(emptyItem, &info);
	EXPECT_FLOAT_EQ(info.scale.x, 1.0f);
	EXPECT_FLOAT_EQ(info.rot, 90.0f);
}

TEST_F(TransformDialogTest, FollowsTheSelectionOfItsScene)
{
	Open(smallItem);
	vyn_sceneitem_select(bigItem, true);
	QCoreApplication::processEvents();
	EXPECT_EQ(main->TransformDialog()->Item(), bigItem);
	EXPECT_EQ(Title(), "Edit Transform for 'Big'");
	EXPECT_DOUBLE_EQ(Box("sizeX")->value(), 200.0);

	// Deselected while another stays selected: that one.
	vyn_sceneitem_select(bigItem, false);
	QCoreApplication::processEvents();
	EXPECT_EQ(main->TransformDialog()->Item(), smallItem);
	EXPECT_EQ(Title(), "Edit Transform for 'Small'");

	// The edited item removed with nothing selected: nothing to edit.
	vyn_sceneitem_select(bigItem, false);
	vyn_sceneitem_select(smallItem, true);
	vyn_sceneitem_select(bigItem, true);
	QCoreApplication::processEvents();
	ASSERT_EQ(main->TransformDialog()->Item(), bigItem);
	// With smallItem deselected first, no selected item is left to fall back on when bigItem is
	// removed.
	vyn_sceneitem_select(smallItem, false);
	vyn_sceneitem_remove(bigItem);
	QCoreApplication::processEvents();
	EXPECT_EQ(main->TransformDialog()->Item(), nullptr);
	EXPECT_FALSE(Control<QWidget>("container")->isEnabled());
	EXPECT_FALSE(Control<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Reset)->isEnabled());
}

TEST_F(TransformDialogTest, ADeselectOnAnotherThreadRetitlesOnTheWindowsThread)
{
	Open(smallItem);
	std::thread engine([this] { vyn_sceneitem_select(smallItem, false); });
	// After the join the deselect call has finished on the other thread, yet this thread hasn't
	// processed events. The old title proves that the change was queued and not made directly from
	// the engine's thread.
	engine.join();
	EXPECT_EQ(Title(), "Edit Transform for 'Small'") << "the window changes only on its own thread";
	EXPECT_EQ(main->TransformDialog()->Item(), smallItem);
	QCoreApplication::processEvents();
	EXPECT_EQ(Title(), "No source selected");
	EXPECT_EQ(main->TransformDialog()->Item(), nullptr);
	EXPECT_FALSE(Control<QWidget>("container")->isEnabled());
}

TEST_F(TransformDialogTest, FollowsTheSceneListAndTheProgram)
{
	Open(smallItem);
	// Another scene chosen in the list: its selection drives the dialog from now on.
	QListWidget *scenes = main->findChild<QListWidget *>("scenes");
	const QList<QListWidgetItem *> rows = scenes->findItems("Other", Qt::MatchExactly);
	ASSERT_EQ(rows.size(), 1);
	// The row carries its scene as user data; this makes sure that the text search found the
	// intended one.
	ASSERT_EQ(rows[0]->data(Qt::UserRole).value<VYNScene>().Get(), other.Get());
	scenes->setCurrentItem(rows[0]);
	EXPECT_EQ(main->TransformDialog()->Item(), smallItem) << "the item stays until the new scene selects one";
	vyn_sceneitem_select(thirdItem, true);
	QCoreApplication::processEvents();
	EXPECT_EQ(main->TransformDialog()->Item(), thirdItem);
	vyn_sceneitem_select(bigItem, true);
	QCoreApplication::processEvents();
	EXPECT_EQ(main->TransformDialog()->Item(), thirdItem) << "the first scene is no longer watched";

	// The program shows the first scene again: its first selected item.
	vyn_set_output_source(0, vyn_scene_get_source(scene));
	QCoreApplication::processEvents();
	// Both items of the first scene are selected by now, bigItem last. Taking smallItem, which was
	// added first, shows that the scene's order decides here and not the latest selection.
	EXPECT_EQ(main->TransformDialog()->Item(), smallItem);
}

TEST_F(TransformDialogTest, UndoShowsTheSceneOfTheEditAgain)
{
	Open(smallItem);
	Box("rotation")->setValue(45.0);
	Close();
	// Leaves the edited scene, so the undo below has to bring it back from what the step recorded.
	main->SetCurrentScene(VYNSource(vyn_scene_get_source(other)), true);
	ASSERT_EQ(main->GetCurrentScene().Get(), other.Get());
	main->UndoStack().undo();
	EXPECT_EQ(main->GetCurrentScene().Get(), scene.Get());
	EXPECT_FLOAT_EQ(vyn_sceneitem_get_rot(smallItem), 0.0f);
}

TEST_F(TransformDialogTest, OpenedFromTheMenuAndFromPlugins)
{
	main->findChild<QAction *>("actionEditTransform")->trigger();
	ASSERT_TRUE(main->TransformDialog());
	EXPECT_EQ(main->TransformDialog()->Item(), smallItem);
	// A QPointer turns null when its object is deleted, so it can tell later whether the first
	// dialog is gone.
	QPointer<VYNBasicTransform> first = main->TransformDialog();

	// bigItem isn't selected at this point, so the dialog must take the item from the call and not
	// from the selection.
	vyn_frontend_open_sceneitem_edit_transform(bigItem);
	QCoreApplication::processEvents();
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_FALSE(first) << "one transform dialog at a time";
	ASSERT_TRUE(main->TransformDialog());
	EXPECT_EQ(main->TransformDialog()->Item(), bigItem);
}

TEST_F(TransformDialogTest, FormRangesAndTheWindowGoingWithTheDialogOpen)
{
	Open(smallItem);
	struct Range {
		const char *name;
		double min, max, step;
		int decimals;
	};
	for (const Range &r : {Range{"positionX", -90001, 90001, 1, 4}, Range{"rotation", -360, 360, 0.1, 2},
			       Range{"sizeY", -90001, 90001, 1, 4}, Range{"boundsWidth", 1, 90001, 1, 4}}) {
		QDoubleSpinBox *box = Box(r.name);
		ASSERT_TRUE(box) << r.name;
		EXPECT_DOUBLE_EQ(box->minimum(), r.min) << r.name;
		EXPECT_DOUBLE_EQ(box->maximum(), r.max) << r.name;
		EXPECT_DOUBLE_EQ(box->singleStep(), r.step) << r.name;
		EXPECT_EQ(box->decimals(), r.decimals) << r.name;
	}
	EXPECT_EQ(Crop("cropBottom")->maximum(), 100000);
	// The items are locale keys, translated by the application's translator.
	EXPECT_EQ(Combo("align")->itemText(0).toStdString(), "Basic.TransformWindow.Alignment.TopLeft");
	EXPECT_EQ(Combo("boundsType")->itemText(6).toStdString(), "Basic.TransformWindow.BoundsType.MaxOnly");
	EXPECT_TRUE(Control<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Close)->isDefault());

	// The dialog records its step while the window is still whole.
	Box("rotation")->setValue(30.0);
	main.reset();
	// The fixture's own scene reference keeps the item alive after the window is destroyed, so its
	// rotation can still be read.
	EXPECT_FLOAT_EQ(vyn_sceneitem_get_rot(smallItem), 30.0f);
}
