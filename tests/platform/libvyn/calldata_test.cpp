/*
 * Stores and reads typed values by name in a calldata_t, first in a buffer that grows on the heap,
 * then in a fixed buffer on the stack. Absent names read as zero, false or null, so calldata_has
 * is what tells a stored null or zero from a missing value. Allocation counts taken around the
 * calls show when the heap is used.
 */
#include "harness/log-capture.hpp"

#include <vyn.h>

#include <gtest/gtest.h>

#include <string>

TEST(CalldataTest, TypedValuesAndAbsence)
{
	calldata_t cd;
	calldata_init(&cd);
	int target = 0;
	calldata_set_int(&cd, "code", -4);
	calldata_set_float(&cd, "volume", 0.25);
	calldata_set_bool(&cd, "visible", true);
	calldata_set_data(&cd, "source", &target);
	std::string name = "Scene 1";
	calldata_set_string(&cd, "new_name", name.c_str());
	name = "changed"; // the text was copied
	calldata_set_string(&cd, "last_error", nullptr);

	EXPECT_EQ(calldata_get_int(&cd, "code"), -4);
	EXPECT_EQ(calldata_int(&cd, "code"), -4);
	EXPECT_EQ(calldata_get_float(&cd, "volume"), 0.25);
	EXPECT_TRUE(calldata_get_bool(&cd, "visible"));
	EXPECT_EQ(calldata_get_data(&cd, "source"), &target);
	EXPECT_STREQ(calldata_get_string(&cd, "new_name"), "Scene 1");
	EXPECT_TRUE(calldata_has(&cd, "last_error"));
	EXPECT_EQ(calldata_get_string(&cd, "last_error"), nullptr);

	EXPECT_FALSE(calldata_has(&cd, "offset"));
	EXPECT_EQ(calldata_get_int(&cd, "offset"), 0);
	EXPECT_FALSE(calldata_get_bool(&cd, "muted"));
	EXPECT_EQ(calldata_get_string(&cd, "path"), nullptr);
	EXPECT_EQ(calldata_get_data(&cd, "item"), nullptr);

	// Replacing with a longer value keeps the others intact.
	calldata_set_string(&cd, "new_name", "A much longer scene name than before");
	calldata_set_int(&cd, "code", 0);
	EXPECT_STREQ(calldata_get_string(&cd, "new_name"), "A much longer scene name than before");
	EXPECT_EQ(calldata_get_data(&cd, "source"), &target);
	EXPECT_EQ(calldata_get_int(&cd, "code"), 0);
	EXPECT_TRUE(calldata_has(&cd, "code"));

	// Many values grow the heap buffer.
	for (int i = 0; i < 100; i++)
		calldata_set_int(&cd, ("k" + std::to_string(i)).c_str(), i);
	EXPECT_EQ(calldata_get_int(&cd, "k99"), 99);
	EXPECT_STREQ(calldata_get_string(&cd, "new_name"), "A much longer scene name than before");

	const long allocs = bnum_allocs();
	calldata_free(&cd);
	// Down by exactly one: however many values were set, they share a single heap block.
	EXPECT_EQ(bnum_allocs(), allocs - 1);
	EXPECT_FALSE(calldata_has(&cd, "code"));
}

TEST(CalldataTest, FixedBufferDropsWhatDoesNotFit)
{
	LogCapture log;
	uint8_t stack[128];
	calldata_t cd;
	calldata_init_fixed(&cd, stack, sizeof(stack));
	const long allocs = bnum_allocs();
	calldata_set_int(&cd, "seconds", 5);
	calldata_set_bool(&cd, "active", true);
	// 200 characters cannot fit in 128 bytes. The value is dropped with a warning, and the
	// unchanged allocation count shows that it did not move to the heap.
	calldata_set_string(&cd, "name", std::string(200, 'x').c_str());
	EXPECT_EQ(bnum_allocs(), allocs);
	EXPECT_FALSE(calldata_has(&cd, "name"));
	EXPECT_EQ(calldata_get_int(&cd, "seconds"), 5);
	EXPECT_TRUE(calldata_get_bool(&cd, "active"));
	EXPECT_TRUE(log.contains("[standin] calldata: no room for 'name'", LOG_WARNING));

	// A replacement that does not fit leaves the old value.
	calldata_set_string(&cd, "short", "ok");
	// Unlike the 200 characters above, these 100 are refused because of what the earlier entries
	// already occupy.
	calldata_set_string(&cd, "short", std::string(100, 'y').c_str());
	EXPECT_STREQ(calldata_get_string(&cd, "short"), "ok");
	calldata_free(&cd);
}

TEST(CalldataTest, NullIsHarmless)
{
	calldata_init(nullptr);
	calldata_free(nullptr);
	calldata_set_int(nullptr, "a", 1);
	EXPECT_EQ(calldata_get_int(nullptr, "a"), 0);
	EXPECT_FALSE(calldata_has(nullptr, "a"));
	calldata_t cd;
	calldata_init(&cd);
	calldata_set_int(&cd, nullptr, 1);
	// A null name is ignored when setting, so there is nothing to find here.
	EXPECT_FALSE(calldata_has(&cd, nullptr));
	calldata_free(&cd);
}
