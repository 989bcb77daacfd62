/*
 * Drives the scene list's add, duplicate, rename and remove commands and checks that each can be
 * undone and redone repeatedly. The window listens to the engine's signals, so scenes made
 * directly in the engine show up in its list just as those made by a command do. Snapshots from
 * BackupScene are the basis: one taken before and one after a change make a step, and undoing it
 * must rebuild sources that were destroyed meanwhile. Dialogs are answered by a ModalAnswerer that
 * is set up before the command which opens them. Where a test needs a source to be really gone, it
 * drops its own handles and drains the destroy queue first.
 */
#include "harness/english-locale.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/scene-backup.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"
#include "widgets/source-tree-model.hpp"

#include <standin-control.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Types into the name prompt and presses OK; records the text it was opened with.
std::function<void(QWidget *)> Type(const QString &text, Names *proposals = nullptr)
{
	// The text is copied into the function, but proposals is only a pointer, so that list must
	// outlive the dialog. The proposal is read before setText replaces it.
	return [text, proposals](QWidget *w) {
		auto *edit = w->findChild<QLineEdit *>();
		if (proposals)
			proposals->push_back(edit->text().toStdString());
		edit->setText(text);
		qobject_cast<QDialog *>(w)->accept();
	};
}

struct SceneUndoTest : ::testing::Test {
	// Must stay above english, whose initializer already uses the root's home folder.
	TempRoot root;
	EnglishLocale english{root.home()};
	std::unique_ptr<VYNBasic> main;
	QList<int> events;

	SceneUndoTest()
	{
		// Clears the engine before the window is built, so that nothing from an earlier test gets
		// into its lists.
		standin_reset();
		main = std::make_unique<VYNBasic>();
		main->SetSaveHoldCount(0);
		// Scenes reach the list through the engine's own signals, as in a program run.
		main->InitVYNCallbacks();
		vyn_frontend_add_event_callback(RecordEvent, this);
	}
	// The recorder is unregistered first, because it writes to this object. The frontend callbacks
	// are cleared only after the window is gone, and the final wait lets pending destruction end
	// before the next test starts.
	~SceneUndoTest() override
	{
		vyn_frontend_remove_event_callback(RecordEvent, this);
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		standin_reset();
		vyn_wait_for_destroy_queue();
	}
	// A fatal assertion needs a function that returns void, so it cannot stand in the constructor.
	// When it fails here, the test body is not run.
	void SetUp() override { ASSERT_TRUE(english.loaded()); }

	static void RecordEvent(enum vyn_frontend_event event, void *data)
	{
		static_cast<SceneUndoTest *>(data)->events << event;
	}

	Ui::VYNBasic &ui() const { return *main->ui; }

	// A scene the list holds; the list keeps it alive.
	vyn_scene_t *Scene(const char *name)
	{
		VYNScene scene = Adopt(vyn_scene_create(name));
		// The pointer is good only while the list holds the scene. After a scene was removed and
		// brought back, tests get it again through Find.
		return scene.Get();
	}
	VYNSource Source(const char *name, const char *type = "color_source")
	{
		return Adopt(vyn_source_create(type, name, nullptr, nullptr));
	}
	vyn_scene_t *Find(const char *name)
	{
		// The handle ends with this function, so the returned scene must be owned elsewhere,
		// normally by the list.
		VYNSource source = Adopt(vyn_get_source_by_name(name));
		return vyn_scene_from_source(source);
	}
	void MakeCurrent(const char *name) { main->SetCurrentScene(Find(name), true); }

	Names SceneNames() const
	{
		Names names;
		for (int i = 0; i < ui().scenes->count(); i++)
			names.push_back(ui().scenes->item(i)->text().toStdString());
		return names;
	}
	std::string CurrentName()
	{
		const char *name = vyn_source_get_name(main->GetCurrentSceneSource());
		// A std::string must not be built from a null pointer, so a missing name becomes an empty
		// string.
		return name ? name : "";
	}

