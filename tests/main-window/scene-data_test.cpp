/*
 * Checks how the main window empties its scene data, builds a default collection and puts audio
 * devices on output channels. The helpers ask the engine itself which sources, scenes and channels
 * exist, so the results are judged there and not by the window's lists. Clearing is also judged by
 * its log lines, by the save hold count and by the flag that tells of sources which outlived it. A
 * handle kept by a test counts as an outside owner, so tests that expect a complete clearing drop
 * theirs first.
 */
#include "collection-fixture.hpp"
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "shell/vyn-app.hpp"
#include "ui_VYNBasic.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QSpinBox>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string Dashes(48, '-');

std::vector<std::string> SourceNames()
{
	std::vector<std::string> names;
	// The callback is a lambda without captures, so the vector reaches it through the untyped
	// parameter. Returning true goes on to the next source; false would cut the list short.
	vyn_enum_sources(
	    [](void *param, vyn_source_t *source) {
		    static_cast<std::vector<std::string> *>(param)->push_back(vyn_source_get_name(source));
		    return true;
	    },
	    &names);
	return names;
}

std::vector<std::string> SceneNames()
{
	std::vector<std::string> names;
	vyn_enum_scenes(
	    [](void *param, vyn_source_t *source) {
		    static_cast<std::vector<std::string> *>(param)->push_back(vyn_source_get_name(source));
		    return true;
	    },
	    &names);
	return names;
}

VYNSource Channel(uint32_t channel)
{
	// Empty when nothing is on the channel, which is what the EXPECT_FALSE checks rely on.
	return Adopt(vyn_get_output_source(channel));
}

std::string DeviceId(vyn_source_t *source)
{
	VYNData settings = Adopt(vyn_source_get_settings(source));
	return vyn_data_get_string(settings, "device_id");
}

using SceneDataTest = CollectionTest;

// The cursor shapes a widget was given, in order.
struct CursorChanges : QObject {
	std::vector<Qt::CursorShape> shapes;
	bool eventFilter(QObject *watched, QEvent *event) override
	{
		if (event->type() == QEvent::CursorChange)
			shapes.push_back(static_cast<QWidget *>(watched)->cursor().shape());
		// False passes the event on, so the filter only watches and the widget still handles the
		// change.
		return false;
	}
};

} // namespace

TEST_F(SceneDataTest, ClearingRemovesEverySceneSourceAndChannelAndReleasesTheHold)
{
	vyn_scene_t *scene = vyn_scene_create("Scene A");
	VYNSource colour = Adopt(vyn_source_create("color_source", "Colour", nullptr, nullptr));
	vyn_scene_add(scene, colour);
	// The test's handle has to go before clearing, or the colour source would outlive it as "Kept"
	// does further down.
	colour = nullptr;
	main->ResetAudioDevice(InputAudioSourceId(), "default", "Mic", 3);
	vyn_scene_release(scene);
	ASSERT_FALSE(SourceNames().empty());

	LogCapture log;
	main->ClearSceneData();

	EXPECT_TRUE(SourceNames().empty());
	EXPECT_TRUE(SceneNames().empty());
	EXPECT_FALSE(Channel(3));
	EXPECT_EQ(main->SaveHoldCount(), 0);
	EXPECT_FALSE(main->ClearLeakDetected());
	const auto texts = log.texts();
	auto cleared = std::find(texts.begin(), texts.end(), "All scene data cleared");
	ASSERT_NE(cleared, texts.end());
	// Makes sure a line follows before the next check reads it.
	ASSERT_NE(cleared + 1, texts.end());
	EXPECT_EQ(*(cleared + 1), Dashes);
}

TEST_F(SceneDataTest, TheBusyCursorShowsOnlyWhileThereIsSomethingToRemove)
{
	CursorChanges changes;
	main->installEventFilter(&changes);

	// Nothing exists yet, so not even a short change to the busy cursor and back may be seen.
	main->ClearSceneData();
	EXPECT_TRUE(changes.shapes.empty());

	vyn_scene_release(vyn_scene_create("Scene A"));
	main->ClearSceneData();
	ASSERT_FALSE(changes.shapes.empty());
	// Only the first and last shapes are fixed; what comes between them is left open.
	EXPECT_EQ(changes.shapes.front(), Qt::WaitCursor);
	EXPECT_EQ(changes.shapes.back(), Qt::ArrowCursor);
	EXPECT_TRUE(SceneNames().empty());
	main->removeEventFilter(&changes);
}

