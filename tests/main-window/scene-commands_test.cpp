#include "harness/eventually.hpp"
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/screenshot-obj.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree-model.hpp"
#include "widgets/vol-control.hpp"

#include <standin-control.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QAbstractItemModelTester>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct SceneCommandsTest : TempRootTest {
	SceneCommandsTest()
	{
		standin_reset();
		// Frames are drawn by hand.
		standin_set_frame_pump(0);
		main = std::make_unique<VYNBasic>();
		// As after start-up: saving and front-end events run.
		main->SetSaveHoldCount(0);
		// Registered after the window is built, so events raised during construction are not in
		// the list and tests can count from zero.
		vyn_frontend_add_event_callback(RecordEvent, this);
	}
	~SceneCommandsTest() override
	{
		// The callback holds a pointer to this fixture, so it goes first; events raised while the
		// window closes are then not recorded. Function and data must be the same pair as at
		// registration.
		vyn_frontend_remove_event_callback(RecordEvent, this);
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		standin_reset();
		// Comes last so that destruction still queued from this test is finished before the next
		// one starts.
		vyn_wait_for_destroy_queue();
	}

	// Static because the engine takes a plain function pointer; the fixture travels in the data
	// argument.
	static void RecordEvent(enum vyn_frontend_event event, void *data)
	{
		static_cast<SceneCommandsTest *>(data)->events << event;
	}

	// A scene as the engine's creation signal would bring it to the list.
	VYNScene AddScene(const char *name)
	{
		VYNScene scene = Adopt(vyn_scene_create(name));
		main->AddScene(VYNSource(vyn_scene_get_source(scene)));
		return scene;
	}

	// Touches the engine alone and tells the window nothing, so a row that appears afterwards
	// proves the window followed the engine. The scene may also be a group's inner scene.
	VYNSource AddSource(vyn_scene_t *scene, const char *name, const char *type = "color_source")
	{
		VYNSource source = Adopt(vyn_source_create(type, name, nullptr, nullptr));
		vyn_scene_add(scene, source);
		return source;
	}

	QStringList SceneNames() const
	{
		QStringList names;
		for (int i = 0; i < ui().scenes->count(); i++)
			names << ui().scenes->item(i)->text();
		return names;
	}

	// Reads the model rather than the row widgets, top row first. A group gives one entry for
	// itself, followed by its children while it is expanded.
	QStringList SourceRows() const
	{
		QStringList names;
		SourceTreeModel *stm = ui().sources->GetStm();
		for (int i = 0; i < stm->rowCount(); i++)
			names << stm->data(stm->index(i, 0), Qt::AccessibleTextRole).toString();
		return names;
	}

	QStringList StripNames() const
	{
		QStringList names;
		for (VolControl *strip : main->MixerStrips())
			names << strip->GetName();
		return names;
	}

	Ui::VYNBasic &ui() const { return *main->ui; }

	std::unique_ptr<VYNBasic> main;
	// Events in order of arrival, kept as ints; tests use count() on one kind instead of comparing
	// the whole sequence.
	QList<int> events;
};

} // namespace

TEST_F(SceneCommandsTest, SceneListFollowsTheEngineAndNewEntriesGoBelowTheCurrentOne)
{
	VYNScene a = AddScene("A");
	VYNScene b = AddScene("B");
	// No current row yet: each new entry lands on top.
	EXPECT_EQ(SceneNames(), (QStringList{"B", "A"}));

	// Makes B current. C must then take row 1, directly below B, and push A down to row 2.
	ui().scenes->setCurrentRow(0);
	VYNScene c = AddScene("C");
	EXPECT_EQ(SceneNames(), (QStringList{"B", "C", "A"}));
	EXPECT_EQ(ui().scenes->item(1)->data(Qt::UserRole).value<VYNScene>(), c);
	// One event for each of the three additions; the change of current row adds none.
	EXPECT_EQ(events.count(VYN_FRONTEND_EVENT_SCENE_LIST_CHANGED), 3);

	// Removing the current scene also empties the source list.
	AddSource(b, "Red");
	ui().scenes->setCurrentRow(0);
	ASSERT_EQ(SourceRows(), QStringList{"Red"});
	main->RemoveScene(VYNSource(vyn_scene_get_source(b)));
	EXPECT_EQ(SceneNames(), (QStringList{"C", "A"}));
	EXPECT_TRUE(SourceRows().isEmpty());

	// A scene the list does not hold changes nothing.
	VYNScene stray = Adopt(vyn_scene_create("Stray"));
	// The stray scene exists in the engine but was never passed to the window, so the removal
	// finds no matching row.
	main->RemoveScene(VYNSource(vyn_scene_get_source(stray)));
	EXPECT_EQ(SceneNames(), (QStringList{"C", "A"}));
}

