#include "canvas-fixture.hpp"

namespace {

struct ClipboardClearTest : CanvasFixture {
	ClipboardClearTest() { standin_register_test_filter_types(); }
};

int ItemCount(vyn_scene_t *target)
{
	int count = 0;
	vyn_scene_enum_items(
	    target,
	    [](vyn_scene_t *, vyn_sceneitem_t *, void *param) {
		    ++*static_cast<int *>(param);
		    return true;
	    },
	    &count);
	return count;
}

} // namespace

// A plug-in that still holds a copied source keeps it alive past the clearing; the clipboard must
// not hand that removed source to the next collection.
TEST_F(ClipboardClearTest, ClearingEmptiesTheSourceAndFilterClipboardsEvenForSourcesKeptAlive)
{
	vyn_sceneitem_t *item = AddItem(scene, "Copied");
	VYNSource kept(vyn_sceneitem_get_source(item));
	VYNSource filter = Adopt(vyn_source_create("standin_video_filter", "Blur", nullptr, nullptr));
	vyn_source_filter_add(kept, filter);

	SelectOnly({item});
	main->on_actionCopySource_triggered();
	main->on_actionCopyFilters_triggered();
	main->CopySingleFilter(filter);
	ASSERT_EQ(main->CopiedSources().size(), 1u);
	ASSERT_TRUE(ui().actionPasteRef->isEnabled());

	scene = nullptr;
	main->ClearSceneData();
	ASSERT_TRUE(kept) << "the outside holder keeps the source";

	EXPECT_TRUE(main->CopiedSources().empty());
	EXPECT_FALSE(main->CopiedSingleFilter());
	EXPECT_FALSE(ui().actionPasteRef->isEnabled());
	EXPECT_FALSE(ui().actionPasteDup->isEnabled());
	EXPECT_FALSE(ui().actionPasteFilters->isEnabled());

	// The next collection: pasting adds nothing of the old one.
	scene = AddScene("Next");
	main->SetCurrentScene(VYNSource(vyn_scene_get_source(scene)), true);
	main->on_actionPasteRef_triggered();
	EXPECT_EQ(ItemCount(scene), 0);

	vyn_sceneitem_t *target = AddItem(scene, "Target");
	SelectOnly({target});
	main->on_actionPasteFilters_triggered();
	EXPECT_EQ(vyn_source_filter_count(vyn_sceneitem_get_source(target)), 0u);
}