	static Names Items(vyn_scene_t *scene)
	{
		// Names come in item order, the oldest item first: adding "Kept" and then "Gone" gives
		// Kept, Gone.
		Names names;
		vyn_scene_enum_items(
		    scene,
		    [](vyn_scene_t *, vyn_sceneitem_t *item, void *param) {
			    static_cast<Names *>(param)->push_back(vyn_source_get_name(vyn_sceneitem_get_source(item)));
			    return true;
		    },
		    &names);
		return names;
	}
	static Names SnapshotNames(vyn_data_t *snapshot)
	{
		Names names;
		VYNDataArray array = Adopt(vyn_data_get_array(snapshot, "array"));
		// Keeps the stored order, since the tests check the position of each source and not just
		// its presence.
		for (size_t i = 0; i < vyn_data_array_count(array); i++) {
			VYNData element = Adopt(vyn_data_array_item(array, i));
			names.push_back(vyn_data_get_string(element, "name"));
		}
		return names;
	}
	Names RowNames() const
	{
		// Rows run the other way round from Items, with the newest item on top: items Kept, Gone
		// give rows Gone, Kept.
		Names names;
		SourceTreeModel *stm = ui().sources->GetStm();
		for (int i = 0; i < stm->rowCount(); i++)
			names.push_back(stm->data(stm->index(i, 0), Qt::AccessibleTextRole).toString().toStdString());
		return names;
	}
	void Undo() { main->on_actionMainUndo_triggered(); }
	void Redo() { main->on_actionMainRedo_triggered(); }
};

} // namespace

TEST_F(SceneUndoTest, SnapshotsHoldEachSourceOnceInItemOrderWithTheSceneLast)
{
	vyn_scene_t *scene = Scene("Main");
	VYNSource shared = Source("Shared");
	for (int i = 0; i < 3; i++)
		vyn_scene_add(scene, shared);
	// Three items show the same source, yet it is stored once.
	EXPECT_EQ(SnapshotNames(BackupScene(scene)), (Names{"Shared", "Main"}));

	// Private sources count only once they are removed.
	vyn_scene_t *hidden = Scene("Hidden");
	VYNSource privateSource = Adopt(vyn_source_create_private("color_source", "Private", nullptr));
	vyn_scene_add(hidden, privateSource);
	EXPECT_EQ(SnapshotNames(BackupScene(hidden)), Names{"Hidden"});
	vyn_source_remove(privateSource);
	EXPECT_EQ(SnapshotNames(BackupScene(hidden)), (Names{"Private", "Hidden"}));

	// A group's content comes before the group; a source met twice stays where it was first met.
	vyn_scene_t *nested = Scene("Nested");
	vyn_sceneitem_t *group = vyn_scene_add_group(nested, "G");
	vyn_scene_t *inner = vyn_sceneitem_group_get_scene(group);
	VYNSource g1 = Source("g1");
	VYNSource g2 = Source("g2");
	vyn_scene_add(inner, g1);
	vyn_scene_add(inner, shared);
	vyn_scene_add(inner, g2);
	vyn_scene_add(nested, shared);
	VYNData snapshot = BackupScene(nested);
	// The group is the first item, so its content g1, Shared, g2 is stored and then G itself. The
	// second item of nested is Shared again, which is already there and adds nothing, and the
	// scene closes the list.
	EXPECT_EQ(SnapshotNames(snapshot), (Names{"g1", "Shared", "g2", "G", "Nested"}));
	// The text is made when the snapshot is taken.
	EXPECT_NE(vyn_data_get_last_json(snapshot), nullptr);

	// With a list, exactly the listed sources, no group content.
	const std::vector<vyn_source_t *> none;
	// An empty list is not the same as no list: it leaves just the scene, whereas leaving the
	// argument out stores every source met.
	EXPECT_EQ(SnapshotNames(BackupScene(nested, &none)), Names{"Nested"});
	const std::vector<vyn_source_t *> groupOnly{vyn_sceneitem_get_source(group)};
	EXPECT_EQ(SnapshotNames(BackupScene(nested, &groupOnly)), (Names{"G", "Nested"}));
}

