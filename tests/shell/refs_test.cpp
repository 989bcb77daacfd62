/*
 * Checks the reference-holding types, first against a plain counter and then against engine
 * objects. The counter tests pin down when a reference is taken, moved and released, using free
 * functions passed as template arguments. The engine tests use weak references and the destroy
 * signal to see when an object really goes. Signal connections and the config handle are held to
 * the same rule: what they own is given up once, on reassignment or at the end of the scope.
 */
#include "harness/temp-root.hpp"
#include "shell/vyn-refs.hpp"

#include <vyn.h>
#include <standin/data-control.h>

#include <QFile>
#include <QVariant>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// A counted object standing in for an engine handle, so that every take and release is seen.
struct Counted {
	// The count starts at one for the creator, so a test's object returns to 1, not 0, once the
	// references under test are gone.
	int refs = 1;
	bool dying = false;
};

// Counts releases of real objects. Null is left out, so emptied references don't show up here.
int released = 0;

void AddRef(Counted *object)
{
	if (object)
		object->refs++;
}

// Unlike AddRef this can refuse: a dying object gives null and its count stays as it was.
Counted *GetRef(Counted *object)
{
	if (!object || object->dying)
		return nullptr;
	object->refs++;
	return object;
}

void Release(Counted *object)
{
	if (!object)
		return;
	released++;
	object->refs--;
}

using CountedRef = VYNRef<Counted *, AddRef, Release>;
using CountedSafeRef = VYNSafeRef<Counted *, GetRef, Release>;
using CountedAdopted = VYNAdoptedRef<Counted *, Release>;

class RefsTest : public ::testing::Test {
protected:
	// The counter is global and would otherwise carry over from the test before.
	void SetUp() override { released = 0; }
};

TEST_F(RefsTest, CopiesTakeAndScopesReleaseOneReferenceEach)
{
	Counted object;
	{
		CountedRef first(&object);
		EXPECT_EQ(object.refs, 2);
		CountedRef second = first;
		EXPECT_EQ(object.refs, 3);
		EXPECT_EQ(first, second);
		// The move empties second. At the end of the scope two references are released, not three,
		// and the count falls from 3 to 1.
		CountedRef moved = std::move(second);
		EXPECT_EQ(object.refs, 3) << "a move takes nothing";
		EXPECT_FALSE(second);
	}
	EXPECT_EQ(object.refs, 1);
	EXPECT_EQ(released, 2);
}

TEST_F(RefsTest, AdoptingTakesNoReferenceButReleasesOne)
{
	Counted object;
	object.refs = 1; // owned by the caller
	{
		// Adopt takes over the reference the caller already owns. The count stays at 1 here and
		// drops to 0 at the end of the scope.
		CountedRef ref = Adopt(&object);
		EXPECT_EQ(object.refs, 1);
	}
	EXPECT_EQ(object.refs, 0);
}

TEST_F(RefsTest, AssignmentTakesTheNewReferenceBeforeReleasingTheOld)
{
	Counted a, b;
	CountedRef ref(&a);
	ref = &b;
	EXPECT_EQ(a.refs, 1);
	EXPECT_EQ(b.refs, 2);

	// Assigning the object a reference already holds must not drop it on the way.
	ref = ref.Get();
	// Taking first goes from 2 to 3 and back to 2. Releasing first could destroy an object whose
	// only reference is this one.
	EXPECT_EQ(b.refs, 2);
	ref = ref;
	EXPECT_EQ(b.refs, 2);

	// Assigning null only releases. The reference left on b is its creator's.
	ref = nullptr;
	EXPECT_EQ(b.refs, 1);
	EXPECT_FALSE(ref);
}

TEST_F(RefsTest, SafeReferenceOfAnObjectBeingDestroyedIsEmpty)
{
	Counted object;
	object.dying = true;
	CountedSafeRef ref(&object);
	EXPECT_FALSE(ref);
	EXPECT_EQ(object.refs, 1);
	CountedSafeRef copy = ref;
	EXPECT_FALSE(copy);

	Counted alive;
	CountedSafeRef good(&alive);
	// The reference good took earlier stays valid. Only attempts to take a new one fail from here
	// on.
	alive.dying = true;
	CountedSafeRef late = good;
	EXPECT_TRUE(good);
	EXPECT_FALSE(late) << "a copy is taken through the get-reference function too";
}

