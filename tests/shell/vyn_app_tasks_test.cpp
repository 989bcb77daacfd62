#include "harness/temp-root.hpp"
#include "shell/http-request.hpp"
#include "shell/vyn-app.hpp"

#include <vyn.h>
#include <standin/base-control.h>
#include <standin/data-control.h>

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Stands in for the application object: the same slot, reached by the same name.
class TaskTarget : public QObject {
	Q_OBJECT

public slots:
	// Being reached by name, a changed name or parameter type would show up only at run time, not
	// when compiling.
	void Exec(VoidFunc func) { func(); }
};

// Atomic because a task may write these on one thread while the test reads them on another.
struct TaskRecord {
	std::atomic<int> runs{0};
	std::atomic<bool> onUiThread{false};
};

// The thread flag is set before the count goes up, so whoever sees the new count also sees the
// flag for that run.
void RecordTask(void *param)
{
	auto *record = static_cast<TaskRecord *>(param);
	record->onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
	record->runs++;
}

TEST(VYNAppTasksTest, WaitingTaskFromAnotherThreadRunsOnTheUiThreadBeforeTheCallReturns)
{
	TaskTarget target;
	TaskRecord record;
	std::atomic<bool> done{false};
	int runsWhenReturned = -1;
	std::thread engine([&]() {
		PostUiTask(&target, RecordTask, &record, true);
		// Read on the engine thread right after the call, which proves the task had run by then.
		// The plain int may be read by the test once the thread is joined.
		runsWhenReturned = record.runs;
		done = true;
	});
	// The UI thread has to keep taking events here. Joining at once would deadlock, as the engine
	// thread waits for a task that only this thread can run.
	while (!done)
		QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
	engine.join();
	EXPECT_EQ(runsWhenReturned, 1);
	EXPECT_TRUE(record.onUiThread);
}

TEST(VYNAppTasksTest, TaskWithoutWaitIsQueuedFromAnotherThread)
{
	TaskTarget target;
	TaskRecord record;
	std::thread engine([&]() { PostUiTask(&target, RecordTask, &record, false); });
	// Joining before any events are taken works only because the call does not wait for its task.
	engine.join();
	EXPECT_EQ(record.runs, 0) << "nothing ran before the UI thread took its events";
	QCoreApplication::processEvents();
	EXPECT_EQ(record.runs, 1);
	EXPECT_TRUE(record.onUiThread);
}

TEST(VYNAppTasksTest, TasksPostedOnTheUiThreadRunAtOnce)
{
	TaskTarget target;
	TaskRecord record;
	PostUiTask(&target, RecordTask, &record, true);
	EXPECT_EQ(record.runs, 1) << "a waiting task on its own thread cannot wait for itself";
	PostUiTask(&target, RecordTask, &record, false);
	EXPECT_EQ(record.runs, 2);
}

TEST(VYNAppTasksTest, ScopedProfileClosesItsSectionOnce)
{
	standin_reset();
	{
		ScopedProfile section("VYNApp::AppInit");
		section.Stop();
		section.Stop();
	}
	{
		ScopedProfile section("VYNApp::VYNInit");
	}
	const standin_profiler_event *events = nullptr;
	const size_t count = standin_profiler_events(&events);
	// Two sections with one start and one end each give four events. A repeated Stop, or a
	// destructor that closed a stopped section again, would add more.
	ASSERT_EQ(count, 4u);
	EXPECT_TRUE(events[0].start);
	EXPECT_STREQ(events[0].name, "VYNApp::AppInit");
	EXPECT_FALSE(events[1].start);
	EXPECT_STREQ(events[2].name, "VYNApp::VYNInit");
	EXPECT_FALSE(events[3].start);
	EXPECT_TRUE(standin_profiler_balanced());
}

