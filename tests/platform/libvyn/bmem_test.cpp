/*
 * Compares bnum_allocs before and after allocating on several threads and freeing on one, and
 * checks the string copies and their null case.
 */
#include <vyn.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

TEST(BmemTest, CountsOutstandingAllocationsAcrossThreads)
{
	const long before = bnum_allocs();
	std::vector<std::thread> threads;
	std::vector<void *> blocks(8);
	// Each thread writes its own element of a vector already at full size, so no lock is needed.
	for (size_t i = 0; i < blocks.size(); i++)
		threads.emplace_back([&blocks, i] { blocks[i] = bmalloc(16); });
	for (auto &t : threads)
		t.join();
	EXPECT_EQ(bnum_allocs(), before + 8);
	for (void *b : blocks)
		bfree(b);
	bfree(nullptr);
	EXPECT_EQ(bnum_allocs(), before);
}

TEST(BmemTest, StrdupCopiesAndNullStaysNull)
{
	char *copy = bstrdup("scene");
	ASSERT_NE(copy, nullptr);
	EXPECT_STREQ(copy, "scene");
	bfree(copy);
	EXPECT_EQ(bstrdup(nullptr), nullptr);
	char *part = bstrdup_n("profile", 4);
	EXPECT_STREQ(part, "prof");
	bfree(part);
}