TEST_F(SceneUndoTest, SnapshotStepsAlternateAndBringDestroyedSourcesBack)
{
	vyn_scene_t *scene = Scene("Main");
	MakeCurrent("Main");
	VYNSource kept = Source("Kept");
	vyn_scene_add(scene, kept);
	{
		// This handle lives only in the inner block. If it lasted longer, the source would survive
		// the removal of its item and undo would have nothing to rebuild.
		VYNSource gone = Source("Gone");
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_int(settings, "color", 0xFF00FF00);
		vyn_source_update(gone, settings);
		vyn_scene_add(scene, gone);
	}
	ASSERT_EQ(RowNames(), (Names{"Gone", "Kept"}));

	// Taken while the item is still there; it is the only place that keeps the colour of "Gone"
	// once the source is destroyed.
	VYNData before = BackupScene(scene);
	vyn_sceneitem_remove(vyn_scene_find_source(scene, "Gone"));
	VYNData after = BackupScene(scene);
	main->CreateSceneUndoRedoAction("Delete 'Gone'", before, after);
	// Queued events are run before the destroy queue is drained, so that a reference held by
	// pending work is gone when the source is looked up.
	QCoreApplication::processEvents();
	vyn_wait_for_destroy_queue();
	VYNSource stillThere = Adopt(vyn_get_source_by_name("Gone"));
	ASSERT_FALSE(stillThere) << "nothing else held the removed item's source";

	// A source that exists keeps what it has now; only scenes take their saved items.
	VYNData changed = Adopt(vyn_data_create());
	// Set after both snapshots were taken. If undo or redo wrote saved settings back to a living
	// source, this colour would be lost.
	vyn_data_set_int(changed, "color", 0xFF0000FF);
	vyn_source_update(kept, changed);

	// Each redo takes "Gone" away again, so the later rounds show that the same snapshots can be
	// used more than once.
	for (int round = 0; round < 3; round++) {
		SCOPED_TRACE(round);
		Undo();
		EXPECT_EQ(Items(scene), (Names{"Kept", "Gone"}));
		EXPECT_EQ(RowNames(), (Names{"Gone", "Kept"}));
		VYNSource back = Adopt(vyn_get_source_by_name("Gone"));
		ASSERT_TRUE(back);
		VYNData settings = Adopt(vyn_source_get_settings(back));
		EXPECT_EQ(vyn_data_get_int(settings, "color"), 0xFF00FF00);
		VYNData keptSettings = Adopt(vyn_source_get_settings(kept));
		EXPECT_EQ(vyn_data_get_int(keptSettings, "color"), 0xFF0000FF);

		Redo();
		EXPECT_EQ(Items(scene), Names{"Kept"});
		EXPECT_EQ(RowNames(), Names{"Kept"});
	}
}