TEST_F(SceneCommandsTest, AdditionsAndRemovalsAreLoggedAndSelectedOnlyWhileSavingRuns)
{
	// Asks the engine's item rather than the list, so it also works for a scene that has not been
	// made current.
	const auto selected = [](vyn_scene_t *scene, const char *name) {
		return vyn_sceneitem_selected(vyn_scene_find_source(scene, name));
	};
	LogCapture log;
	VYNScene scene = AddScene("Main");
	EXPECT_TRUE(log.contains("User added scene 'Main'", LOG_INFO)) << ::testing::PrintToString(log.texts());
	AddSource(scene, "First");
	AddSource(scene, "Second");
	// The source was created as color_source; the log shows the versioned id that the engine
	// resolved it to.
	EXPECT_TRUE(log.contains("User added source 'Second' (color_source_v3) to scene 'Main'", LOG_INFO));
	EXPECT_TRUE(selected(scene, "Second")) << "the new item is selected";
	EXPECT_FALSE(selected(scene, "First")) << "and only the new one";
	main->RemoveScene(VYNSource(vyn_scene_get_source(scene)));
	EXPECT_TRUE(log.contains("User Removed scene 'Main'", LOG_INFO));

	// While saving is held (a collection loads), nothing is logged and the selection stays.
	log.clear();
	main->SetSaveHoldCount(1);
	VYNScene loaded = AddScene("Loaded");
	AddSource(loaded, "One");
	AddSource(loaded, "Two");
	main->RemoveScene(VYNSource(vyn_scene_get_source(loaded)));
	// Lifted before the checks, which only read what happened while the hold was on. Without the
	// hold, "Two" would have ended up selected, as "Second" did above.
	main->SetSaveHoldCount(0);
	EXPECT_FALSE(selected(loaded, "Two"));
	// The shared prefix "User " covers the scene, source and removal messages in one check.
	EXPECT_FALSE(log.contains("User ")) << ::testing::PrintToString(log.texts());
}

TEST_F(SceneCommandsTest, SourceListShowsTheCurrentScenesItemsTopFirstAndFollowsTheEngine)
{
	VYNScene scene = AddScene("Main");
	VYNScene other = AddScene("Other");
	AddSource(scene, "A");
	vyn_sceneitem_t *group = vyn_scene_add_group(scene, "G");
	vyn_scene_t *groupScene = vyn_sceneitem_group_get_scene(group);
	AddSource(groupScene, "g1");
	AddSource(groupScene, "g2");
	AddSource(scene, "B");

	// Checks the model's signals and indexes against Qt's model rules from here on. Warning mode
	// prints a breach to the log instead of failing the test. It is attached before the scene is
	// chosen so that the first fill is watched too.
	QAbstractItemModelTester tester(ui().sources->GetStm(),
					QAbstractItemModelTester::FailureReportingMode::Warning);
	// "Other" was added last and sits in row 0, so "Main" is row 1.
	ui().scenes->setCurrentRow(1);
	ASSERT_EQ(main->GetCurrentScene(), scene);
	// The items were added as A, G, B, and g1, g2 inside G. Reversing each level gives B, G, g2,
	// g1, A, with the children directly below their group.
	EXPECT_EQ(SourceRows(), (QStringList{"B", "G", "g2", "g1", "A"}));

	// The engine's new item of the current scene becomes the top row and the only selected item.
	VYNSource c = AddSource(scene, "C");
	EXPECT_EQ(SourceRows(), (QStringList{"C", "B", "G", "g2", "g1", "A"}));
	// Held as a handle because the row number stops being valid once the order changes; the
	// reordering below uses this item again.
	VYNSceneItem added = ui().sources->GetStm()->Get(0);
	EXPECT_TRUE(vyn_sceneitem_selected(added));
	EXPECT_EQ(main->GetSelectedSourceRow(), 0);
	EXPECT_EQ(main->GetCurrentSceneItem(), added);

	// The user's choice of row is the engine's selection.
	ui().sources->selectionModel()->select(ui().sources->GetStm()->index(1, 0),
					       QItemSelectionModel::ClearAndSelect);
	// Selecting row 1 in the list must also deselect the old item in the engine, not merely add a
	// second selection.
	EXPECT_FALSE(vyn_sceneitem_selected(added));
	EXPECT_TRUE(vyn_sceneitem_selected(ui().sources->GetStm()->Get(1)));

	// Items of other scenes do not show here.
	AddSource(other, "Elsewhere");
	EXPECT_EQ(SourceRows().size(), 6);

	// The engine's order changes move rows rather than rebuild them.
	QSignalSpy resets(ui().sources->GetStm(), &QAbstractItemModel::modelReset);
	// The two order changes below must give two rowsMoved signals and no modelReset. A rebuild
	// would produce the same names, so the names alone could not tell the difference.
	QSignalSpy moves(ui().sources->GetStm(), &QAbstractItemModel::rowsMoved);
	vyn_sceneitem_set_order(added, VYN_ORDER_MOVE_BOTTOM);
	EXPECT_EQ(SourceRows(), (QStringList{"B", "G", "g2", "g1", "A", "C"}));
	vyn_sceneitem_set_order(vyn_scene_find_source(scene, "A"), VYN_ORDER_MOVE_TOP);
	EXPECT_EQ(SourceRows(), (QStringList{"A", "B", "G", "g2", "g1", "C"}));
	EXPECT_EQ(resets.count(), 0);
	EXPECT_EQ(moves.count(), 2);

	// A removed source leaves the list.
	vyn_source_remove(c);
	// The row does not have to vanish within the call, so the list is polled for up to five
	// seconds.
	ASSERT_EVENTUALLY((SourceRows() == QStringList{"A", "B", "G", "g2", "g1"}), 5000);

	// A collapsed group shows its own row only.
	VYNData priv = Adopt(vyn_sceneitem_get_private_settings(group));
	// The flag lives in the item's private settings, and the test then calls RefreshSources to
	// have the list take it up. The two children drop out and five rows become three.
	vyn_data_set_bool(priv, "collapsed", true);
	main->RefreshSources(scene);
	EXPECT_EQ(SourceRows(), (QStringList{"A", "B", "G"}));

	// Row 0 is "Other". Its item was added while "Main" was current and must show up now.
	ui().scenes->setCurrentRow(0);
	EXPECT_EQ(SourceRows(), QStringList{"Elsewhere"});
}

