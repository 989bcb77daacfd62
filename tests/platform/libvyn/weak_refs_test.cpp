/*
 * Checks that a weak handle answers null once the last strong reference to its object is gone, and
 * that the handle itself stays usable until it is released. A table of type-erased functions gives
 * the object kinds one shape, so a single test can race lookups against the final release for all
 * of them. A second test holds the destroy queue still to look at the time between a source's last
 * release and its freeing. Strong and weak references are given back separately throughout.
 */
#include "scene-test-support.hpp"

#include <atomic>
#include <functional>
#include <thread>

namespace {

using WeakRefsTest = SceneTest;

// The reference calls of one object kind, reached through its weak handle.
struct Kind {
	const char *name;
	// Hands over one strong reference, which the caller gives back through `release`.
	std::function<void *()> create;
	std::function<void *(void *)> weakOf;
	// A non-null answer is a new strong reference and needs its own `release`; null means that the
	// object is gone.
	std::function<void *(void *)> strongOf; // from the weak handle
	std::function<void(void *)> release;
	std::function<void(void *)> releaseWeak;
};

// Passing through void * removes the type checks, so each row must cast back to the type its own
// `create` and `weakOf` produced; a mix-up would still compile.
std::vector<Kind> kinds()
{
	return {
	    {"source",
	     [] { return static_cast<void *>(vyn_source_create("color_source", "Weak colour", nullptr, nullptr)); },
	     [](void *o) { return static_cast<void *>(vyn_source_get_weak_source(static_cast<vyn_source_t *>(o))); },
	     [](void *w) {
		     return static_cast<void *>(vyn_weak_source_get_source(static_cast<vyn_weak_source_t *>(w)));
	     },
	     [](void *o) { vyn_source_release(static_cast<vyn_source_t *>(o)); },
	     [](void *w) { vyn_weak_source_release(static_cast<vyn_weak_source_t *>(w)); }},
	    {"scene", [] { return static_cast<void *>(vyn_scene_get_source(vyn_scene_create("Weak scene"))); },
	     [](void *o) { return static_cast<void *>(vyn_source_get_weak_source(static_cast<vyn_source_t *>(o))); },
	     [](void *w) {
		     // A scene is represented by its source here, so the row uses the source calls
		     // throughout and the scene pointer is not kept.
		     return static_cast<void *>(vyn_weak_source_get_source(static_cast<vyn_weak_source_t *>(w)));
	     },
	     [](void *o) { vyn_source_release(static_cast<vyn_source_t *>(o)); },
	     [](void *w) { vyn_weak_source_release(static_cast<vyn_weak_source_t *>(w)); }},
	    {"generic object",
	     [] { return static_cast<void *>(vyn_source_create("image_source", "Weak image", nullptr, nullptr)); },
	     [](void *o) { return static_cast<void *>(vyn_object_get_weak_object(static_cast<vyn_object_t *>(o))); },
	     [](void *w) {
		     // The object is a source, but this row reaches it through the generic object calls.
		     // That relies on a source's address also being valid as a vyn_object_t.
		     return static_cast<void *>(vyn_weak_object_get_object(static_cast<vyn_weak_object_t *>(w)));
	     },
	     [](void *o) { vyn_object_release(static_cast<vyn_object_t *>(o)); },
	     [](void *w) { vyn_weak_object_release(static_cast<vyn_weak_object_t *>(w)); }},
	    {"output",
	     [] { return static_cast<void *>(vyn_output_create("ffmpeg_muxer", "weak_output", nullptr, nullptr)); },
	     [](void *o) { return static_cast<void *>(vyn_output_get_weak_output(static_cast<vyn_output_t *>(o))); },
	     [](void *w) {
		     return static_cast<void *>(vyn_weak_output_get_output(static_cast<vyn_weak_output_t *>(w)));
	     },
	     [](void *o) { vyn_output_release(static_cast<vyn_output_t *>(o)); },
	     [](void *w) { vyn_weak_output_release(static_cast<vyn_weak_output_t *>(w)); }},
	    {"encoder",
	     [] { return static_cast<void *>(vyn_video_encoder_create("vyn_x264", "weak_encoder", nullptr, nullptr)); },
	     [](void *o) { return static_cast<void *>(vyn_encoder_get_weak_encoder(static_cast<vyn_encoder_t *>(o))); },
	     [](void *w) {
		     return static_cast<void *>(vyn_weak_encoder_get_encoder(static_cast<vyn_weak_encoder_t *>(w)));
	     },
	     [](void *o) { vyn_encoder_release(static_cast<vyn_encoder_t *>(o)); },
	     [](void *w) { vyn_weak_encoder_release(static_cast<vyn_weak_encoder_t *>(w)); }},
	    {"service",
	     [] { return static_cast<void *>(vyn_service_create("rtmp_custom", "weak_service", nullptr, nullptr)); },
	     [](void *o) { return static_cast<void *>(vyn_service_get_weak_service(static_cast<vyn_service_t *>(o))); },
	     [](void *w) {
		     return static_cast<void *>(vyn_weak_service_get_service(static_cast<vyn_weak_service_t *>(w)));
	     },
	     [](void *o) { vyn_service_release(static_cast<vyn_service_t *>(o)); },
	     [](void *w) { vyn_weak_service_release(static_cast<vyn_weak_service_t *>(w)); }},
	};
}

} // namespace