TEST(VYNAppTasksTest, SleepBlockIsActiveWhileItHasUsers)
{
	standin_reset();
	// Only a change between unused and used reaches the engine. The count below goes 0, 1, 2, 1,
	// 0, 1, and destruction ends the last use, which gives on, off, on, off.
	std::vector<bool> expected;
	{
		SleepBlock block("VYN Video/audio");
		block.End(); // at 0: nothing
		block.Begin();
		block.Begin();
		block.End();
		expected.push_back(true);
		EXPECT_EQ(block.Count(), 1);
		block.End();
		expected.push_back(false);
		block.Begin();
		expected.push_back(true);
	}
	expected.push_back(false); // destroyed while in use

	const standin_inhibit_call *calls = nullptr;
	const size_t count = standin_sleep_inhibit_calls(&calls);
	std::vector<bool> actives;
	for (size_t i = 0; i < count; i++) {
		actives.push_back(calls[i].active);
		EXPECT_STREQ(calls[i].reason, "VYN Video/audio");
	}
	EXPECT_EQ(actives, expected);
}

TEST(VYNAppTasksTest, HotkeyFocusTypeChoosesWhenBackgroundPressesCount)
{
	struct Case {
		const char *type; // null: not set
		bool whileActive;
		bool whileInactive;
	};
	// Names match in any letter case, and an unknown name acts like an unset one: presses count in
	// both states.
	const Case cases[] = {
	    {nullptr, true, true},
	    {"NeverDisableHotkeys", true, true},
	    {"DisableHotkeysInFocus", false, true},
	    {"disablehotkeysinfocus", false, true},
	    {"DisableHotkeysOutOfFocus", true, false},
	    {"DISABLEHOTKEYSOUTOFFOCUS", true, false},
	    {"Something else", true, true},
	};
	TempRoot root;
	const QByteArray path = (root.home() + "/global.ini").toUtf8();
	for (const Case &c : cases) {
		config_t *config = nullptr;
		ASSERT_EQ(config_open(&config, path.constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
		// A null type leaves the key unset, which is a different case from storing some text.
		if (c.type)
			config_set_string(config, "General", "HotkeyFocusType", c.type);
		const HotkeyFocusFlags flags = HotkeyFocusFlags::FromConfig(config);
		const char *name = c.type ? c.type : "(unset)";
		EXPECT_EQ(flags.whileActive, c.whileActive) << name;
		EXPECT_EQ(flags.whileInactive, c.whileInactive) << name;
		EXPECT_EQ(flags.BackgroundPresses(Qt::ApplicationActive), c.whileActive) << name;
		// Every state other than active follows the inactive flag, hidden and suspended included.
		for (Qt::ApplicationState state :
		     {Qt::ApplicationInactive, Qt::ApplicationHidden, Qt::ApplicationSuspended})
			EXPECT_EQ(flags.BackgroundPresses(state), c.whileInactive) << name;
		config_close(config);
	}
}

TEST(VYNAppTasksTest, VersionTextNamesTheRunningPlatform)
{
	const std::string engine = vyn_get_version_string();
	EXPECT_EQ(GetAppVersionString(false), engine);
	EXPECT_EQ(GetAppVersionString(true), engine + " (linux)");
	EXPECT_EQ(HttpUserAgentLine(), "User-Agent: vyn-basic " + engine + " (linux)");
}

TEST(VYNAppTasksTest, FreeFunctionsOfTheApplication)
{
	// Direct3D 11, in any letter case, gives an empty module name. The other names tried, the
	// empty one and null among them, fall back to the OpenGL module.
	for (const char *renderer : {"Direct3D 11", "direct3d 11", "DIRECT3D 11"})
		EXPECT_EQ(RenderModuleName(renderer), "") << renderer;
	for (const char *renderer : {"OpenGL", "", "Direct3D 9"})
		EXPECT_EQ(RenderModuleName(renderer), "libvyn-opengl.dylib") << renderer;
	EXPECT_EQ(RenderModuleName(nullptr), "libvyn-opengl.dylib");

	EXPECT_STREQ(InputAudioSourceId(), "coreaudio_input_capture");
	EXPECT_STREQ(OutputAudioSourceId(), "coreaudio_output_capture");
	EXPECT_FALSE(IsPortableMode());
}

} // namespace

#include "vyn_app_tasks_test.moc"