TEST_F(SceneCommandsTest, InPlaceSceneRenameChecksTheNameAndIsOneUndoStep)
{
	VYNScene scene = AddScene("Intro");
	AddScene("Outro");
	// Belongs to no scene. It shows that a scene name must be unique among all sources, not just
	// among scenes.
	VYNSource mic = Adopt(vyn_source_create("color_source", "Mic", nullptr, nullptr));
	ui().scenes->setCurrentRow(1);
	ASSERT_EQ(main->GetCurrentScene(), scene);
	vyn_source_t *source = vyn_scene_get_source(scene);

	struct Case {
		const char *typed;
		const char *warning; // null: accepted
		const char *nameAfter;
	};
	// The cases share one scene and run in order, so nameAfter stays "Intro" until the last one.
	// Names are trimmed before the check: "  Intro  " becomes the scene's own name and passes
	// without a warning, while three spaces become an empty name and are refused.
	const Case cases[] = {
	    {"  Intro  ", nullptr, "Intro"},     {"   ", "NoNameEntered.Text", "Intro"},
	    {"Mic", "NameExists.Text", "Intro"}, {"Outro", "NameExists.Text", "Intro"},
	    {" Opening ", nullptr, "Opening"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.typed);
		ModalAnswerer answerer;
		if (c.warning)
			answerer.press(QMessageBox::Ok);
		const int before = events.count(VYN_FRONTEND_EVENT_SCENE_LIST_CHANGED);
		// Stands in for the list's in-place editor; SceneNameEdited reads the typed text from it.
		QLineEdit editor(c.typed);
		// Starting the edit takes the rename action off the dock, and SceneNameEdited has to put
		// it back, also when the name is refused.
		main->EditSceneName();
		EXPECT_FALSE(ui().scenesDock->actions().contains(main->RenameSceneAction()));
		main->SceneNameEdited(&editor);

		EXPECT_STREQ(vyn_source_get_name(source), c.nameAfter);
		EXPECT_EQ(ui().scenes->currentItem()->text(), c.nameAfter);
		EXPECT_TRUE(ui().scenesDock->actions().contains(main->RenameSceneAction()));
		// A refused or unchanged name raises the event as well, so the count grows by one in every
		// case.
		EXPECT_EQ(events.count(VYN_FRONTEND_EVENT_SCENE_LIST_CHANGED), before + 1);
		ASSERT_EQ(answerer.seen().size(), c.warning ? 1 : 0);
		if (c.warning) {
			EXPECT_EQ(answerer.seen()[0].text, LocaleText(c.warning));
		}
	}

	// Only the accepted change became a step; undo and redo find the scene by its UUID.
	main->on_actionMainUndo_triggered();
	EXPECT_STREQ(vyn_source_get_name(source), "Intro");
	main->on_actionMainRedo_triggered();
	EXPECT_STREQ(vyn_source_get_name(source), "Opening");
	// The first undo takes back "Opening"; the second must leave the name as it is.
	main->on_actionMainUndo_triggered();
	main->on_actionMainUndo_triggered();
	EXPECT_STREQ(vyn_source_get_name(source), "Intro");
}

