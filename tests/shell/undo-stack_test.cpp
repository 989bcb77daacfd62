#include "shell/undo-stack.hpp"

#include "shell/locale-text.hpp"

#include <standin-control.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for the main window's form: only the two actions the stack reads.
struct Form {
	QAction *actionMainUndo = new QAction();
	QAction *actionMainRedo = new QAction();
	~Form()
	{
		// The actions are created without a parent, so Qt's object tree won't delete them and the
		// form has to.
		delete actionMainUndo;
		delete actionMainRedo;
	}
};

class UndoStackTest : public ::testing::Test {
protected:
	UndoStackTest() : form(std::make_unique<Form>()), stack(form)
	{
		// A new QAction starts out enabled. Both are turned off here so that an enabled action in
		// a test is the stack's doing.
		form->actionMainUndo->setEnabled(false);
		form->actionMainRedo->setEnabled(false);
		// The lambda reads now at each call, so a test only has to add to the member to move time
		// for the stack.
		stack.set_clock([this]() { return now; });
	}

	// Adds an entry whose callbacks log "<undo|redo>:<data>".
	void add(const QString &name, const std::string &undoData, const std::string &redoData, bool repeatable = false)
	{
		stack.add_action(
		    name, [this](const std::string &d) { calls.push_back("undo:" + d); },
		    [this](const std::string &d) { calls.push_back("redo:" + d); }, undoData, redoData, repeatable);
	}

	QString undoText() const { return form->actionMainUndo->text(); }
	QString redoText() const { return form->actionMainRedo->text(); }
	bool undoOn() const { return form->actionMainUndo->isEnabled(); }
	bool redoOn() const { return form->actionMainRedo->isEnabled(); }

	// Undoes until nothing is left, returning how many entries there were.
	int drainUndo()
	{
		int n = 0;
		// Relies on the stack turning the action off once its undo list is empty. Recording must
		// be enabled here: a disabled stack also turns the action off, and the count would be 0.
		while (undoOn()) {
			stack.undo();
			n++;
		}
		return n;
	}

	// Must stay declared before stack, which is constructed from this pointer and goes on reading
	// it; members are destroyed in reverse order, so the stack goes first.
	std::unique_ptr<Form> form;
	undo_stack stack;
	// In milliseconds. The tests only depend on differences between values, not on the start
	// value.
	int64_t now = 1000000;
	std::vector<std::string> calls;
};

} // namespace

TEST_F(UndoStackTest, AddUndoRedoMoveEntriesAndNameThemInTheMenu)
{
	add("Move", "m0", "m1");
	add("Rename", "r0", "r1");
	EXPECT_TRUE(undoOn());
	EXPECT_FALSE(redoOn());
	EXPECT_EQ(redoText(), LocaleText("Undo.Redo"));

	// Undo runs newest first and hands each callback its undo data, hence r0 before m0.
	stack.undo();
	stack.undo();
	EXPECT_EQ(calls, (std::vector<std::string>{"undo:r0", "undo:m0"}));
	EXPECT_FALSE(undoOn());
	EXPECT_EQ(undoText(), LocaleText("Undo.Undo"));
	EXPECT_TRUE(redoOn());

	stack.redo();
	EXPECT_EQ(calls.back(), "redo:m1");
	EXPECT_TRUE(undoOn());
	EXPECT_TRUE(redoOn());
	stack.redo();
	EXPECT_EQ(calls.back(), "redo:r1");
	EXPECT_FALSE(redoOn());
	EXPECT_EQ(redoText(), LocaleText("Undo.Redo"));

	// A new edit after an undo forgets what could be redone.
	stack.undo();
	add("Crop", "c0", "c1");
	EXPECT_FALSE(redoOn());
	// With the redo list dropped this call does nothing, so the last logged call is still the undo
	// of Rename.
	stack.redo();
	EXPECT_EQ(calls.back(), "undo:r0");
}

TEST_F(UndoStackTest, MenuTextsNameTheNewestEntryOfEachList)
{
	const auto undoItem = [](const char *name) { return LocaleText("Undo.Item.Undo").arg(name); };
	const auto redoItem = [](const char *name) { return LocaleText("Undo.Item.Redo").arg(name); };
	add("Move", "m0", "m1");
	add("Crop", "c0", "c1");
	stack.undo();
	EXPECT_EQ(undoText(), undoItem("Move"));
	EXPECT_EQ(redoText(), redoItem("Crop"));
	stack.undo();
	EXPECT_EQ(undoText(), LocaleText("Undo.Undo"));
	EXPECT_EQ(redoText(), redoItem("Move"));
	// Crop was undone first and so lies beneath Move in the redo list. Redoing Move puts it back
	// on the undo list and leaves Crop as the next redo.
	stack.redo();
	EXPECT_EQ(undoText(), undoItem("Move"));
	EXPECT_EQ(redoText(), redoItem("Crop"));
}