// One thread keeps taking and dropping strong references through the weak handle while the
// last strong one goes elsewhere; the sanitised build turns any read of the freed object into
// a failure.
TEST_F(WeakRefsTest, EveryKindAnswersNullAfterItsObjectIsFreedWhileAnotherThreadKeepsAsking)
{
	for (const Kind &kind : kinds()) {
		SCOPED_TRACE(kind.name);
		// The outcome depends on thread timing, so each of the six kinds is raced twenty times,
		// 120 objects in total.
		for (int round = 0; round < 20; ++round) {
			void *object = kind.create();
			ASSERT_NE(object, nullptr);
			void *weak = kind.weakOf(object);
			ASSERT_NE(weak, nullptr);

			std::atomic<bool> started{false};
			std::atomic<bool> sawNull{false};
			std::thread asker([&] {
				started = true;
				// Null is the one way out of this loop. A handle that went on giving strong
				// references would hang the join below rather than fail an expectation.
				for (;;) {
					void *strong = kind.strongOf(weak);
					if (!strong) {
						sawNull = true;
						return;
					}
					// If the releasing thread has already let go, this release is the one that
					// ends the object, so destruction can begin on either thread.
					kind.release(strong);
				}
			});
			// Makes sure the asking thread is running before the release begins, so that the two
			// have a chance to overlap.
			while (!started)
				std::this_thread::yield();
			// The last strong reference goes on yet another thread.
			std::thread releaser([&] { kind.release(object); });
			releaser.join();
			asker.join();
			EXPECT_TRUE(sawNull);

			// Draining the queue makes sure the object has really been freed, so the next lookup
			// relies on the weak handle alone.
			vyn_wait_for_destroy_queue();
			EXPECT_EQ(kind.strongOf(weak), nullptr) << "after the destroy queue ran";
			kind.releaseWeak(weak);
		}
	}
}

// Sources are freed on the destroy queue's thread: held there, the weak handle already answers
// null; let go, the weak handle outlives the freed object.
TEST_F(WeakRefsTest, SourceWeakHandlesOutliveDestructionOnTheDestroyQueue)
{
	vyn_source_t *source = vyn_source_create("color_source", "Queued", nullptr, nullptr);
	vyn_weak_source_t *weak = vyn_source_get_weak_source(source);
	// A second weak handle to the same source, taken through the generic calls; it is counted
	// apart from the first and released separately at the end.
	vyn_weak_object_t *weakObject = vyn_object_get_weak_object(reinterpret_cast<vyn_object_t *>(source));

	// Paused before the release; otherwise the queue could free the source before its length is
	// read.
	standin_destroy_queue_pause(true);
	vyn_source_release(source);
	EXPECT_EQ(standin_destroy_queue_length(), 1u);
	// The source still waits in the queue here, so null follows from the lost strong reference and
	// not from the freeing.
	EXPECT_EQ(vyn_weak_source_get_source(weak), nullptr);
	EXPECT_EQ(vyn_weak_object_get_object(weakObject), nullptr);

	std::atomic<bool> stop{false};
	std::atomic<int> nonNull{0};
	// Keeps asking while the queue is let go, so lookups overlap the freeing. Hits are counted and
	// judged after the join, on the test's own thread.
	std::thread asker([&] {
		while (!stop)
			if (vyn_source_t *s = vyn_weak_source_get_source(weak)) {
				++nonNull;
				vyn_source_release(s);
			}
	});
	standin_destroy_queue_pause(false);
	vyn_wait_for_destroy_queue();
	EXPECT_EQ(standin_destroy_queue_length(), 0u);
	// Set after the queue has drained, so the asking thread covers the whole destruction.
	stop = true;
	asker.join();
	EXPECT_EQ(nonNull, 0);
	EXPECT_EQ(vyn_weak_source_get_source(weak), nullptr);
	EXPECT_EQ(vyn_weak_object_get_object(weakObject), nullptr);
	vyn_weak_source_release(weak);
	vyn_weak_object_release(weakObject);
}