TEST_F(SceneCommandsTest, RenamesReachTheListsStripsAndVirtualCameraChoice)
{
	VYNScene scene = AddScene("Intro");
	VYNSource mic = Adopt(vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr));
	standin_source_set_active(mic, true, STANDIN_CALLER);
	standin_source_set_audio_active(mic, true, STANDIN_CALLER);
	// Called directly after both flags are set, since a strip needs a source that is active and
	// audible at that moment.
	main->ActivateAudioSource(mic);
	VYNSource mike = Adopt(vyn_source_create("coreaudio_input_capture", "mic", nullptr, nullptr));
	standin_source_set_active(mike, true, STANDIN_CALLER);
	standin_source_set_audio_active(mike, true, STANDIN_CALLER);
	main->ActivateAudioSource(mike);

	VCamConfig config = main->VirtualCamConfig();
	config.type = SceneOutput;
	config.scene = "Intro";
	main->SetVirtualCamConfig(config);
	// The arguments are source, new name, previous name. The engine's source is not renamed here,
	// so the list and the camera setting can only have taken "Opening" from this call.
	main->RenameSources(VYNSource(vyn_scene_get_source(scene)), "Opening", "Intro");
	EXPECT_EQ(SceneNames(), QStringList{"Opening"});
	EXPECT_EQ(main->VirtualCamConfig().scene, "Opening");

	// Read again so that the scene name just updated is kept when the configuration is written
	// back.
	config = main->VirtualCamConfig();
	config.type = SourceOutput;
	config.source = "Mic";
	main->SetVirtualCamConfig(config);
	main->RenameSources(mic, "Ambience", "Mic");
	// Case matters: the strip of "mic" keeps its label.
	EXPECT_EQ(StripNames(), (QStringList{"Ambience", "mic"}));
	EXPECT_EQ(main->VirtualCamConfig().source, "Ambience");
}

TEST_F(SceneCommandsTest, MixerStripsForActiveAudibleShownSourcesInReadingOrder)
{
	// The two flags vary independently: a strip needs both, so "Inactive" and "Silent" each lack
	// one.
	auto makeSource = [](const char *name, bool active, bool audioActive) {
		VYNSource source = Adopt(vyn_source_create("coreaudio_input_capture", name, nullptr, nullptr));
		standin_source_set_active(source, active, STANDIN_CALLER);
		standin_source_set_audio_active(source, audioActive, STANDIN_CALLER);
		return source;
	};
	VYNSource zed = makeSource("zed", true, true);
	VYNSource alpha = makeSource("Alpha", true, true);
	VYNSource beta = makeSource("beta", true, true);
	VYNSource inactive = makeSource("Inactive", false, true);
	VYNSource silent = makeSource("Silent", true, false);
	VYNSource hidden = makeSource("gamma", true, true);
	{
		// Set before activation, because hiding and locking are looked at when the strip would be
		// created.
		VYNData priv = Adopt(vyn_source_get_private_settings(hidden));
		vyn_data_set_bool(priv, "mixer_hidden", true);
		VYNData locked = Adopt(vyn_source_get_private_settings(beta));
		vyn_data_set_bool(locked, "volume_locked", true);
	}
	// Activated with zed first, so the sorted result cannot come from the order of activation.
	for (const VYNSource &source : {zed, alpha, beta, inactive, silent, hidden})
		main->ActivateAudioSource(source);

	// Sorted by name as the user's locale compares them.
	EXPECT_EQ(StripNames(), (QStringList{"Alpha", "beta", "zed"}));
	// The strip list and the layout have to agree index by index, or keyboard and reading order
	// would differ from what is shown.
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(ui().hVolControlLayout->indexOf(main->MixerStrips()[i]), i);
	// Strip 1 is "beta", whose volume is locked, so its slider must not respond.
	EXPECT_FALSE(main->MixerStrips()[1]->findChild<QSlider *>()->isEnabled());

	// The layout switch keeps the order and rebuilds the strips upright.
	main->SwitchMixerOrientation();
	// Page 1 of the stack holds the upright strips, which now sit in vVolControlLayout instead of
	// hVolControlLayout.
	EXPECT_EQ(ui().stackedMixerArea->currentIndex(), 1);
	EXPECT_EQ(StripNames(), (QStringList{"Alpha", "beta", "zed"}));
	for (VolControl *strip : main->MixerStrips())
		EXPECT_TRUE(strip->IsVertical());
	EXPECT_EQ(ui().vVolControlLayout->indexOf(main->MixerStrips()[2]), 2);

	// Unhiding brings back hidden sources that are active, only.
	VYNSource hiddenInactive = makeSource("Asleep", false, true);
	{
		VYNData priv = Adopt(vyn_source_get_private_settings(hiddenInactive));
		vyn_data_set_bool(priv, "mixer_hidden", true);
	}
	main->UnhideAllAudioControls();
	// "gamma" returns at its sorted place rather than at the end. "Asleep" is inactive, so it gets
	// no strip and keeps its hidden flag.
	EXPECT_EQ(StripNames(), (QStringList{"Alpha", "beta", "gamma", "zed"}));
	VYNData asleep = Adopt(vyn_source_get_private_settings(hiddenInactive));
	EXPECT_TRUE(vyn_data_get_bool(asleep, "mixer_hidden"));

	main->DeactivateAudioSource(beta);
	// "Silent" never had a strip; deactivating it must do nothing, and only "beta" disappears.
	main->DeactivateAudioSource(silent);
	EXPECT_EQ(StripNames(), (QStringList{"Alpha", "gamma", "zed"}));
}