TEST_F(SceneDataTest, SourceKeptAliveOutsideIsLoggedOnceAndStopsSavingAndLoading)
{
	// Held to the end of the test, so no clearing can destroy this source.
	VYNSource kept = Adopt(vyn_source_create("color_source", "Kept", nullptr, nullptr));

	LogCapture log;
	main->ClearSceneData();
	EXPECT_TRUE(main->ClearLeakDetected());
	// The hold taken for clearing stays in place here, while a complete clearing ends with a count
	// of 0.
	EXPECT_EQ(main->SaveHoldCount(), 1);
	EXPECT_TRUE(log.contains("Not all sources were cleared when clearing scene data:\n\n- Kept\n", LOG_ERROR));

	// The source is still alive, so this run meets the same leftover again and must not log it a
	// second time.
	main->ClearSceneData();
	EXPECT_EQ(log.count("Not all sources were cleared"), 1u);

	main->SaveProject();
	main->SaveProjectNow();
	// Runs queued work first, so that a postponed save would already have written its file when
	// the check looks for it.
	QCoreApplication::processEvents();
	EXPECT_FALSE(QFileInfo::exists(CollectionPath()));

	// A load is refused with the critical box, and builds nothing.
	VYNData doc = Adopt(vyn_data_create_from_json(
	    R"({"current_scene":"Loaded","sources":[{"id":"scene","name":"Loaded","settings":{}}]})"));
	ModalAnswerer answers;
	answers.pressRole(QMessageBox::AcceptRole);
	// Shown first, so that the later visibility check proves the refused load hid the window.
	main->show();
	vyn_data_addref(doc); // LoadData takes a reference over
	main->LoadData(doc, CollectionFile().c_str());
	ASSERT_EQ(answers.seen().size(), 1);
	EXPECT_EQ(answers.seen()[0].title, "Source Cleanup Error");
	EXPECT_FALSE(main->isVisible());
	EXPECT_EQ(SceneNames(), std::vector<std::string>{});
	EXPECT_FALSE(QFileInfo::exists(CollectionPath()));
}

TEST_F(SceneDataTest, DefaultCollectionWithoutFirstRunHasOneSceneAndNoDevices)
{
	main->CreateDefaultScene(false);

	EXPECT_EQ(SceneNames(), std::vector<std::string>{"Scene"});
	EXPECT_EQ(main->ui->transitionDuration->value(), 300);
	EXPECT_STREQ(vyn_source_get_name(main->GetCurrentTransition()), "Fade");
	VYNDataArray quick = Adopt(main->SaveQuickTransitions());
	EXPECT_EQ(vyn_data_array_count(quick), 3u);
	VYNSource current = main->GetCurrentSceneSource();
	ASSERT_TRUE(current);
	EXPECT_STREQ(vyn_source_get_name(current), "Scene");
	for (uint32_t channel = 1; channel <= 6; channel++)
		EXPECT_FALSE(Channel(channel)) << channel;
	EXPECT_EQ(main->SaveHoldCount(), 0);
}

TEST_F(SceneDataTest, FirstRunCreatesTheDevicesThePlatformHas)
{
	// One entry serves both kinds of device; passing a count of 0 below means that the platform
	// has none.
	const standin_list_item device[] = {{"Default", "default"}};
	struct Case {
		bool desktop, microphone;
	};
	// The window is reused, so the order matters: the second case expects channel 1 to be empty
	// although the first put a desktop device there.
	for (Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
		SCOPED_TRACE(std::to_string(c.desktop) + std::to_string(c.microphone));
		standin_set_capture_devices(OutputAudioSourceId(), device, c.desktop ? 1 : 0);
		standin_set_capture_devices(InputAudioSourceId(), device, c.microphone ? 1 : 0);

		main->CreateDefaultScene(true);

		VYNSource desktop = Channel(1);
		VYNSource microphone = Channel(3);
		ASSERT_EQ(bool(desktop), c.desktop);
		ASSERT_EQ(bool(microphone), c.microphone);
		if (desktop) {
			EXPECT_STREQ(vyn_source_get_name(desktop), "Desktop Audio");
			EXPECT_STREQ(vyn_source_get_id(desktop), OutputAudioSourceId());
			EXPECT_EQ(DeviceId(desktop), "default");
		}
		if (microphone) {
			EXPECT_STREQ(vyn_source_get_name(microphone), "Mic/Aux");
			EXPECT_STREQ(vyn_source_get_id(microphone), InputAudioSourceId());
		}
	}
}

TEST_F(SceneDataTest, ResetAudioDeviceSetsChangesAndClearsAChannel)
{
	const char *mic = InputAudioSourceId();

	// Disabling a channel that is already empty creates nothing.
	main->ResetAudioDevice(mic, "disabled", "Mic", 4);
	EXPECT_FALSE(Channel(4));

	main->ResetAudioDevice(mic, "dev-1", "Mic", 4);
	VYNSource first = Channel(4);
	ASSERT_TRUE(first);
	EXPECT_STREQ(vyn_source_get_name(first), "Mic");
	EXPECT_EQ(DeviceId(first), "dev-1");

	// The same device again leaves the source alone, so the new name is ignored.
	main->ResetAudioDevice(mic, "dev-1", "Other name", 4);
	EXPECT_EQ(Channel(4).Get(), first.Get());
	EXPECT_STREQ(vyn_source_get_name(first), "Mic");

	main->ResetAudioDevice(mic, "dev-2", "Mic", 4);
	// The handle in first keeps the old source alive, so an equal address really means the same
	// source and not a new one in its place.
	EXPECT_EQ(Channel(4).Get(), first.Get());
	EXPECT_EQ(DeviceId(first), "dev-2");

	// A taken name gets a number.
	main->ResetAudioDevice(mic, "dev-3", "Mic", 5);
	// Channel 4 holds "Mic" and channel 5 took "Mic (2)", so the third source ends up as "Mic
	// (3)".
	main->ResetAudioDevice(mic, "dev-4", "Mic", 6);
	EXPECT_STREQ(vyn_source_get_name(Channel(5)), "Mic (2)");
	EXPECT_STREQ(vyn_source_get_name(Channel(6)), "Mic (3)");

	// The source itself lives on through first; only the channel has to be empty.
	main->ResetAudioDevice(mic, "disabled", "Mic", 4);
	EXPECT_FALSE(Channel(4));
}
