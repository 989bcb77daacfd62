/*
 * Checks that engine signals raised on another thread run the window's slots on the UI thread,
 * with the right source and names. SignalWindow declares the slots and stores each call in a
 * locked list; EngineSignalsTest connects it through InitVYNCallbacks before a test begins. A test
 * changes a source or raises a signal by hand with Emit, often on a worker, then reads a copy of
 * the list. The last test leaves signals aside and compares the vertices recorded while the
 * preview primitives are built.
 */
#include "harness/log-capture.hpp"
#include "main-window/profile-test-window.hpp"

#include <callback/calldata.h>
#include <graphics/graphics.h>
#include <vyn-render.h>
#include <vyn-scene.h>
#include <vyn-source.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <cmath>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records the slots the engine signals reach by name, with the thread each one ran on.
class SignalWindow : public ProfileTestWindow {
	Q_OBJECT

public:
	using ProfileTestWindow::ProfileTestWindow;

	// Holds copies of the names, so an entry stays readable after the source is renamed or
	// released. The two rename fields are empty for slots other than RenameSources.
	struct Call {
		std::string slot;
		std::string source;
		std::string newName, prevName;
		bool onUiThread;
	};

	std::vector<Call> Calls() const
	{
		std::lock_guard lock(mutex);
		return calls;
	}
	// Searches the copy that Calls returns and must not take the lock itself: std::mutex is not
	// recursive, and Calls locks it.
	bool Seen(const std::string &slot, const std::string &source) const
	{
		for (const Call &call : Calls())
			if (call.slot == slot && call.source == source)
				return true;
		return false;
	}
	void Clear()
	{
		std::lock_guard lock(mutex);
		calls.clear();
	}

public slots:
	void AddScene(VYNSource source) { Record("AddScene", source); }
	void RemoveScene(VYNSource source) { Record("RemoveScene", source); }
	void ActivateAudioSource(VYNSource source) { Record("ActivateAudioSource", source); }
	void DeactivateAudioSource(VYNSource source) { Record("DeactivateAudioSource", source); }
	void RenameSources(VYNSource source, QString newName, QString prevName)
	{
		Record("RenameSources", source, newName.toStdString(), prevName.toStdString());
	}

private:
	void Record(const char *slot, vyn_source_t *source, std::string newName = {}, std::string prevName = {})
	{
		// The name is read when the slot runs, so a rename is recorded with the new name as its
		// source.
		const char *name = vyn_source_get_name(source);
		std::lock_guard lock(mutex);
		calls.push_back({slot, name ? name : "", std::move(newName), std::move(prevName),
				 QThread::currentThread() == QCoreApplication::instance()->thread()});
	}

	mutable std::mutex mutex;
	std::vector<Call> calls;
};

struct EngineSignalsTest : ProfileTest {
	std::unique_ptr<SignalWindow> window;

	void SetUp() override
	{
		ProfileTest::SetUp();
		window = std::make_unique<SignalWindow>(global);
		window->InitVYNCallbacks();
	}
	void TearDown() override
	{
		window.reset();
		ProfileTest::TearDown();
	}

	// Runs work on a thread of its own while the UI thread keeps serving events.
	static void OnWorker(const std::function<void()> &work)
	{
		QThread *thread = QThread::create(work);
		// The UI thread has to run an event loop here: a worker's signal can wait for its slot to
		// finish on this thread, and a plain wait() would then block both for good.
		QEventLoop loop;
		QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
		thread->start();
		loop.exec();
		// finished is emitted while the thread is still winding down, and a QThread must not be
		// deleted before it has ended.
		thread->wait();
		delete thread;
		// Delivers calls that were queued without waiting, so they are in the record when OnWorker
		// returns.
		QCoreApplication::processEvents();
	}

	// Raises the signal without changing the source's own state: after a hand-made
	// "source_activate" the source still counts as inactive.
	static void Emit(const char *signal, vyn_source_t *source)
	{
		calldata_t cd;
		calldata_init(&cd);
		calldata_set_data(&cd, "source", source);
		signal_handler_signal(vyn_get_signal_handler(), signal, &cd);
		calldata_free(&cd);
	}
};

} // namespace

TEST_F(EngineSignalsTest, SceneCreatedOnAWorkerIsListedBeforeItsCreatorGoesOn)
{
	bool seenWhenCreated = false;
	VYNScene scene;
	OnWorker([&] {
		scene = Adopt(vyn_scene_create("Worker Scene"));
		// Read on the worker straight after creation returns, so true means that the creating
		// thread waited for the slot.
		seenWhenCreated = window->Seen("AddScene", "Worker Scene");
	});
	EXPECT_TRUE(seenWhenCreated);
	const auto calls = window->Calls();
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_TRUE(calls[0].onUiThread);

	// On the UI thread itself the slot runs at once, inside the creating call.
	VYNScene local = Adopt(vyn_scene_create("Local Scene"));
	EXPECT_TRUE(window->Seen("AddScene", "Local Scene"));
	EXPECT_TRUE(window->Calls().back().onUiThread);
}

TEST_F(EngineSignalsTest, RemovalAndRenameOnAWorkerReachTheUiThread)
{
	VYNScene scene = Adopt(vyn_scene_create("Old Name"));
	VYNSource color = Adopt(vyn_source_create("color_source_v3", "Colour", nullptr, nullptr));
	// Drops the AddScene call that creating the scene recorded, so the counts below start at the
	// rename.
	window->Clear();
	LogCapture log;

	OnWorker([&] {
		vyn_source_set_name(vyn_scene_get_source(scene), "New Name");
		vyn_source_remove(vyn_scene_get_source(scene));
		vyn_source_remove(color); // not a scene: nothing
	});

	const auto calls = window->Calls();
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].slot, "RenameSources");
	EXPECT_EQ(calls[0].source, "New Name");
	EXPECT_EQ(calls[0].newName, "New Name");
	EXPECT_EQ(calls[0].prevName, "Old Name");
	EXPECT_EQ(calls[1].slot, "RemoveScene");
	for (const auto &call : calls)
		EXPECT_TRUE(call.onUiThread) << call.slot;
	EXPECT_TRUE(log.contains("Source 'Old Name' renamed to 'New Name'", LOG_INFO));
}