TEST_F(SceneCommandsTest, SourceIconsFollowTheEnginesIconType)
{
	QPixmap red(4, 4), blue(4, 4), grey(4, 4);
	red.fill(Qt::red);
	blue.fill(Qt::blue);
	grey.fill(Qt::gray);
	// Before the theme sets them, every icon is empty.
	EXPECT_TRUE(main->GetSourceIcon("image_source").isNull());
	main->setProperty("imageIcon", QIcon(red));
	main->setProperty("defaultIcon", QIcon(grey));
	main->SetAudioProcessOutputIcon(QIcon(blue));

	// Copies of one QIcon share a cache key, so equal keys mean the same icon without comparing
	// pixels. Two empty icons would also match, which is why the image icon is separately checked
	// not to be null.
	auto key = [](const QIcon &icon) { return icon.cacheKey(); };
	EXPECT_EQ(key(main->GetSourceIcon("image_source")), key(main->GetImageIcon()));
	EXPECT_FALSE(main->GetImageIcon().isNull());

	standin_source_type custom = {};
	custom.id = "custom_icon_source";
	custom.kind = VYN_SOURCE_TYPE_INPUT;
	custom.display_name = "Custom";
	for (auto [type, expected] :
	     {std::pair{VYN_ICON_TYPE_CUSTOM, main->GetDefaultIcon()},
	      std::pair{VYN_ICON_TYPE_UNKNOWN, main->GetDefaultIcon()},
	      std::pair{VYN_ICON_TYPE_PROCESS_AUDIO_OUTPUT, main->GetAudioProcessOutputIcon()}}) {
		custom.icon_type = type;
		// Registers the same id again with another icon type, so the window has to ask the engine
		// each time and not remember an icon per id.
		standin_register_source_type(&custom);
		EXPECT_EQ(key(main->GetSourceIcon("custom_icon_source")), key(expected)) << type;
	}
}

TEST_F(SceneCommandsTest, NudgesMoveSelectedUnlockedItemsAndABurstIsOneStep)
{
	VYNScene scene = AddScene("Main");
	ui().scenes->setCurrentRow(0);
	// Returns the scene item, not the source, since position, lock and selection belong to the
	// item.
	auto add = [&](vyn_scene_t *target, const char *name) {
		AddSource(target, name);
		return vyn_scene_find_source(target, name);
	};
	vyn_sceneitem_t *free = add(scene, "Free");
	vyn_sceneitem_t *locked = add(scene, "Locked");
	vyn_sceneitem_t *idle = add(scene, "Idle");
	vyn_sceneitem_t *group = vyn_scene_add_group(scene, "G");
	// The anchor keeps the group's frame where it is while the inner item moves.
	add(vyn_sceneitem_group_get_scene(group), "Anchor");
	vyn_sceneitem_t *inner = add(vyn_sceneitem_group_get_scene(group), "Inner");
	const vec2 start = {500.0f, 500.0f};
	vyn_sceneitem_set_pos(inner, &start);
	// Adding selects the newest item only; choose the selection afterwards.
	for (auto [item, selected] : {std::pair{free, true}, std::pair{locked, true}, std::pair{idle, false},
				      std::pair{group, false}, std::pair{inner, true}})
		vyn_sceneitem_select(item, selected);
	vyn_sceneitem_set_locked(locked, true);
	vyn_sceneitem_set_rot(group, 90.0f);
	// No frames are drawn, so the group's new rotation is applied by hand before the nudges depend
	// on it.
	vyn_sceneitem_force_update_transform(group);

	auto pos = [](vyn_sceneitem_t *item) {
		vec2 p;
		vyn_sceneitem_get_pos(item, &p);
		return QPointF(p.x, p.y);
	};
	// Direction 3 is right and direction 1 is down. Ten presses of 1 and one press of 10 take
	// "Free" from (0, 0) to (10, 10). In the turned group, right becomes y minus 10 and down
	// becomes x plus 10, so "Inner" goes from (500, 500) to (510, 490).
	for (int i = 0; i < 10; i++)
		main->NudgeSelectedItems(1, 3);
	main->NudgeSelectedItems(10, 1);
	EXPECT_EQ(pos(free), QPointF(10, 10));
	EXPECT_EQ(pos(locked), QPointF(0, 0));
	EXPECT_EQ(pos(idle), QPointF(0, 0));
	// Inside a quarter-turned group the keys still move along the screen: right on screen is
	// up in the group's own frame, down on screen is right in it.
	EXPECT_NEAR(pos(inner).x(), 510.0, 1e-3);
	// A tolerance is needed because the move goes through a rotation in floating point.
	EXPECT_NEAR(pos(inner).y(), 490.0, 1e-3);

	// The burst ends one second after the last press; here the timer is let go at once.
	ASSERT_TRUE(main->NudgeTimer());
	// While the burst is open nothing is on the undo stack yet; the step is added when the timer
	// fires.
	EXPECT_FALSE(ui().actionMainUndo->isEnabled());
	main->NudgeTimer()->start(0);
	ASSERT_EVENTUALLY(!main->NudgeTimer(), 5000);
	EXPECT_FALSE(main->NudgeInProgress());
	EXPECT_TRUE(ui().actionMainUndo->isEnabled());
	// One undo takes back all eleven presses for both items. The undo action is disabled
	// afterwards, which shows that the burst left no further steps.
	main->on_actionMainUndo_triggered();
	EXPECT_EQ(pos(free), QPointF(0, 0));
	EXPECT_EQ(pos(inner), QPointF(500, 500));
	EXPECT_FALSE(ui().actionMainUndo->isEnabled());

	// With the preview locked a nudge must neither move anything nor start a timer, or an empty
	// undo step could follow.
	ui().preview->editingLocked = true;
	main->NudgeSelectedItems(10, 3);
	EXPECT_EQ(pos(free), QPointF(0, 0));
	EXPECT_FALSE(main->NudgeTimer());
	ui().preview->editingLocked = false;

	// A burst whose timer went is said in the log and a fresh burst records from that press on.
	LogCapture log;
	main->NudgeSelectedItems(1, 3);
	ASSERT_TRUE(main->NudgeTimer());
	// Removes the timer but leaves the burst marked as in progress, the state that the next press
	// has to recover from.
	delete main->NudgeTimer();
	ASSERT_TRUE(main->NudgeInProgress());
	main->NudgeSelectedItems(1, 3);
	EXPECT_TRUE(log.contains("No nudge timer!", LOG_ERROR));
	EXPECT_EQ(pos(free), QPointF(2, 0));
	ASSERT_TRUE(main->NudgeTimer());
	main->NudgeTimer()->start(0);
	ASSERT_EVENTUALLY(!main->NudgeTimer(), 5000);
	EXPECT_FALSE(main->NudgeInProgress());
	// The fresh burst started at (1, 0) and moved to (2, 0), so undo returns to (1, 0) and not to
	// the origin.
	main->on_actionMainUndo_triggered();
	EXPECT_EQ(pos(free), QPointF(1, 0));
}

