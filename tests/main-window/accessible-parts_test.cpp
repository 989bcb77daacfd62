// What an assistive tool finds in the main window: the source rows with their toggles, and names
// for the preview, its labels, the source-type picture and the mixer's meters.
#include "main-window/source-rows-fixture.hpp"
#include "widgets/source-tree-accessible.hpp"
#include "widgets/vol-control.hpp"
#include "widgets/volume-meter.hpp"

#include <QAccessible>
#include <QItemSelectionModel>

#include <functional>

namespace {

struct AccessiblePartsTest : SourceRowsTest {
	// The function-local static installs the factory once per process, however many tests
	// construct the fixture. installFactory returns nothing, so the comma expression supplies the
	// value to store.
	AccessiblePartsTest()
	{
		// As the program start does; the factory is asked before Qt's own ones.
		static const bool installed = (QAccessible::installFactory(SourceTreeAccessible::Factory), true);
		(void)installed;
	}

	// Searches depth first, testing an element before its children, and returns the first match or
	// null. The null check also covers the recursion, where child(i) may give no interface.
	static QAccessibleInterface *Find(QAccessibleInterface *root,
					  const std::function<bool(QAccessibleInterface *)> &match)
	{
		if (!root)
			return nullptr;
		if (match(root))
			return root;
		for (int i = 0; i < root->childCount(); i++)
			if (QAccessibleInterface *found = Find(root->child(i), match))
				return found;
		return nullptr;
	}

	// Both the role and the whole name must match, so a label or button with the same text as a
	// row is passed over.
	static QAccessibleInterface *Named(QAccessibleInterface *root, QAccessible::Role role, const QString &name)
	{
		return Find(root, [&](QAccessibleInterface *i) {
			return i->role() == role && i->text(QAccessible::Name) == name;
		});
	}
};

} // namespace

TEST_F(AccessiblePartsTest, SourceRowsAndTheirTogglesAreReachedAndActAsClicks)
{
	VYNScene scene = CurrentScene("Scene");
	AddSource(scene, "Alpha");
	AddSource(scene, "Beta");
	ASSERT_EQ(Rows().size(), 2);
	main->show();

	QAccessibleInterface *list = QAccessible::queryAccessibleInterface(ui().sources);
	ASSERT_NE(list, nullptr);
	EXPECT_EQ(list->role(), QAccessible::List);
	ASSERT_EQ(list->childCount(), 2);
	// From the window down, as a tool walks it.
	QAccessibleInterface *window = QAccessible::queryAccessibleInterface(main.get());
	QAccessibleInterface *alphaRow = Named(window, QAccessible::ListItem, "Alpha");
	ASSERT_NE(alphaRow, nullptr) << "no row of Alpha under the window";
	ASSERT_NE(Named(window, QAccessible::ListItem, "Beta"), nullptr);
	EXPECT_EQ(alphaRow->parent()->object(), ui().sources);
	// The position is looked up rather than assumed, since the order of the rows is not what this
	// test is about. The same index is then used for the row list, the accessible list and the
	// model, which must all agree.
	const int alphaIndex = list->indexOfChild(alphaRow);
	EXPECT_EQ(alphaIndex, int(Rows().indexOf("Alpha")));
	EXPECT_EQ(list->child(alphaIndex)->object(), alphaRow->object());

	ui().sources->selectionModel()->select(stm()->index(alphaIndex, 0), QItemSelectionModel::ClearAndSelect);
	EXPECT_TRUE(alphaRow->state().selected);
	// With two rows, 1 - alphaIndex is the other one: 0 gives 1 and 1 gives 0.
	EXPECT_FALSE(list->child(1 - alphaIndex)->state().selected);

	vyn_sceneitem_t *item = vyn_scene_find_source(scene, "Alpha");
	ASSERT_NE(item, nullptr);
	// Searched from Alpha's row instead of the window, because Beta's row has toggles with the
	// same names.
	QAccessibleInterface *visible = Named(alphaRow, QAccessible::CheckBox, "Visibility");
	QAccessibleInterface *lock = Named(alphaRow, QAccessible::CheckBox, "Lock");
	ASSERT_NE(visible, nullptr);
	ASSERT_NE(lock, nullptr);
	ASSERT_TRUE(visible->actionInterface());
	EXPECT_TRUE(visible->state().checked);

	// The toggles change the item, as clicks do, and read its state back.
	visible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
	EXPECT_FALSE(vyn_sceneitem_visible(item));
	EXPECT_FALSE(visible->state().checked);
	lock->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
	EXPECT_TRUE(vyn_sceneitem_locked(item));
	EXPECT_TRUE(lock->state().checked);
	// Visibility is toggled a second time to show that the action works in both directions, not
	// just from on to off.
	visible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
	EXPECT_TRUE(vyn_sceneitem_visible(item));
	EXPECT_TRUE(vyn_sceneitem_visible(vyn_scene_find_source(scene, "Beta"))) << "only its own row";
}

TEST_F(AccessiblePartsTest, PreviewLabelsTypePictureAndMetersHaveNames)
{
	// Before any scene, the hidden preview label holds no placeholder.
	EXPECT_FALSE(ui().previewLabel->text().contains("%1")) << ui().previewLabel->text().toStdString();

	VYNScene scene = CurrentScene("Scene");
	AddSource(scene, "Colour");
	main->show();
	EXPECT_EQ(QAccessible::queryAccessibleInterface(ui().preview)->text(QAccessible::Name).toStdString(),
		  "Preview");
	EXPECT_EQ(ui().previewLabel->text().toStdString(), "Preview: Scene");

	// The context bar describes the selected source, so a row has to be selected before the bar is
	// updated.
	ui().sources->selectionModel()->select(stm()->index(0, 0), QItemSelectionModel::ClearAndSelect);
	main->UpdateContextBar(true);
	ASSERT_FALSE(ui().contextSourceIcon->isHidden());
	// The picture is named after the source's type, "color_source", and not after this source,
	// which is called "Colour".
	EXPECT_EQ(QAccessible::queryAccessibleInterface(ui().contextSourceIcon)->text(QAccessible::Name).toStdString(),
		  vyn_source_get_display_name("color_source"));

	// Strips find their main window as in a program run.
	VYNBasic::SetStandaloneInstance(main.get(), nullptr);
	VYNSource mic = Adopt(vyn_source_create("coreaudio_input_capture", "Mic/Aux", nullptr, nullptr));
	vyn_source_set_audio_mixers(mic, 0x1);
	// Channel 3 holds the source until it is cleared at the end of the test, so that it does not
	// stay assigned for later tests.
	vyn_set_output_source(3, mic);
	main->ActivateAudioSource(mic);
	// Asserted before the first strip is indexed below.
	ASSERT_EQ(main->MixerStrips().size(), 1u);
	QAccessibleInterface *meter = QAccessible::queryAccessibleInterface(main->MixerStrips()[0]->Meter());
	// The name is the general word, so the description has to carry the source's name for a tool
	// to tell one strip's meter from another's.
	EXPECT_EQ(meter->text(QAccessible::Name).toStdString(), "Meters");
	EXPECT_EQ(meter->text(QAccessible::Description).toStdString(), "Mic/Aux");
	vyn_set_output_source(3, nullptr);
	// Cleared while main is still alive, so the static instance pointer never refers to a
	// destroyed window.
	VYNBasic::SetStandaloneInstance(nullptr, nullptr);
}