TEST_F(SceneUndoTest, AddSceneProposesAFreeNameChecksItAndIsOneStep)
{
	Scene("Scene 2");
	Scene("Scene 3");
	MakeCurrent("Scene 2");
	// Not a scene, but its name counts as taken all the same; the second answer below runs into
	// it.
	VYNSource mic = Source("Mic", "coreaudio_input_capture");
	// Both were added before either was made current, and the later one landed on top.
	ASSERT_EQ(SceneNames(), (Names{"Scene 3", "Scene 2"}));

	Names proposals;
	ModalAnswerer answerer;
	// Five dialogs in a row: blank text is refused with a message, "Mic" is refused as taken, and
	// " Intro " is accepted with its outer spaces removed.
	answerer.then(Type("   ", &proposals))
	    .press(QMessageBox::Ok)
	    .then(Type("Mic", &proposals))
	    .press(QMessageBox::Ok)
	    .then(Type(" Intro ", &proposals));
	// The scene list's Add button.
	ui().actionAddScene->trigger();

	// 2 and 3 are in use, so 4 is free. After a refusal the prompt opens with the proposal again
	// and not with the rejected text.
	EXPECT_EQ(proposals, (Names{"Scene 4", "Scene 4", "Scene 4"}));
	ASSERT_EQ(answerer.seen().size(), 5);
	EXPECT_EQ(answerer.seen()[0].title, LocaleText("Basic.Main.AddSceneDlg.Title"));
	EXPECT_EQ(answerer.seen()[1].text, LocaleText("NoNameEntered.Text"));
	EXPECT_EQ(answerer.seen()[3].text, LocaleText("NameExists.Text"));
	// Below the current entry, and current.
	EXPECT_EQ(SceneNames(), (Names{"Scene 3", "Scene 2", "Intro"}));
	EXPECT_EQ(CurrentName(), "Intro");
	EXPECT_EQ(ui().actionMainUndo->text(), "Undo Add 'Intro'");

	for (int round = 0; round < 3; round++) {
		SCOPED_TRACE(round);
		Undo();
		EXPECT_EQ(SceneNames(), (Names{"Scene 3", "Scene 2"}));
		Redo();
		EXPECT_EQ(SceneNames().size(), 3);
		const Names names = SceneNames();
		// Together with the size of 3 this rules out a redo that adds a second entry or replaces
		// one of the others.
		EXPECT_EQ(std::count(names.begin(), names.end(), "Intro"), 1);
		EXPECT_EQ(CurrentName(), "Intro");
	}

	// Cancelling adds nothing.
	ModalAnswerer cancel;
	cancel.reject();
	main->on_actionAddScene_triggered();
	EXPECT_EQ(SceneNames().size(), 3);
	// The text still names the earlier step, so cancelling recorded none of its own.
	EXPECT_EQ(ui().actionMainUndo->text(), "Undo Add 'Intro'");
}

TEST_F(SceneUndoTest, DuplicateCopiesTheCurrentSceneUnderAFreeNameAsOneStep)
{
	vyn_scene_t *intro = Scene("Intro");
	MakeCurrent("Intro");
	VYNSource logo = Source("Logo");
	vyn_scene_add(intro, logo);
	// A colour source takes the name "Intro 2", which pushes the proposal on to "Intro 3".
	VYNSource taken = Source("Intro 2");

	Names proposals;
	ModalAnswerer answerer;
	// The empty answer is refused with a message, so the prompt opens twice and proposals gets two
	// entries.
	answerer.then(Type("", &proposals)).press(QMessageBox::Ok).then(Type("Intro Copy", &proposals));
	main->DuplicateSelectedScene();

	// The proposal is not recomputed when asked again.
	EXPECT_EQ(proposals, (Names{"Intro 3", "Intro 3"}));
	EXPECT_EQ(SceneNames(), (Names{"Intro", "Intro Copy"}));
	EXPECT_EQ(CurrentName(), "Intro Copy");
	EXPECT_EQ(Items(Find("Intro Copy")), Names{"Logo"});
	EXPECT_EQ(ui().actionMainUndo->text(), "Undo Duplicate Scene 'Intro Copy'");

	for (int round = 0; round < 3; round++) {
		SCOPED_TRACE(round);
		Undo();
		EXPECT_EQ(SceneNames(), Names{"Intro"});
		Redo();
		EXPECT_EQ(CurrentName(), "Intro Copy");
		// Looked up anew in each round, because undo removed the copy that an earlier pointer
		// would refer to.
		EXPECT_EQ(Items(Find("Intro Copy")), Names{"Logo"});
	}
}