TEST_F(UndoStackTest, RepeatableAdditionsMergeOnlyInsideTheWindow)
{
	struct Case {
		const char *what;
		std::vector<int64_t> gapsMs; // before each addition after the first
		int entries;
	};
	// Additions merge only when less than 3000 ms apart; exactly 3000 is already too late. Each
	// merge restarts the window, so ten gaps of 2000 ms still give one entry. With gaps of 2000
	// and 4000 the second addition joins the first and the third starts a new entry, making 2.
	const Case cases[] = {
	    {"1 s apart", {1000}, 1},
	    {"3.5 s apart", {3500}, 2},
	    {"exactly at the window's end", {3000}, 2},
	    {"every 2 s over 20 s", std::vector<int64_t>(10, 2000), 1},
	    {"2 s, then 4 s", {2000, 4000}, 2},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		stack.clear();
		add("Volume", "v0", "v1", true);
		int i = 2;
		for (int64_t gap : c.gapsMs) {
			now += gap;
			// Each addition continues where the last one ended, as repeated edits of one value
			// would: with i at 2 it goes from v1 to v2.
			add("Volume", "v" + std::to_string(i - 1), "v" + std::to_string(i), true);
			i++;
		}
		calls.clear();
		EXPECT_EQ(drainUndo(), c.entries);
		// Moves well past the window, so the next case starts with no recent addition to join.
		now += 10000;
	}
}

TEST_F(UndoStackTest, MergedEntryUndoesToTheStartAndRedoesToTheEnd)
{
	stack.add_action(
	    "Volume", [this](const std::string &d) { calls.push_back("undoA:" + d); },
	    [this](const std::string &d) { calls.push_back("redoA:" + d); }, "first-before", "first-after", true);
	now += 1000;
	stack.add_action(
	    "Volume", [this](const std::string &d) { calls.push_back("undoB:" + d); },
	    [this](const std::string &d) { calls.push_back("redoB:" + d); }, "second-before", "second-after", true);

	stack.undo();
	EXPECT_FALSE(undoOn());
	stack.redo();
	// A merged entry keeps the undo callback and data of its first addition and takes the redo
	// callback and data of its latest one, so a single step spans the whole change.
	EXPECT_EQ(calls, (std::vector<std::string>{"undoA:first-before", "redoB:second-after"}));
}

TEST_F(UndoStackTest, EventsThatCloseTheMergeWindow)
{
	struct Case {
		const char *what;
		std::function<void()> between;
		int entries;
	};
	// The two Volume additions are 1000 ms apart and would merge, as the first row shows, so a
	// higher count comes from the event between them. A count of 3 includes the entry the event
	// itself adds. The timer row calls reset_repeatable_state by name through the meta-object, so
	// that method must stay invokable under this name.
	const Case cases[] = {
	    {"nothing", [] {}, 1},
	    {"another name", [this] { add("Balance", "b0", "b1", true); }, 3},
	    {"a non-repeatable addition", [this] { add("Volume", "x0", "x1"); }, 3},
	    {"disable and enable",
	     [this] {
		     stack.disable();
		     stack.enable();
	     },
	     2},
	    {"a bracket",
	     [this] {
		     stack.push_disabled();
		     stack.pop_disabled();
	     },
	     2},
	    {"the timer", [this] { QMetaObject::invokeMethod(&stack, "reset_repeatable_state"); }, 2},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The clock isn't moved past the window between rows, so nothing of the previous row may
		// be left for the first addition to join.
		stack.clear();
		add("Volume", "v0", "v1", true);
		now += 500;
		c.between();
		now += 500;
		add("Volume", "v1", "v2", true);
		EXPECT_EQ(drainUndo(), c.entries);
	}
}

TEST_F(UndoStackTest, UndoClosesTheWindowAndTheNextAdditionDropsTheRedoList)
{
	add("Volume", "v0", "v1", true);
	stack.undo();
	// Only 1000 ms pass, which would allow a merge had the undo not closed the window. The new
	// addition becomes an entry of its own.
	now += 1000;
	add("Volume", "w0", "w1", true);
	EXPECT_FALSE(redoOn());
	calls.clear();
	EXPECT_EQ(drainUndo(), 1);
	EXPECT_EQ(calls, (std::vector<std::string>{"undo:w0"}));
}

TEST_F(UndoStackTest, KeepsAtMostFiveThousandEntries)
{
	// Adds 5001 entries, 0 to 5000. The oldest, 0, is dropped, so the last one undone is 1.
	for (int i = 0; i <= 5000; i++)
		add(QString::number(i), std::to_string(i), std::to_string(i));
	EXPECT_EQ(undoText(), LocaleText("Undo.Item.Undo").arg("5000"));
	EXPECT_EQ(drainUndo(), 5000);
	EXPECT_EQ(calls.back(), "undo:1");
}

