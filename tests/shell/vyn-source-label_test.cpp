/*
 * Follows one VYNSourceLabel through the life of its source: its text tracks renames made by the
 * engine call or emitted by hand, and its Removed and Destroyed signals are counted. The order
 * matters, as the last emission uses the source's signal handler after the source has been
 * released.
 */
#include "shell/vyn-source-label.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Emits on the handler directly, so the thread can be chosen and no live source is needed.
void EmitRename(signal_handler_t *handler, const char *name, int thread)
{
	calldata_t cd;
	calldata_init(&cd);
	calldata_set_string(&cd, "new_name", name);
	standin_emit(handler, "rename", &cd, thread);
	calldata_free(&cd);
}

void Noop(void *, calldata_t *) {}

} // namespace

TEST(VYNSourceLabel, FollowsRenamesAndReportsRemovalAndDestruction)
{
	standin_reset();
	vyn_source_t *source = vyn_source_create("color_source", "Colour", nullptr, nullptr);
	ASSERT_NE(source, nullptr);
	signal_handler_t *handler = vyn_source_get_signal_handler(source);
	// Keeps the handler allocated after the source is gone, to emit on it later.
	signal_handler_connect_ref(handler, "rename", Noop, nullptr);

	VYNSourceLabel label(source);
	EXPECT_EQ(label.text(), "Colour");
	std::vector<std::string> renames;
	QObject::connect(&label, &VYNSourceLabel::Renamed, [&](const char *name) { renames.push_back(name); });
	QSignalSpy removed(&label, &VYNSourceLabel::Removed);
	QSignalSpy destroyed(&label, &VYNSourceLabel::Destroyed);

	vyn_source_set_name(source, "Renamed");
	EXPECT_EQ(label.text(), "Renamed");
	EXPECT_EQ(renames, std::vector<std::string>{"Renamed"});

	// From an engine thread the text changes on the label's own thread.
	EmitRename(handler, "Far", STANDIN_WORKER);
	EXPECT_TRUE(QTest::qWaitFor([&] { return label.text() == "Far"; }));

	vyn_source_remove(source);
	EXPECT_EQ(removed.count(), 1);

	vyn_source_release(source);
	standin_wait_async();
	EXPECT_TRUE(QTest::qWaitFor([&] { return destroyed.count() == 1; }));

	// Disconnected: later signals no longer reach the label.
	const size_t before = renames.size();
	// Emitted on the calling thread, so a connection still in place would show in the checks right
	// below.
	EmitRename(handler, "Late", STANDIN_CALLER);
	EXPECT_EQ(renames.size(), before);
	EXPECT_EQ(label.text(), "Far");
	EXPECT_EQ(destroyed.count(), 1);

	// Gives up the reference that kept the handler allocated; it must not be used after this.
	signal_handler_disconnect(handler, "rename", Noop, nullptr);
}
