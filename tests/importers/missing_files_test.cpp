#include "importers/vyn-missing-files.hpp"

#include <standin-control.h>
#include <standin/scene-control.h>
#include <vyn.h>

#include <QPointer>
#include <QTableWidget>
#include <gtest/gtest.h>

TEST(MissingFilesDialog, ShowsEveryMissingFileAndOwnsTheList)
{
	standin_reset();
	vyn_source_t *source = vyn_source_create("color_source", "Clip", nullptr, nullptr);
	standin_missing_entry entries[] = {{"C:\\media\\intro.mp4", "Clip"}, {"/media/outro.mov", "Clip"}};
	standin_source_set_missing_files(source, entries, 2);

	{
		VYNMissingFiles dialog(vyn_source_get_missing_files(source));
		ASSERT_EQ(dialog.FileCount(), 2);
		auto *table = dialog.findChild<QTableWidget *>();
		ASSERT_NE(table, nullptr);
		EXPECT_EQ(table->item(0, 0)->text(), "Clip");
		EXPECT_EQ(table->item(0, 1)->text(), "intro.mp4");
		EXPECT_EQ(table->item(0, 1)->toolTip(), "C:/media/intro.mp4");
		EXPECT_EQ(table->item(1, 1)->text(), "outro.mov");
	}

	// No list at all is an empty dialog.
	VYNMissingFiles empty(nullptr);
	EXPECT_EQ(empty.FileCount(), 0);

	vyn_source_release(source);
	standin_reset();
	vyn_wait_for_destroy_queue();
}