TEST_F(SceneUndoTest, RemoveAsksThenUndoBringsTheSceneItsRowAndTheScenesShowingIt)
{
	vyn_scene_t *only = Scene("Only");
	MakeCurrent("Only");
	{
		ModalAnswerer answerer;
		// With a single scene left the command shows a message instead of a question, and the
		// scene stays.
		answerer.press(QMessageBox::Ok);
		ui().actionRemoveScene->trigger();
		ASSERT_EQ(answerer.seen().size(), 1);
		EXPECT_EQ(answerer.seen()[0].text, LocaleText("FinalScene.Text"));
		EXPECT_EQ(SceneNames(), Names{"Only"});
	}

	// Rows: Only, Host, Removed, Other; Removed is shown by Host and Other.
	vyn_scene_t *host = Scene("Host");
	vyn_scene_t *removed = Scene("Removed");
	vyn_scene_t *other = Scene("Other");
	// Each new scene goes directly below the current "Only", so the one added last stands highest
	// of the three.
	ASSERT_EQ(SceneNames(), (Names{"Only", "Other", "Removed", "Host"}));
	VYNSource red = Source("Red");
	vyn_scene_add(removed, red);
	{
		// Only the removed scene owns this source once the block ends. It is destroyed along with
		// the scene, and undo has to create it again, while "Red" stays alive throughout.
		VYNSource onlyHere = Source("Only here");
		vyn_scene_add(removed, onlyHere);
	}
	// Added before "Red", so that undo must put the item back beneath an existing one and not
	// simply append it.
	vyn_scene_add(host, vyn_scene_get_source(removed));
	vyn_scene_add(host, red);
	vyn_scene_add(other, vyn_scene_get_source(removed));
	vyn_scene_add(only, red);
	MakeCurrent("Removed");

	{
		ModalAnswerer answerer;
		answerer.pressRole(QMessageBox::NoRole);
		main->RemoveSelectedScene();
		ASSERT_EQ(answerer.seen().size(), 1);
		EXPECT_EQ(answerer.seen()[0].text, LocaleText("ConfirmRemove.Text").arg("Removed"));
		EXPECT_EQ(SceneNames().size(), 4);
		// No step exists yet at this point, so a refused removal must leave undo disabled.
		EXPECT_FALSE(ui().actionMainUndo->isEnabled());
	}

	auto removeIt = [&]() {
		ModalAnswerer answerer;
		answerer.pressRole(QMessageBox::YesRole);
		// Emptied right before the command, so that the count below covers this one removal.
		events.clear();
		ui().actionRemoveScene->trigger();
		EXPECT_EQ(answerer.seen().size(), 1);
		EXPECT_EQ(events.count(VYN_FRONTEND_EVENT_SCENE_LIST_CHANGED), 2);
	};
	// Expects a drained destroy queue, since "Only here" must no longer be found by name. Host and
	// Other stay in the list but lose the item that showed the removed scene.
	auto checkRemoved = [&]() {
		EXPECT_EQ(SceneNames(), (Names{"Only", "Other", "Host"}));
		EXPECT_EQ(Items(Find("Host")), Names{"Red"});
		EXPECT_TRUE(Items(Find("Other")).empty());
		VYNSource gone = Adopt(vyn_get_source_by_name("Only here"));
		EXPECT_FALSE(gone);
	};
	auto checkRestored = [&]() {
		EXPECT_EQ(SceneNames(), (Names{"Only", "Other", "Removed", "Host"}));
		EXPECT_EQ(CurrentName(), "Removed");
		// Counting from 0, Only, Other, Removed and Host put the scene back at row 2, where it
		// was.
		EXPECT_EQ(ui().scenes->currentRow(), 2);
		EXPECT_EQ(Items(Find("Removed")), (Names{"Red", "Only here"}));
		EXPECT_EQ(Items(Find("Host")), (Names{"Removed", "Red"}));
		EXPECT_EQ(Items(Find("Other")), Names{"Removed"});
		EXPECT_EQ(RowNames(), (Names{"Only here", "Red"}));
	};

	removeIt();
	vyn_wait_for_destroy_queue();
	checkRemoved();
	EXPECT_EQ(ui().actionMainUndo->text(), "Undo Delete 'Removed'");

	// What Other gained after the removal goes with the undo: it gets back what it had then.
	VYNSource later = Source("Later");
	vyn_scene_add(Find("Other"), later);

	for (int round = 0; round < 3; round++) {
		SCOPED_TRACE(round);
		Undo();
		checkRestored();
		// No dialog answer is prepared here, so redo has to remove the scene without asking again.
		Redo();
		vyn_wait_for_destroy_queue();
		checkRemoved();
	}
}

