/*
 * Checks how a free source name is picked: the wanted name itself when no source has it, otherwise
 * the format filled with the lowest free number from 2 up.
 */
#include "source-dialogs/vyn-basic-source-select.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct UniqueSourceNameTest : ::testing::Test {
	std::vector<vyn_source_t *> sources;

	void SetUp() override { standin_reset(); }
	void TearDown() override
	{
		for (vyn_source_t *source : sources)
			vyn_source_release(source);
		standin_reset();
		vyn_wait_for_destroy_queue();
	}
	void Add(const char *name) { sources.push_back(vyn_source_create("color_source", name, nullptr, nullptr)); }
	std::string Unique(const char *name, const char *format)
	{
		// The returned text belongs to the caller and is freed with bfree.
		std::unique_ptr<char, decltype(&bfree)> text(MakeUniqueSourceName(name, format), bfree);
		return text.get();
	}
};

} // namespace

TEST_F(UniqueSourceNameTest, CountsUpFromTwoUntilANameIsFree)
{
	EXPECT_EQ(Unique("Colour", "%s %d"), "Colour");

	Add("Colour");
	Add("Colour 2");
	Add("Colour 4");
	// 2 is taken and 3 is the first gap, so 4 is not reached.
	EXPECT_EQ(Unique("Colour", "%s %d"), "Colour 3");
	EXPECT_EQ(Unique("Colour", "%s (%d)"), "Colour (2)");
	EXPECT_EQ(Unique("Other", "%s %d"), "Other");
}