TEST_F(EngineSignalsTest, OnlySourcesWithAudioReachTheMixer)
{
	VYNSource mic = Adopt(vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr));
	VYNSource color = Adopt(vyn_source_create("color_source_v3", "Colour", nullptr, nullptr));
	window->Clear();

	struct Case {
		const char *signal;
		vyn_source_t *source;
		const char *slot; // null: nothing invoked
	};
	// source_audio_activate counts only for a source that is already active, while
	// source_audio_deactivate is passed on even for the inactive colour source.
	for (const Case &c : {
		 Case{"source_activate", mic, "ActivateAudioSource"},
		 Case{"source_activate", color, nullptr},
		 Case{"source_deactivate", mic, "DeactivateAudioSource"},
		 Case{"source_deactivate", color, nullptr},
		 Case{"source_audio_activate", mic, nullptr}, // not active
		 Case{"source_audio_deactivate", color, "DeactivateAudioSource"},
		 Case{"source_create", color, nullptr},
		 Case{"source_remove", color, nullptr},
	     }) {
		window->Clear();
		OnWorker([&] { Emit(c.signal, c.source); });
		const auto calls = window->Calls();
		if (!c.slot) {
			EXPECT_TRUE(calls.empty()) << c.signal << " " << vyn_source_get_name(c.source);
			continue;
		}
		ASSERT_EQ(calls.size(), 1u) << c.signal;
		EXPECT_EQ(calls[0].slot, c.slot) << c.signal;
		EXPECT_EQ(calls[0].source, vyn_source_get_name(c.source)) << c.signal;
		EXPECT_TRUE(calls[0].onUiThread) << c.signal;
	}

	// With its active count raised, the signal that was ignored in the table now gets through.
	// Clear drops whatever raising the count recorded itself.
	vyn_source_inc_active(mic);
	window->Clear();
	OnWorker([&] { Emit("source_audio_activate", mic); });
	EXPECT_TRUE(window->Seen("ActivateAudioSource", "Mic"));
	vyn_source_dec_active(mic);
}

TEST_F(EngineSignalsTest, ClearingTheConnectionsStopsTheCalls)
{
	ASSERT_EQ(window->EngineSignalCount(), 7u);
	window->DisconnectEngineSignals();
	VYNScene scene = Adopt(vyn_scene_create("After"));
	// Gives a call still in the queue its chance to arrive before the list is checked as empty.
	QCoreApplication::processEvents();
	EXPECT_TRUE(window->Calls().empty());
}

TEST_F(EngineSignalsTest, PrimitivesAreTheUnitShapesOfThePreview)
{
	standin_gs_clear();
	standin_gs_record(true);
	window->InitPrimitives();
	standin_gs_record(false);

	std::vector<standin_gs_command> commands(4096);
	commands.resize(standin_gs_commands(commands.data(), commands.size()));
	std::vector<std::vector<std::pair<float, float>>> saved;
	for (const auto &command : commands) {
		if (std::string(command.name) != "gs_render_save")
			continue;
		auto &points = saved.emplace_back();
		for (size_t i = 0; i < command.vertex_count; ++i)
			points.emplace_back(command.vertices[i].x, command.vertices[i].y);
	}

	using Points = std::vector<std::pair<float, float>>;
	const std::vector<gs_vertbuffer_t *> buffers = window->PreviewPrimitives();
	ASSERT_EQ(buffers.size(), 12u);
	for (gs_vertbuffer_t *buffer : buffers)
		EXPECT_NE(buffer, nullptr);
	ASSERT_EQ(saved.size(), 12u);

	EXPECT_EQ(saved[0], (Points{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
	EXPECT_EQ(saved[3], (Points{{1, 0}, {1, 1}}));
	EXPECT_EQ(saved[4], (Points{{0, 1}, {1, 1}}));
	// Five points close a rectangle 0.675 wide and 0.9 high. Stretched over a 16:9 picture that is
	// 10.8 by 8.1, or 4:3.
	EXPECT_EQ(saved[8],
		  (Points{{0.1625f, 0.05f}, {0.8375f, 0.05f}, {0.8375f, 0.95f}, {0.1625f, 0.95f}, {0.1625f, 0.05f}}));
	EXPECT_EQ(saved[11], (Points{{1, 0.5f}, {0.9f, 0.5f}}));

	const Points &circle = saved[5];
	// Twenty steps of 18 degrees plus the repeated first point. Index 5 is at 5 x 18 = 90 degrees,
	// hence (0, 1); the closing point must equal the first exactly.
	ASSERT_EQ(circle.size(), 21u);
	EXPECT_EQ(circle.front(), circle.back());
	EXPECT_EQ(circle.front(), (std::pair<float, float>{1, 0}));
	EXPECT_NEAR(circle[5].first, 0, 1e-6);
	EXPECT_NEAR(circle[5].second, 1, 1e-6);

	window->DestroyPrimitives();
	for (gs_vertbuffer_t *buffer : window->PreviewPrimitives())
		EXPECT_EQ(buffer, nullptr);
}

#include "engine-signals_test.moc"
