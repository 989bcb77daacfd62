/*
 * Checks the ordered filter list of a source: moving filters, copying them to another source, and
 * restoring a saved list. The fixture gives a parent source the filters One, Two and Three, keeps
 * its own reference to each, and records the parent's filter signals. Tests compare the list read
 * back by name with the signals sent, so a change of order and its announcement are checked
 * together.
 */
#include "scene-test-support.hpp"

#include <string>
#include <vector>

namespace {

// Reads the names in list order. The callback cannot capture, so the vector travels through the
// data pointer.
std::vector<std::string> filterNames(vyn_source_t *source)
{
	std::vector<std::string> names;
	vyn_source_enum_filters(
	    source,
	    [](vyn_source_t *, vyn_source_t *filter, void *data) {
		    static_cast<std::vector<std::string> *>(data)->push_back(vyn_source_get_name(filter));
	    },
	    &names);
	return names;
}

class SourceFilterTest : public SceneTest {
protected:
	void SetUp() override
	{
		SceneTest::SetUp();
		parent = vyn_source_create("color_source", "Parent", nullptr, nullptr);
		for (const char *name : {"One", "Two", "Three"}) {
			vyn_source_t *f = vyn_source_create("standin_video_filter", name, nullptr, nullptr);
			vyn_source_filter_add(parent, f);
			// Keeps the creation reference, so a filter that a test removes from the parent stays
			// valid until TearDown.
			filters.push_back(f);
		}
		// Connected after the three filters are added, so those additions are not counted.
		rec.watchAll(vyn_source_get_signal_handler(parent), {"filter_add", "filter_remove", "reorder_filters"});
	}
	void TearDown() override
	{
		for (auto *f : filters)
			vyn_source_release(f);
		vyn_source_release(parent);
		SceneTest::TearDown();
	}

	vyn_source_t *parent = nullptr;
	std::vector<vyn_source_t *> filters;
	SignalRecorder rec;
};

} // namespace

TEST_F(SourceFilterTest, OrderMovesSignalOnlyWhenTheOrderChanges)
{
	EXPECT_EQ(filterNames(parent), (std::vector<std::string>{"One", "Two", "Three"}));
	// The filter number is an index in creation order, not the present position, and each case
	// starts from the order the last one left. Case three moves filter 2, Three, to the top of
	// Two, One, Three and gets Three, Two, One.
	struct Case {
		int filter;
		vyn_order_movement movement;
		std::vector<std::string> order;
		bool signalled;
	} cases[] = {
	    {0, VYN_ORDER_MOVE_UP, {"One", "Two", "Three"}, false},
	    {0, VYN_ORDER_MOVE_DOWN, {"Two", "One", "Three"}, true},
	    {2, VYN_ORDER_MOVE_TOP, {"Three", "Two", "One"}, true},
	    {2, VYN_ORDER_MOVE_BOTTOM, {"Two", "One", "Three"}, true},
	    {2, VYN_ORDER_MOVE_DOWN, {"Two", "One", "Three"}, false},
	};
	for (const auto &c : cases) {
		rec.clear();
		vyn_source_filter_set_order(parent, filters[size_t(c.filter)], c.movement);
		EXPECT_EQ(filterNames(parent), c.order);
		EXPECT_EQ(rec.count("reorder_filters"), c.signalled ? 1u : 0u);
	}
	vyn_source_filter_set_index(parent, filters[2], 0);
	EXPECT_EQ(vyn_source_filter_get_index(parent, filters[2]), 0);
	// The parent is not among its own filters, so its index is -1.
	EXPECT_EQ(vyn_source_filter_get_index(parent, parent), -1);
}

TEST_F(SourceFilterTest, CopiesArePrivateAndGetFreeNames)
{
	vyn_source_t *other = vyn_source_create("color_source", "Other", nullptr, nullptr);
	// Given the name Two on purpose: the copied Two clashes with it and becomes Two 2, while One
	// and Three keep their names. The copies follow the filter already there.
	vyn_source_t *own = vyn_source_create("standin_video_filter", "Two", nullptr, nullptr);
	vyn_source_filter_add(other, own);
	vyn_source_copy_filters(other, parent);
	EXPECT_EQ(filterNames(other), (std::vector<std::string>{"Two", "One", "Two 2", "Three"}));
	vyn_source_t *copy = vyn_source_get_filter_by_name(other, "Two 2");
	ASSERT_NE(copy, nullptr);
	EXPECT_TRUE(vyn_obj_is_private(copy));
	EXPECT_NE(copy, filters[1]);
	EXPECT_EQ(vyn_filter_get_parent(copy), other);
	vyn_source_release(copy);

	// The duplicate starts without filters of its own, so no name clashes and all three stay
	// unchanged.
	vyn_source_t *dup = vyn_source_duplicate(parent, "Parent Copy", false);
	EXPECT_EQ(filterNames(dup), (std::vector<std::string>{"One", "Two", "Three"}));
	vyn_source_release(dup);
	vyn_source_release(own);
	vyn_source_release(other);
}

TEST_F(SourceFilterTest, RestoreMakesTheListExactlyTheSavedOne)
{
	vyn_data_array_t *backup = vyn_source_backup_filters(parent);
	ASSERT_EQ(vyn_data_array_count(backup), 3u);
	// Taken from the live filter, so the change to 10 reaches it after the backup, and the same
	// pointer later shows the restored value.
	vyn_data_t *settings = vyn_source_get_settings(filters[0]);
	vyn_data_set_int(settings, "opacity", 10);
	vyn_source_filter_remove(parent, filters[1]);
	vyn_source_filter_set_order(parent, filters[2], VYN_ORDER_MOVE_TOP);
	vyn_source_t *extra = vyn_source_create("standin_audio_filter", "Extra", nullptr, nullptr);
	vyn_source_filter_add(parent, extra);
	vyn_source_release(extra);
	// Forgets the signals from the edits above, leaving those of the restore to be counted.
	rec.clear();

	vyn_source_restore_filters(parent, backup);
	EXPECT_EQ(filterNames(parent), (std::vector<std::string>{"One", "Two", "Three"}));
	EXPECT_EQ(rec.count("filter_remove"), 1u); // Extra
	EXPECT_EQ(rec.count("filter_add"), 1u);    // Two, re-created from its saved form
	EXPECT_EQ(rec.count("reorder_filters"), 1u);
	// Kept filters are the same objects with their saved settings.
	vyn_source_t *one = vyn_source_get_filter_by_name(parent, "One");
	// Restoring reuses a filter that is still in the list, so pointers to it held elsewhere stay
	// current.
	EXPECT_EQ(one, filters[0]);
	EXPECT_EQ(vyn_data_get_int(settings, "opacity"), 100);
	vyn_source_release(one);
	vyn_data_release(settings);
	vyn_data_array_release(backup);
}