TEST_F(UndoStackTest, MergeAtTheCapStillDropsTheOldest)
{
	// 4999 steps and one Volume make 5000 entries. The second Volume merges and adds none, but the
	// oldest step is still dropped, which leaves 4999.
	for (int i = 0; i < 4999; i++)
		add("Step", "s", "s");
	add("Volume", "v0", "v1", true);
	now += 100;
	add("Volume", "v1", "v2", true);
	EXPECT_EQ(drainUndo(), 4999);
}

TEST_F(UndoStackTest, RecordingStates)
{
	add("Move", "m0", "m1");

	// Brackets nest; only the last pop re-enables.
	stack.push_disabled();
	stack.push_disabled();
	EXPECT_FALSE(undoOn());
	stack.pop_disabled();
	EXPECT_FALSE(undoOn());
	// Inside a bracket both undo and add are ignored: no callback runs, and Move is still the
	// newest entry afterwards.
	stack.undo();
	add("Ignored", "i0", "i1");
	EXPECT_TRUE(calls.empty());
	stack.pop_disabled();
	EXPECT_TRUE(undoOn());
	EXPECT_EQ(undoText(), LocaleText("Undo.Item.Undo").arg("Move"));

	// disable/enable is not nested: one enable undoes any number of disables.
	stack.disable();
	stack.disable();
	EXPECT_FALSE(undoOn());
	stack.enable();
	EXPECT_TRUE(undoOn());

	// Enable inside a bracket changes no action until the bracket closes.
	stack.disable();
	stack.push_disabled();
	stack.enable();
	EXPECT_FALSE(undoOn());
	stack.pop_disabled();
	EXPECT_TRUE(undoOn());
}

TEST_F(UndoStackTest, DisabledAdditionIsNotRecordedNorMerged)
{
	add("Volume", "v0", "v1", true);
	stack.disable();
	// The ignored addition lies within the window of both its neighbours, while the first and last
	// are 3500 ms apart.
	now += 2500;
	add("Volume", "v1", "v2", true);
	stack.enable();
	now += 1000;
	add("Volume", "v2", "v3", true);
	// The disabled addition joined nothing, and enabling closed the window.
	EXPECT_EQ(drainUndo(), 2);
}

TEST_F(UndoStackTest, EnableWithEmptyListsLeavesActionsDisabled)
{
	stack.disable();
	// Enabling sets the actions from the lists rather than simply turning them on.
	stack.enable();
	EXPECT_FALSE(undoOn());
	EXPECT_FALSE(redoOn());
}

TEST_F(UndoStackTest, UndoWithEmptyListChangesNothing)
{
	// A marker text: if undo or redo refreshed the menu with nothing to do, it would be
	// overwritten.
	form->actionMainUndo->setText("before");
	stack.undo();
	stack.redo();
	EXPECT_EQ(undoText(), "before");
	EXPECT_TRUE(calls.empty());
}

TEST_F(UndoStackTest, ClearWorksWhileDisabled)
{
	add("Move", "m0", "m1");
	add("Crop", "c0", "c1");
	// Leaves one entry in each list, so that clear has both to empty.
	stack.undo();
	stack.disable();
	stack.clear();
	EXPECT_EQ(undoText(), LocaleText("Undo.Undo"));
	EXPECT_EQ(redoText(), LocaleText("Undo.Redo"));
	stack.enable();
	EXPECT_FALSE(undoOn());
	EXPECT_FALSE(redoOn());
}

TEST(UndoStackClock, TheMergeWindowFollowsTheEngineClock)
{
	standin_reset();
	standin_clock_set_ns(1'000'000'000);
	auto form = std::make_unique<Form>();
	undo_stack stack(form);
	int undos = 0;
	const auto add = [&](const char *name) {
		stack.add_action(
		    name, [&](const std::string &) { undos++; }, [](const std::string &) {}, "", "", true);
	};

	add("Volume");
	// 2.9 s is inside the 3 s window. The next step of 3.1 s is counted from this merged addition
	// and falls outside it.
	standin_clock_advance_ns(2'900'000'000);
	add("Volume"); // merged
	standin_clock_advance_ns(3'100'000'000);
	add("Volume"); // window closed: a second entry
	while (form->actionMainUndo->isEnabled())
		stack.undo();
	EXPECT_EQ(undos, 2);
	standin_reset();
}

TEST_F(UndoStackTest, TheFormPointerIsReadAtEachUse)
{
	auto replacement = std::make_unique<Form>();
	QAction *undoAct = replacement->actionMainUndo;
	// The assignment deletes the first form and its actions, so a stack that had kept a pointer to
	// either would now use freed memory.
	form = std::move(replacement);
	add("Move", "m0", "m1");
	EXPECT_TRUE(undoAct->isEnabled());
}
