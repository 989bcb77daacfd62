/*
 * Tests the table model behind a list of import files and the delegate that edits its path column.
 * The model keeps one empty row after its entries: a path or a list of paths set there appends
 * entries, while on an entry's own row it changes, replaces or removes that entry. The fixture
 * fills the global importer list before each test, because the model gets an entry's program and
 * name from those importers. The last test drives the delegate's editor in a real view and records
 * the roles it commits, which tells a browse (a list) from typing (plain text).
 */
#include "harness/modal-answerer.hpp"
#include "importers/import-fixtures.hpp"
#include "importers/importer-entry-path-item-delegate.hpp"
#include "importers/importer-model.hpp"
#include "importers/importer-registry.hpp"
#include "shell/locale-text.hpp"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

constexpr int kPath = int(ImporterColumn::Path);

struct ImporterModelTest : ::testing::Test {
	void SetUp() override { InitImporters(); }
	// The list is global, so it is emptied again to leave no importers behind for tests that
	// expect an empty one.
	void TearDown() override { importerList.clear(); }

	// Index of the path cell in the empty row. Inserting or removing rows makes it stale, so it is
	// fetched anew after each change.
	static QModelIndex Last(ImporterModel &model) { return model.index(model.rowCount() - 1, kPath); }

	static QStringList Paths(const ImporterModel &model)
	{
		QStringList paths;
		for (const ImporterEntry &entry : model.entries())
			paths.append(entry.path);
		return paths;
	}

	// The tick of each entry, leaving out the empty row at the end, whose check state is an
	// invalid variant. A model without entries gives an empty list.
	static QList<bool> Ticked(ImporterModel &model)
	{
		QList<bool> ticked;
		for (int row = 0; row < model.rowCount() - 1; row++)
			ticked.append(model.index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked);
		return ticked;
	}
};

// Records the roles the editor commits with.
struct RecordingModel : ImporterModel {
	QList<int> roles;
	bool setData(const QModelIndex &index, const QVariant &value, int role) override
	{
		// Recorded before the base class decides, so a commit that changes nothing, such as empty
		// text on the empty row, is listed too.
		roles.append(role);
		return ImporterModel::setData(index, value, role);
	}
};

} // namespace

TEST_F(ImporterModelTest, ANewModelHasOnlyTheEmptyRow)
{
	ImporterModel model;
	// In Fatal mode the tester checks indexes and signals on each change of the model and aborts
	// the program at the first inconsistency.
	QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
	ASSERT_EQ(model.rowCount(), 1);
	for (int column = 0; column < 4; column++) {
		const QModelIndex cell = model.index(0, column);
		EXPECT_FALSE(cell.data(Qt::DisplayRole).isValid());
		EXPECT_FALSE(cell.data(Qt::EditRole).isValid());
		EXPECT_FALSE(cell.data(Qt::CheckStateRole).isValid());
		EXPECT_TRUE(cell.data(ImporterModel::EmptyRole).toBool());
		// Without an entry there is nothing to name or tick, so the path cell is the one place
		// that takes input.
		EXPECT_EQ(bool(model.flags(cell) & Qt::ItemIsEditable), column == kPath) << column;
		EXPECT_FALSE(model.flags(cell) & Qt::ItemIsUserCheckable);
	}
}