TEST_F(SceneCommandsTest, ActionsFollowTheSelectedItem)
{
	VYNScene scene = AddScene("Main");
	ui().scenes->setCurrentRow(0);
	AddSource(scene, "Colour");
	AddSource(scene, "Mic", "coreaudio_input_capture");
	// Adding a source selects it, so the selection is emptied to reach the state with nothing
	// chosen.
	ui().sources->clearSelection();
	main->UpdateSourceActions();
	main->UpdateEditMenu();
	EXPECT_FALSE(ui().actionRemoveSource->isEnabled());
	EXPECT_FALSE(ui().actionCopySource->isEnabled());
	EXPECT_FALSE(ui().actionRotate90CW->isEnabled());

	auto select = [&](int row) {
		ui().sources->selectionModel()->select(ui().sources->GetStm()->index(row, 0),
						       QItemSelectionModel::ClearAndSelect);
		main->UpdateSourceActions();
		main->UpdateEditMenu();
	};
	// Row 0 is the audio capture: no video, not transformable.
	select(0);
	EXPECT_TRUE(ui().actionRemoveSource->isEnabled());
	EXPECT_TRUE(ui().actionSourceUp->isEnabled());
	// Compared with the engine's own answer, so the test holds whether or not this capture type
	// has properties.
	EXPECT_EQ(ui().actionSourceProperties->isEnabled(),
		  vyn_source_configurable(vyn_sceneitem_get_source(main->GetCurrentSceneItem())));
	EXPECT_TRUE(ui().actionCopySource->isEnabled());
	EXPECT_FALSE(ui().actionEditTransform->isEnabled());
	EXPECT_FALSE(ui().actionRotate90CW->isEnabled());

	select(1);
	EXPECT_TRUE(ui().actionEditTransform->isEnabled());
	EXPECT_TRUE(ui().actionRotate90CW->isEnabled());
	// Locking alone must switch the transform actions off while the selection stays the same; the
	// edit menu is updated by hand to pick it up.
	vyn_sceneitem_set_locked(main->GetCurrentSceneItem(), true);
	main->UpdateEditMenu();
	EXPECT_FALSE(ui().actionRotate90CW->isEnabled());
}