TEST_F(RefsTest, AdoptOnlyTypeMovesItsOneReference)
{
	Counted object;
	{
		CountedAdopted first = Adopt(&object);
		CountedAdopted second = std::move(first);
		EXPECT_FALSE(first);
		EXPECT_EQ(object.refs, 1);
		// Checked while compiling: this type can't be copied or built from a bare pointer, so
		// taking ownership has to be spelled out with Adopt.
		static_assert(!std::is_copy_constructible_v<CountedAdopted>);
		static_assert(!std::is_constructible_v<CountedAdopted, Counted *>);
	}
	EXPECT_EQ(object.refs, 0);
}

TEST_F(RefsTest, DataCopiesKeepTheEngineObjectAlive)
{
	VYNData copy;
	{
		VYNData data = Adopt(vyn_data_create());
		vyn_data_set_string(data, "name", "kept");
		// After the scope ends, copy holds the only reference, so the read below works only if the
		// assignment took its own.
		copy = data;
	}
	EXPECT_STREQ(vyn_data_get_string(copy, "name"), "kept");

	VYNDataArray array = Adopt(vyn_data_array_create());
	vyn_data_array_push_back(array, copy);
	EXPECT_EQ(vyn_data_array_count(array), 1u);
}

struct SignalCounts {
	std::map<std::string, int> calls;
};

// Plain function as the signal interface wants it; data is the pointer given when connecting.
void CountCall(void *data, calldata_t *)
{
	static_cast<SignalCounts *>(data)->calls["hit"]++;
}

TEST_F(RefsTest, SignalConnectionsSurviveMovesAndDisconnectOnce)
{
	signal_handler_t *handler = signal_handler_create();
	ASSERT_TRUE(signal_handler_add(handler, "void ping()"));
	SignalCounts counts;

	{
		std::vector<VYNSignal> connections;
		// Room for one entry makes the next insertion reallocate. A connection that did not follow
		// its move would be lost or counted twice.
		connections.reserve(1);
		connections.emplace_back(handler, "ping", CountCall, &counts);
		// Growing the list moves every connection to new storage.
		connections.emplace_back(handler, "ping", CountCall, &counts);
		connections.emplace_back(handler, "ping", CountCall, &counts);

		calldata_t cd = {};
		signal_handler_signal(handler, "ping", &cd);
		EXPECT_EQ(counts.calls["hit"], 3);

		connections[0].Disconnect();
		// The second call must do nothing. Two connections remain, so the next signal raises the
		// count from 3 to 5.
		connections[0].Disconnect();
		EXPECT_FALSE(connections[0].Connected());
		signal_handler_signal(handler, "ping", &cd);
		EXPECT_EQ(counts.calls["hit"], 5);
		calldata_free(&cd);
	}

	calldata_t cd = {};
	signal_handler_signal(handler, "ping", &cd);
	EXPECT_EQ(counts.calls["hit"], 5) << "destroying the list disconnects every connection";
	calldata_free(&cd);
	// The handler goes last, because the connections need it to disconnect.
	signal_handler_destroy(handler);
}

class EngineRefsTest : public ::testing::Test {
protected:
	void SetUp() override { standin_reset(); }
	void TearDown() override
	{
		standin_reset();
		vyn_wait_for_destroy_queue();
	}
};