TEST_F(ImporterModelTest, SetDataRoutes)
{
	struct Case {
		const char *what;
		// Entries put in as one path list before the step under test; empty leaves just the empty
		// row.
		QStringList before;
		int row; // -1: the empty row
		QVariant value;
		int role;
		QStringList paths;
		QList<bool> ticked;
		// Counts rowsInserted signals, not rows: three paths set on the empty row must arrive as
		// one block and give 1.
		int insertBlocks;
	};
	// A list on an entry's row gives its first path to that entry and inserts the others above it:
	// with x, y, z and the list a, b, c on row 1, b and c go in at row 1, and a, in the place of
	// y, ends up at row 3. An empty list removes the row, whereas empty text keeps it, unticked.
	// An automatic path arrives unticked, a typed or listed one ticked.
	const QList<Case> cases = {
	    {"typing into the empty row", {}, -1, "a", Qt::EditRole, {"a"}, {true}, 1},
	    {"an automatic path", {}, -1, QStringList{"a"}, ImporterModel::AutoPathRole, {"a"}, {false}, 1},
	    {"three paths on the empty row",
	     {"x"},
	     -1,
	     QStringList{"a", "b", "c"},
	     ImporterModel::PathListRole,
	     {"x", "a", "b", "c"},
	     {true, true, true, true},
	     1},
	    {"a list on a row",
	     {"x", "y", "z"},
	     1,
	     QStringList{"a", "b", "c"},
	     ImporterModel::PathListRole,
	     {"x", "b", "c", "a", "z"},
	     {true, true, true, true, true},
	     1},
	    {"an empty list on a row", {"x", "y"}, 0, QStringList{}, ImporterModel::PathListRole, {"y"}, {true}, 0},
	    {"an empty list on the empty row", {"x"}, -1, QStringList{}, ImporterModel::PathListRole, {"x"}, {true}, 0},
	    {"empty text on the empty row", {"x"}, -1, "", Qt::EditRole, {"x"}, {true}, 0},
	    {"an emptied path", {"x"}, 0, "", Qt::EditRole, {""}, {false}, 0},
	};

	for (const Case &c : cases) {
		ImporterModel model;
		QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
		if (!c.before.isEmpty())
			model.setData(Last(model), c.before, ImporterModel::PathListRole);
		// Created after the first entries are in, so that their own insertion is not counted.
		QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
		const QModelIndex target = c.row < 0 ? Last(model) : model.index(c.row, kPath);
		// True is expected even where nothing is added, as with an empty list on the empty row.
		EXPECT_TRUE(model.setData(target, c.value, c.role)) << c.what;
		EXPECT_EQ(Paths(model), c.paths) << c.what;
		EXPECT_EQ(Ticked(model), c.ticked) << c.what;
		EXPECT_EQ(inserted.count(), c.insertBlocks) << c.what;
		EXPECT_EQ(model.rowCount(), c.paths.size() + 1) << c.what;
		EXPECT_TRUE(Last(model).data(ImporterModel::EmptyRole).toBool()) << c.what;
	}
}