TEST_F(SceneCommandsTest, DroppedFilesBecomeSourcesByTheirSuffix)
{
	VYNScene scene = AddScene("Main");
	ui().scenes->setCurrentRow(0);

	auto drop = [&](const QList<QUrl> &urls, const QString &text = {}) {
		QMimeData mime;
		if (!urls.isEmpty())
			mime.setUrls(urls);
		if (!text.isEmpty())
			mime.setText(text);
		// The event only points at the MIME data, so both live on the stack until the handler
		// returns. The call below goes through QObject because event() is public there and
		// protected in QWidget.
		QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
		// Outside a real drag the application does not deliver drops; the window's handler is
		// called as the drag would call it.
		static_cast<QObject *>(main.get())->event(&event);
	};
	// Writes a real file, so the dropped URL names something that exists under the test's own home
	// folder.
	auto file = [&](const QString &name) {
		const QString path = root.home() + "/" + name;
		TempRoot::writeFile(path, "x");
		return QUrl::fromLocalFile(path);
	};

	// Upper-case suffixes are included on purpose: matching has to ignore case.
	drop({file("Notes.TXT"), file("clip.OGG"), file("song.mp2"), file("archive.zip"), file("page.html")});
	drop({file("logo.png")});
	drop({file("logo.png")});
	drop({}, "Hello there");

	// A null key marks the row made from dropped text, where the "text" setting is checked instead
	// of a path. Otherwise key names the setting that holds the file's path, which differs by
	// source type.
	struct Expect {
		const char *name; // null: a text source, named after its type
		const char *type;
		const char *key;
		const char *file;
	};
	// Newest first, as the list shows them; the zip file made nothing.
	const Expect expected[] = {
	    {nullptr, nullptr, nullptr, nullptr},
	    {"logo.png (2)", "image_source", "file", "logo.png"},
	    {"logo.png", "image_source", "file", "logo.png"},
	    {"page.html", "browser_source", "local_file", "page.html"},
	    {"song.mp2", "ffmpeg_source", "local_file", "song.mp2"},
	    {"clip.OGG", "ffmpeg_source", "local_file", "clip.OGG"},
	    {nullptr, nullptr, "text_file", "Notes.TXT"},
	};
	// Four of the five files, two logos and one text make seven rows. This stops the test on a
	// mismatch, because the loop below indexes rows by this count.
	ASSERT_EQ(SourceRows().size(), int(std::size(expected)));
	for (int row = 0; row < int(std::size(expected)); row++) {
		SCOPED_TRACE(row);
		vyn_source_t *source = vyn_sceneitem_get_source(ui().sources->GetStm()->Get(row));
		const Expect &e = expected[row];
		VYNData settings = Adopt(vyn_source_get_settings(source));
		if (e.name) {
			EXPECT_EQ(SourceRows()[row], e.name);
			EXPECT_STREQ(vyn_source_get_id(source), e.type);
		} else {
			EXPECT_TRUE(
			    SourceRows()[row].startsWith(vyn_source_get_display_name(vyn_source_get_id(source))));
			EXPECT_STREQ(vyn_source_get_unversioned_id(source), "text_ft2_source");
		}
		if (e.key)
			EXPECT_EQ(QString::fromUtf8(vyn_data_get_string(settings, e.key)), root.home() + "/" + e.file);
		else
			EXPECT_STREQ(vyn_data_get_string(settings, "text"), "Hello there");
	}

	// Each drop is its own step; undo removes the newest source.
	main->on_actionMainUndo_triggered();
	ASSERT_EVENTUALLY(SourceRows().size() == int(std::size(expected)) - 1, 5000);
	main->on_actionMainRedo_triggered();
	ASSERT_EVENTUALLY(SourceRows().size() == int(std::size(expected)), 5000);
}