TEST_F(EngineRefsTest, SourceOfAnObjectBeingDestroyedIsEmptyAndWeakOnesExpire)
{
	// Both are declared outside the scope because the destroy callback writes to seen when source
	// is released at its end.
	VYNWeakSource weak;
	struct Seen {
		bool empty = false;
	} seen;
	{
		VYNSource source = Adopt(vyn_source_create("image_source", "Refs", nullptr, nullptr));
		ASSERT_TRUE(source);
		weak = GetWeakRef(source);
		EXPECT_EQ(GetStrongRef(weak), source);

		signal_handler_connect(
		    vyn_source_get_signal_handler(source), "destroy",
		    [](void *data, calldata_t *cd) {
			    // The constructor tries to take a reference. The object is already being
			    // destroyed, so the result has to be empty.
			    VYNSource dying(static_cast<vyn_source_t *>(calldata_get_data(cd, "source")));
			    static_cast<Seen *>(data)->empty = !dying;
		    },
		    &seen);
	}
	EXPECT_TRUE(seen.empty);
	EXPECT_FALSE(GetStrongRef(weak));
}

TEST_F(EngineRefsTest, SceneItemCopiesKeepTheItemAndQueuedCopiesTravel)
{
	VYNScene scene = Adopt(vyn_scene_create("Refs scene"));
	VYNSource source = Adopt(vyn_source_create("image_source", "Refs item", nullptr, nullptr));
	// No Adopt here: the scene owns the item it returns, and the reference takes one of its own.
	VYNSceneItem item = vyn_scene_add(scene, source);
	ASSERT_TRUE(item);

	QVariant carried = QVariant::fromValue(item);
	// With the item removed and the variable cleared, the copy in the variant is what keeps it
	// alive.
	vyn_sceneitem_remove(item);
	item = nullptr;
	// The queued copy still holds the item.
	EXPECT_EQ(vyn_sceneitem_get_source(carried.value<VYNSceneItem>()), source.Get());
	// Connections made by signature string look types up by name, so these names must match the
	// spelling in signal declarations.
	EXPECT_STREQ(QMetaType::fromType<VYNSource>().name(), "VYNSource");
	EXPECT_STREQ(QMetaType::fromType<VYNSceneItem>().name(), "VYNSceneItem");
}

TEST(ConfigHandleTest, OpeningAgainClosesTheFirstFile)
{
	TempRoot root;
	const QString first = root.home() + "/first.ini";
	const QString second = root.home() + "/second.ini";
	ASSERT_TRUE(TempRoot::writeFile(first, "[A]\nkey=1\n"));
	ASSERT_TRUE(TempRoot::writeFile(second, "[A]\nkey=2\n"));

	ConfigHandle config;
	ASSERT_EQ(config.Open(QFile::encodeName(first).constData(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
	EXPECT_EQ(config_get_int(config, "A", "key"), 1);

	// The same handle is used again without closing it. Reading 2 shows that it now points to the
	// second file.
	ASSERT_EQ(config.Open(QFile::encodeName(second).constData(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
	EXPECT_EQ(config_get_int(config, "A", "key"), 2);

	EXPECT_NE(config.Open(QFile::encodeName(root.home() + "/missing.ini").constData(), CONFIG_OPEN_EXISTING),
		  CONFIG_SUCCESS);
	// A failed open leaves the handle empty; the second file does not stay behind in it.
	EXPECT_EQ(config.Get(), nullptr);
}

} // namespace

TEST_F(EngineRefsTest, OutputEncoderAndServiceReferencesReleaseOnScopeExit)
{
	VYNOutput output = Adopt(vyn_output_create("rtmp_output", "refs_stream", nullptr, nullptr));
	VYNEncoder encoder = Adopt(vyn_video_encoder_create("vyn_x264", "refs_video", nullptr, nullptr));
	VYNService service = Adopt(vyn_service_create("rtmp_common", "refs_service", nullptr, nullptr));
	ASSERT_TRUE(output && encoder && service);

	// The weak reference lets the test ask for the output after its strong references are gone. It
	// is a bare handle and has to be released by hand.
	vyn_weak_output_t *weak = vyn_output_get_weak_output(output);
	{
		VYNOutput copy = output;
		EXPECT_EQ(copy.Get(), output.Get());
	}
	output = nullptr;
	// The copy went with its scope, the last reference with the assignment.
	vyn_output_t *gone = vyn_weak_output_get_output(weak);
	EXPECT_EQ(gone, nullptr);
	// If the check above failed, gone is a strong reference taken by the lookup and is given back
	// here.
	vyn_output_release(gone);
	vyn_weak_output_release(weak);
}