TEST_F(ImporterModelTest, DetectionShowsProgramAndNameAndFollowsThePath)
{
	ImporterModel model;
	QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
	const QString studio = QString::fromStdString(FixturePath("studio-linux.json"));
	const QString other = QString::fromStdString(FixturePath("malformed.json"));
	model.setData(Last(model), QStringList{studio, other}, ImporterModel::PathListRole);

	EXPECT_EQ(model.index(0, 1).data().toString(), "Linux Desk");
	EXPECT_EQ(model.index(0, 3).data().toString(), LocaleText("VYNStudio"));
	EXPECT_EQ(model.index(0, 2).data().toString(), studio);
	// No importer takes it: shown, and left ticked as it was added.
	EXPECT_EQ(model.index(1, 1).data().toString(), "Null");
	EXPECT_EQ(model.index(1, 3).data().toString(), LocaleText("Null"));
	EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);

	// The user's own name and tick stay until the path changes.
	model.setData(model.index(0, 1), "Mine", Qt::EditRole);
	model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
	EXPECT_EQ(model.index(0, 1).data(Qt::EditRole).toString(), "Mine");
	EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
	// Row 1 now has the same path as row 0, which is allowed. The change runs detection again, so
	// the name Null gives way to the one read from the file.
	model.setData(model.index(1, kPath), studio, Qt::EditRole);
	EXPECT_EQ(model.index(1, 1).data().toString(), "Linux Desk");

	// Emptying a path keeps the row, unticked and without program.
	model.setData(model.index(1, kPath), "", Qt::EditRole);
	EXPECT_EQ(model.rowCount(), 3);
	EXPECT_TRUE(model.index(1, 0).data(ImporterModel::EmptyRole).toBool());
	EXPECT_EQ(model.index(1, 3).data().toString(), "");
	// A row without a path cannot be ticked: the model leaves it unchecked.
	model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole);
	EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(ImporterModelTest, PathEditorCommitsListsFromBrowseAndTextFromTyping)
{
	QTemporaryDir dir;
	for (const char *name : {"one.json", "two.json"}) {
		QFile file(dir.filePath(name));
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
	}

	// Model and delegate are declared before the view and so destroyed after it; the view owns
	// neither of them.
	RecordingModel model;
	ImporterEntryPathItemDelegate delegate;
	QTableView view;
	view.setModel(&model);
	view.setItemDelegateForColumn(kPath, &delegate);
	view.show();

	// The labels come in child order, so comparing them checks the order of the buttons as well.
	const auto buttons = [](QWidget *editor) {
		QStringList texts;
		for (QToolButton *button : editor->findChildren<QToolButton *>())
			texts.append(button->text());
		return texts;
	};
	// Gives null for a label the editor lacks, which is why the labels are compared before the
	// first click.
	const auto button = [](QWidget *editor, const QString &text) -> QToolButton * {
		for (QToolButton *b : editor->findChildren<QToolButton *>())
			if (b->text() == text)
				return b;
		return nullptr;
	};

	const QModelIndex empty = Last(model);
	view.openPersistentEditor(empty);
	QWidget *editor = view.indexWidget(empty);
	ASSERT_NE(editor, nullptr);
	EXPECT_EQ(buttons(editor), QStringList{"..."});

	// A cancelled browse changes nothing.
	{
		// The answer has to be queued before the click, because the click opens a modal dialog and
		// returns only once that is closed.
		ModalAnswerer answers;
		answers.reject();
		button(editor, "...")->click();
		// Nothing pending means the queued answer was used up, so the dialog did open.
		EXPECT_EQ(answers.pending(), 0);
		// Leaving the line edit for the file dialog commits its (empty) text, which adds nothing.
		EXPECT_FALSE(model.roles.contains(ImporterModel::PathListRole));
		EXPECT_FALSE(editor->property("pathList").isValid());
		EXPECT_EQ(model.rowCount(), 1);
	}

	// Two files chosen at once are committed as one list.
	{
		ModalAnswerer answers;
		// Runs while the dialog is open. A failed assertion in here leaves just the lambda, not
		// the test.
		answers.then([&dir](QWidget *w) {
			auto *dialog = qobject_cast<QFileDialog *>(w);
			ASSERT_NE(dialog, nullptr);
			dialog->setDirectory(dir.path());
			// Quotes let one line name several files. The object name belongs to the line edit of
			// Qt's own file dialog; a native dialog has no such child.
			dialog->findChild<QLineEdit *>("fileNameEdit")->setText("\"one.json\" \"two.json\"");
			// QFileDialog declares accept as protected, so it is called by name through the
			// meta-object system.
			QMetaObject::invokeMethod(dialog, "accept");
		});
		button(editor, "...")->click();
		EXPECT_EQ(answers.pending(), 0);
	}
	// The line edit also commits its text when it loses the focus to the dialog. Dropping those
	// commits leaves the single list commit to compare.
	model.roles.removeAll(Qt::EditRole);
	EXPECT_EQ(model.roles, QList<int>{ImporterModel::PathListRole});
	EXPECT_EQ(Paths(model), (QStringList{dir.filePath("one.json"), dir.filePath("two.json")}));
	view.closePersistentEditor(empty);

	// A row with a file has the clear button; typed text goes in as text, also after a browse.
	const QModelIndex first = model.index(0, kPath);
	view.openPersistentEditor(first);
	editor = view.indexWidget(first);
	ASSERT_NE(editor, nullptr);
	EXPECT_EQ(buttons(editor), (QStringList{"...", "X"}));
	{
		ModalAnswerer answers;
		answers.then([&dir](QWidget *w) {
			auto *dialog = qobject_cast<QFileDialog *>(w);
			ASSERT_NE(dialog, nullptr);
			dialog->setDirectory(dir.path());
			dialog->findChild<QLineEdit *>("fileNameEdit")->setText("\"two.json\"");
			QMetaObject::invokeMethod(dialog, "accept");
		});
		button(editor, "...")->click();
	}
	EXPECT_FALSE(editor->property("pathList").isValid()) << "the model's change resets the editor";
	model.roles.clear();
	auto *text = editor->findChild<QLineEdit *>("text");
	ASSERT_NE(text, nullptr);
	// The browse replaced one.json in row 0, so two.json is now in the list twice, and the open
	// editor has taken over the new path.
	EXPECT_EQ(text->text(), dir.filePath("two.json"));
	text->setText(dir.filePath("typed.json"));
	// setText does not emit editingFinished, so the signal that ends typing is sent by hand.
	emit text->editingFinished();
	EXPECT_EQ(model.roles, QList<int>{Qt::EditRole});
	EXPECT_EQ(Paths(model), (QStringList{dir.filePath("typed.json"), dir.filePath("two.json")}));

	// "X" removes the row.
	button(editor, "X")->click();
	// Just the editor's own row goes; the two.json left over is the second entry from the first
	// browse.
	EXPECT_EQ(Paths(model), QStringList{dir.filePath("two.json")});
}