TEST_F(SceneCommandsTest, DroppedLinksAskAndCarryTheirLayerSettings)
{
	VYNScene scene = AddScene("Main");
	ui().scenes->setCurrentRow(0);

	// Another scheme is ignored without a question.
	main->AskAddDroppedUrl("ftp://example.com/file");
	EXPECT_TRUE(SourceRows().isEmpty());

	{
		// Has to exist before the call, which blocks in a modal question until a button is
		// pressed.
		ModalAnswerer answerer;
		answerer.pressRole(QMessageBox::NoRole);
		main->AskAddDroppedUrl("https://example.com/page");
		EXPECT_EQ(answerer.seen().size(), 1);
		EXPECT_TRUE(SourceRows().isEmpty());
	}

	vyn_video_info ovi = {};
	vyn_get_video_info(&ovi);
	{
		ModalAnswerer answerer;
		answerer.pressRole(QMessageBox::YesRole);
		// The upper-case scheme is accepted. The layer-* parameters are taken out of the address
		// and become name, width and CSS, with "+" read as a space; "theme=dark" stays in the
		// query. No height is given, so the canvas height is used.
		main->AskAddDroppedUrl(
		    "HTTPS://example.com/chat?layer-name=Chat&layer-width=400&layer-css=body+p&theme=dark");
	}
	{
		ModalAnswerer answerer;
		answerer.pressRole(QMessageBox::YesRole);
		main->AskAddDroppedUrl("http://widgets.example.org/x?layer-height=abc&layer-width=99999");
	}
	{
		ModalAnswerer answerer;
		answerer.pressRole(QMessageBox::YesRole);
		// 2147483648 is one more than a 32-bit signed int can hold. It counts as no number and
		// falls back to the canvas width, unlike 99999 above, which is readable and gets capped to
		// 16384.
		main->AskAddDroppedUrl("http://widgets.example.org/y?layer-height=-20&layer-width=2147483648");
	}
	// Without layer-name the host becomes the name, and the second source from the same host gets
	// " (2)".
	ASSERT_EQ(SourceRows(), (QStringList{"widgets.example.org (2)", "widgets.example.org", "Chat"}));

	VYNData chat = Adopt(vyn_source_get_settings(vyn_sceneitem_get_source(ui().sources->GetStm()->Get(2))));
	EXPECT_EQ(vyn_data_get_int(chat, "width"), 400);
	EXPECT_EQ(vyn_data_get_int(chat, "height"), int64_t(ovi.base_height));
	EXPECT_STREQ(vyn_data_get_string(chat, "css"), "body p");
	EXPECT_EQ(QUrl(vyn_data_get_string(chat, "url")).query(), "theme=dark");

	// Sizes that are no number or no positive size fall back to the canvas; huge ones are capped.
	VYNData widget = Adopt(vyn_source_get_settings(vyn_sceneitem_get_source(ui().sources->GetStm()->Get(1))));
	EXPECT_EQ(vyn_data_get_int(widget, "width"), 16384);
	EXPECT_EQ(vyn_data_get_int(widget, "height"), int64_t(ovi.base_height));
	VYNData second = Adopt(vyn_source_get_settings(vyn_sceneitem_get_source(ui().sources->GetStm()->Get(0))));
	EXPECT_EQ(vyn_data_get_int(second, "width"), int64_t(ovi.base_width));
	EXPECT_EQ(vyn_data_get_int(second, "height"), int64_t(ovi.base_height));
}

TEST_F(SceneCommandsTest, ADropWithoutACurrentSceneCreatesNoSource)
{
	ASSERT_FALSE(main->GetCurrentScene());
	main->AddDropSource("Hello there", VYNBasic::DropType_RawText);

	int sources = 0;
	// The lambda captures nothing so that it can serve as a C callback; the counter goes in
	// through the pointer, and returning true continues the enumeration.
	vyn_enum_sources(
	    [](void *count, vyn_source_t *) {
		    ++*static_cast<int *>(count);
		    return true;
	    },
	    &sources);
	EXPECT_EQ(sources, 0);
	EXPECT_FALSE(ui().actionMainUndo->isEnabled());
}

TEST_F(SceneCommandsTest, ScreenshotsRenderTheirTargetsSizeOneAtATime)
{
	VYNScene scene = AddScene("Main");
	ui().scenes->setCurrentRow(0);
	VYNSource red = AddSource(scene, "Red");
	standin_source_set_size(red, 64, 48);
	VYNSource mic = AddSource(scene, "Mic", "coreaudio_input_capture");
	vyn_video_info ovi = {};
	vyn_get_video_info(&ovi);
	LogCapture log;

	struct Case {
		vyn_source_t *source;
		QSize size;
	};
	// A null source means the whole canvas, so the expected size is the engine's base size instead
	// of the source's 64 by 48.
	for (const Case &c :
	     {Case{red, QSize(64, 48)}, Case{nullptr, QSize(int(ovi.base_width), int(ovi.base_height))}}) {
		main->Screenshot(VYNSource(c.source));
		// A QPointer, because the screenshot object goes away when it is done and the pointer then
		// turns null instead of dangling.
		QPointer<ScreenshotObj> shot = main->PendingScreenshot();
		ASSERT_TRUE(shot);
		// Asked for while the first is still pending: it must be refused with one log line and
		// leave the first one running.
		main->Screenshot();
		EXPECT_EQ(log.count("Cannot take new screenshot, screenshot currently in progress"), 1u);
		log.clear();

		// Render, stage, copy: one engine tick each.
		for (int tick = 0; tick < 3; tick++)
			standin_tick(0.016f);
		// Read before waiting, since the object may be gone once the wait lets events run.
		EXPECT_EQ(shot->image.size(), c.size);
		ASSERT_EVENTUALLY(!main->PendingScreenshot(), 5000);
	}

	// Audio has no picture.
	vyn_sceneitem_select(vyn_scene_find_source(scene, "Red"), false);
	ui().sources->selectionModel()->clearSelection();
	main->ScreenshotSelectedSource();
	EXPECT_TRUE(log.contains("Could not take a source screenshot: no source selected"));
	EXPECT_FALSE(main->PendingScreenshot());
	main->Screenshot(mic);
	// The request itself is accepted; the missing size is noticed on the first tick, which logs
	// the warning, after which the pending screenshot must clear so that later ones are not
	// blocked.
	standin_tick(0.016f);
	EXPECT_TRUE(log.contains("Cannot screenshot, invalid target size", LOG_WARNING));
	ASSERT_EVENTUALLY(!main->PendingScreenshot(), 5000);
}
