/*
 * Checks that each way of editing a scene's layout listed in one table ends in a deferred save of
 * the collection. The fixture builds a scene with one selected colour source and registers a save
 * callback that counts writes. The test runs the edits one after another on that same item, so
 * each case starts from whatever the earlier ones left behind. Before each edit the counter is
 * cleared, and afterwards the event loop must bring at least one write and leave the collection no
 * longer dirty.
 */
#include "collection-fixture.hpp"
#include "harness/eventually.hpp"
#include "harness/modal-answerer.hpp"
#include "shell/locked-check-box.hpp"
#include "shell/visibility-check-box.hpp"
#include "source-dialogs/vyn-basic-filters.hpp"
#include "source-dialogs/vyn-basic-transform.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree-item.hpp"
#include "widgets/source-tree.hpp"
#include "widgets/vol-control.hpp"
#include "widgets/volume-slider.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>

#include <functional>
#include <vector>

namespace {

// A collection with one selected colour source, whose writes are counted through a plug-in's
// save callback.
struct LayoutEditsSaveTest : CollectionTest {
	int saves = 0;
	VYNScene scene;
	VYNSource color;
	VYNSceneItem item;

	static void CountSave(vyn_data_t *, bool saving, void *param)
	{
		if (saving)
			++static_cast<LayoutEditsSaveTest *>(param)->saves;
	}

	void SetUp() override
	{
		CollectionTest::SetUp();
		// The mixer case builds a strip without passing it a window, so the window has to be
		// reachable as the standalone instance.
		VYNBasic::SetStandaloneInstance(main.get(), main->global);
		scene = Adopt(vyn_scene_create("Scene"));
		QCoreApplication::processEvents();
		main->SetCurrentScene(VYNSource(vyn_scene_get_source(scene)), true);
		color = Adopt(vyn_source_create("color_source", "Colour", nullptr, nullptr));
		item = vyn_scene_add(scene, color);
		QCoreApplication::processEvents();
		// The nudge, the menu actions and the colour change are given no item; they work on the
		// selection made here.
		vyn_sceneitem_select(item, true);
		QCoreApplication::processEvents();
		vyn_frontend_add_save_callback(CountSave, this);
		saves = 0;
	}
	void TearDown() override
	{
		vyn_frontend_remove_save_callback(CountSave, this);
		// The filter case leaves its dialog with the main window, so it goes before the references
		// to the source it edits are dropped.
		delete main->FiltersDialog();
		item = nullptr;
		color = nullptr;
		scene = nullptr;
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		CollectionTest::TearDown();
	}

	SourceTreeItem *Row() const { return main->ui->sources->GetItemWidget(0); }
};

// The edit returns void, which lets it use ASSERT macros; a failed one leaves just that lambda,
// and the loop goes on to the next case.
struct EditCase {
	const char *name;
	std::function<void(LayoutEditsSaveTest &)> edit;
};

} // namespace

TEST_F(LayoutEditsSaveTest, EveryLayoutEditReachesTheDeferredSave)
{
	const std::vector<EditCase> cases = {
	    {"nudge", [](LayoutEditsSaveTest &t) { t.main->NudgeSelectedItems(10, 3); }},
	    {"transform menu", [](LayoutEditsSaveTest &t) { t.main->ui->actionFlipHorizontal->trigger(); }},
	    {"edit transform",
	     [](LayoutEditsSaveTest &t) {
		     VYNBasicTransform dialog(t.item, t.main.get());
		     auto *x = dialog.findChild<QDoubleSpinBox *>("positionX");
		     ASSERT_NE(x, nullptr);
		     // A spin box signals only a changed value, hence an offset from the current position
		     // instead of a fixed number.
		     x->setValue(x->value() + 25.0);
		     // Saved while the dialog is still open.
		     EXPECT_EVENTUALLY(t.saves >= 1, 10000);
	     }},
	    {"visibility", [](LayoutEditsSaveTest &t) { t.Row()->findChild<VisibilityCheckBox *>()->click(); }},
	    {"lock", [](LayoutEditsSaveTest &t) { t.Row()->findChild<LockedCheckBox *>()->click(); }},
	    {"colour",
	     [](LayoutEditsSaveTest &t) {
		     // The choice travels as a property of the action, so the slot is run by triggering a
		     // real action and not by a direct call.
		     QAction preset;
		     preset.setProperty("bgColor", 3);
		     QObject::connect(&preset, &QAction::triggered, t.main.get(), &VYNBasic::ColorChange);
		     preset.trigger();
	     }},
	    {"rename",
	     [](LayoutEditsSaveTest &t) {
		     SourceTreeItem *row = t.Row();
		     row->EnterEditMode();
		     auto *editor = row->findChild<QLineEdit *>();
		     ASSERT_NE(editor, nullptr);
		     editor->setText("Backdrop");
		     row->ExitEditMode(true);
		     EXPECT_STREQ(vyn_source_get_name(t.color), "Backdrop");
	     }},
	    {"filter",
	     [](LayoutEditsSaveTest &t) {
		     auto *dialog = new VYNBasicFilters(t.main.get(), t.color);
		     t.main->SetFiltersDialog(dialog);
		     ModalAnswerer answer;
		     // The answer is queued first because a modal dialog would hold up the call that opens
		     // it.
		     answer.accept();
		     dialog->AddNewFilter("standin_tint_filter");
	     }},
	    {"mixer",
	     [](LayoutEditsSaveTest &t) {
		     VYNSource mic = Adopt(vyn_source_create("color_source", "Mic", nullptr, nullptr));
		     VolControl strip(mic);
		     strip.Slider()->setValue(1000);
		     // The strip ends with this lambda, so the save is awaited while it still exists.
		     EXPECT_EVENTUALLY(t.saves >= 1, 10000);
	     }},
	    {"undo",
	     [](LayoutEditsSaveTest &t) {
		     t.main->ui->actionRotate90CW->trigger();
		     QCoreApplication::processEvents();
		     // Writes the rotation has caused by now must not be credited to the undo.
		     t.saves = 0;
		     t.main->UndoStack().undo();
	     }},
	};

	for (const EditCase &c : cases) {
		SCOPED_TRACE(c.name);
		saves = 0;
		c.edit(*this);
		// The save is deferred to the event loop, and some edits reach it through queued calls.
		EXPECT_EVENTUALLY(saves >= 1 && !main->CollectionDirty(), 10000) << saves << " saves";
	}
}