// A source of the removed scene's name that appeared after the removal: a scene of that name is
// the one brought to the old row; anything else leaves the list as it is. The scene that happens
// to be current is never the one moved.
TEST_F(SceneUndoTest, UndoingARemovalWhenTheNameIsTakenMovesOnlyThatScene)
{
	for (const bool takenByScene : {true, false}) {
		SCOPED_TRACE(takenByScene);
		// Both cases share one window; without this the second could undo steps of the first.
		main->UndoStack().clear();
		for (const char *name : {"First", "Gone", "Last"}) {
			Scene(name);
			// New scenes go below the current row, so moving to the last row each time gives the
			// order First, Gone, Last.
			ui().scenes->setCurrentRow(ui().scenes->count() - 1);
		}
		MakeCurrent("Gone");
		ASSERT_EQ(SceneNames(), (Names{"First", "Gone", "Last"}));
		{
			ModalAnswerer answerer;
			answerer.pressRole(QMessageBox::YesRole);
			main->RemoveSelectedScene();
		}
		ASSERT_EQ(SceneNames(), (Names{"First", "Last"}));
		// The new scene "Gone" then lands at row 2, below "Last", and its move back to row 1 can
		// be seen.
		MakeCurrent("Last");

		VYNSource taken;
		if (takenByScene) {
			taken = Adopt(vyn_scene_get_source(vyn_scene_create("Gone")));
			ASSERT_EQ(SceneNames(), (Names{"First", "Last", "Gone"}));
		} else {
			taken = Source("Gone");
		}
		// Makes current a scene that the undo has no business with, so moving the current row by
		// mistake would show up as a wrong order.
		MakeCurrent("First");
		Undo();

		if (takenByScene) {
			EXPECT_EQ(SceneNames(), (Names{"First", "Gone", "Last"}));
			EXPECT_EQ(CurrentName(), "Gone");
			// It must be the very scene made above, taken over and not replaced by a rebuilt one.
			EXPECT_EQ(main->GetCurrentSceneSource(), taken);
			EXPECT_EQ(ui().scenes->currentRow(), 1);
		} else {
			EXPECT_EQ(SceneNames(), (Names{"First", "Last"}));
			EXPECT_EQ(CurrentName(), "First");
			EXPECT_EQ(ui().scenes->currentRow(), 0);
		}

		// Start over for the next case.
		for (const char *name : {"First", "Gone", "Last"}) {
			VYNSource source = Adopt(vyn_get_source_by_name(name));
			vyn_source_remove(source);
		}
		// Drops the last handle of the test, or the name "Gone" would still be in use when the
		// next case starts.
		taken = VYNSource();
		QCoreApplication::processEvents();
		vyn_wait_for_destroy_queue();
		ASSERT_TRUE(SceneNames().empty());
	}
}

TEST_F(SceneUndoTest, RenameStepsInterleaveWithAddAndRemove)
{
	Scene("Start");
	MakeCurrent("Start");
	{
		ModalAnswerer answerer;
		answerer.then(Type("Second"));
		main->on_actionAddScene_triggered();
	}
	ASSERT_EQ(CurrentName(), "Second");
	QLineEdit editor("Renamed");
	// Editing is opened first and then finished with the text of editor, which takes the place of
	// the list's own input field.
	main->EditSceneName();
	main->SceneNameEdited(&editor);
	ASSERT_EQ(SceneNames(), (Names{"Start", "Renamed"}));
	{
		ModalAnswerer answerer;
		answerer.pressRole(QMessageBox::YesRole);
		main->RemoveSelectedScene();
	}
	ASSERT_EQ(SceneNames(), Names{"Start"});

	// The history holds three steps: add "Second", rename it to "Renamed", remove it. Undo walks
	// back through them, so the rename has to work on the scene that undoing the removal just
	// brought back, and redo on the one that the add created anew.
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		Undo();
		EXPECT_EQ(SceneNames(), (Names{"Start", "Renamed"}));
		Undo();
		EXPECT_EQ(SceneNames(), (Names{"Start", "Second"}));
		Undo();
		EXPECT_EQ(SceneNames(), Names{"Start"});
		Redo();
		EXPECT_EQ(SceneNames(), (Names{"Start", "Second"}));
		Redo();
		EXPECT_EQ(SceneNames(), (Names{"Start", "Renamed"}));
		Redo();
		EXPECT_EQ(SceneNames(), Names{"Start"});
	}
}
