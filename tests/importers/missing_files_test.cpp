/*
 * Tests the dialog that lists a source's missing files and takes a new path for each, together
 * with its table model. A path set in column 2 changes the entry's state and can lead to a search
 * of the same folder for the other missing files, after a question; the dialog's folder button
 * runs such a search without asking. Nothing reaches the engine until the done button is pressed,
 * and the tests then read back the callbacks that were made. Questions and file dialogs are modal,
 * so their answers are queued before the step that opens them.
 */
#include "harness/english-locale.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "importers/missing-files-model.hpp"
#include "importers/vyn-missing-files.hpp"
#include "shell/locale-text.hpp"

#include <standin-control.h>
#include <standin/scene-control.h>
#include <vyn.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Three missing files of one source; a.png and b.png (and other.png) lie in the "media" folder.
struct MissingFilesTest : ::testing::Test {
	// Declared first, so it is built before the locale object made from its home path and outlives
	// it.
	TempRoot root;
	std::unique_ptr<EnglishLocale> english;
	// Owned by the fixture: SetUp creates it and TearDown releases that reference.
	vyn_source_t *source = nullptr;
	QString media;

	void SetUp() override
	{
		english = std::make_unique<EnglishLocale>(root.home());
		// Some checks compare English text such as "Found 0 of 3", so a test stops here if the
		// locale did not load.
		ASSERT_TRUE(english->loaded());
		standin_reset();
		media = root.home() + "/media";
		for (const char *name : {"a.png", "b.png", "other.png"})
			ASSERT_TRUE(TempRoot::writeFile(media + "/" + name, "png"));
		source = vyn_source_create("image_source", "Logo", nullptr, nullptr);
		// The backslashes in the first path are there to be turned into forward slashes. c.png
		// does not exist in the media folder, so a search there leaves it missing.
		const standin_missing_entry entries[] = {
		    {"C:\\old\\a.png", "Logo"}, {"/old/b.png", "Logo"}, {"/old/c.png", "Logo"}};
		standin_source_set_missing_files(source, entries, 3);
	}
	void TearDown() override
	{
		// Released before the wait below, so that a destruction it queues is finished when the
		// test ends.
		vyn_source_release(source);
		standin_reset();
		vyn_wait_for_destroy_queue();
		english.reset();
	}

	// Fetches a new list on each call, so one test can open several dialogs for the same source.
	// The dialog has no parent: the caller deletes it or lets it delete itself on close.
	VYNMissingFiles *NewDialog() { return new VYNMissingFiles(vyn_source_get_missing_files(source)); }

	static std::vector<int> States(MissingFilesModel *model)
	{
		std::vector<int> states;
		for (const MissingFileEntry &entry : model->entries())
			states.push_back(entry.state);
		return states;
	}

	static QString CountText(VYNMissingFiles &dialog) { return dialog.findChild<QLabel *>("found")->text(); }

	// Reads the recorded calls in order until the index passes the last one and the query returns
	// false. A null path becomes "(null)", which keeps it apart from the empty string sent for a
	// cleared file.
	static std::vector<std::string> Callbacks()
	{
		std::vector<std::string> paths;
		vyn_source_t *from = nullptr;
		const char *path = nullptr;
		for (size_t i = 0; standin_missing_file_callback(i, &from, &path); i++)
			paths.push_back(path ? path : "(null)");
		return paths;
	}
};

} // namespace

TEST_F(MissingFilesTest, ListsEveryFileWithForwardSlashes)
{
	std::unique_ptr<VYNMissingFiles> dialog(NewDialog());
	MissingFilesModel *model = dialog->model();
	QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
	ASSERT_EQ(dialog->FileCount(), 3);
	EXPECT_EQ(model->index(0, 0).data().toString(), "Logo");
	EXPECT_EQ(model->index(0, 1).data().toString(), "a.png");
	// The cell shows the last part of the path alone; the tooltip has all of it.
	EXPECT_EQ(model->index(0, 1).data(Qt::ToolTipRole).toString(), "C:/old/a.png");
	EXPECT_EQ(model->index(0, 3).data().toString(), LocaleText("MissingFiles.Missing"));
	EXPECT_TRUE(model->index(0, 3).data(Qt::FontRole).value<QFont>().bold());
	// Only the new path can be edited here; the missing file's own name is fixed.
	EXPECT_EQ(model->flags(model->index(0, 2)) & Qt::ItemIsEditable, Qt::ItemIsEditable);
	EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
	EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), LocaleText("MissingFiles.NewFile"));
	EXPECT_EQ(CountText(*dialog), "Found 0 of 3");
}

TEST_F(MissingFilesTest, StateChangesAndTheSiblingSearch)
{
	struct Case {
		const char *what;
		QString value;
		QList<QMessageBox::StandardButton> answers;
		std::vector<int> states;
		// Number of message boxes that must appear, which is also the number of queued answers
		// used up.
		int questions;
	};
	// Clearing goes through the same cell as a path: the model takes this localised word as the
	// cleared state and not as a file name.
	const QString clear = LocaleText("MissingFiles.Clear");
	// a.png has the name of the missing file, so row 0 becomes Found; other.png has another name
	// and makes it Replaced. Either way b.png lies in the same folder, so the question comes, and
	// Yes turns row 1 to Found while c.png stays Missing. The cleared word and the empty text name
	// no folder, so nothing is asked.
	const QList<Case> cases = {
	    {"same name elsewhere, Yes", media + "/a.png", {QMessageBox::Yes}, {Found, Found, Missing}, 1},
	    {"same name elsewhere, No", media + "/a.png", {QMessageBox::No}, {Found, Missing, Missing}, 1},
	    {"another name", media + "/other.png", {QMessageBox::Yes}, {Replaced, Found, Missing}, 1},
	    {"cleared", clear, {}, {Cleared, Missing, Missing}, 0},
	    {"emptied", "", {}, {Missing, Missing, Missing}, 0},
	};
	for (const Case &c : cases) {
		std::unique_ptr<VYNMissingFiles> dialog(NewDialog());
		MissingFilesModel *model = dialog->model();
		// In place before setData, because the question is opened from inside that call.
		ModalAnswerer answers;
		for (QMessageBox::StandardButton answer : c.answers)
			answers.press(answer);
		EXPECT_TRUE(model->setData(model->index(0, 2), c.value, Qt::EditRole)) << c.what;
		EXPECT_EQ(States(model), c.states) << c.what;
		EXPECT_EQ(int(answers.seen().size()), c.questions) << c.what;
		if (c.questions) {
			EXPECT_EQ(answers.seen()[0].title, LocaleText("MissingFiles.AutoSearch")) << c.what;
		}
		EXPECT_EQ(model->index(0, 2).data().toString(), c.value) << c.what;
	}
}

TEST_F(MissingFilesTest, FolderSearchAsksNothingAndTheCountSkipsCleared)
{
	std::unique_ptr<VYNMissingFiles> dialog(NewDialog());
	MissingFilesModel *model = dialog->model();
	{
		ModalAnswerer answers;
		answers.then([this](QWidget *w) {
			auto *chooser = qobject_cast<QFileDialog *>(w);
			ASSERT_NE(chooser, nullptr);
			chooser->setDirectory(media);
			chooser->findChild<QLineEdit *>("fileNameEdit")->setText(media);
			QMetaObject::invokeMethod(chooser, "accept");
		});
		dialog->findChild<QPushButton *>("browseButton")->click();
		EXPECT_EQ(answers.pending(), 0);
		EXPECT_EQ(answers.seen().size(), 1) << "only the folder dialog";
	}
	EXPECT_EQ(States(model), (std::vector<int>{Found, Found, Missing}));
	EXPECT_EQ(model->index(1, 2).data().toString(), media + "/b.png");
	EXPECT_EQ(CountText(*dialog), "Found 2 of 3");

	// A cleared file is decided but not found, so neither number moves: still 2 found, and still 3
	// in all.
	model->setData(model->index(2, 2), LocaleText("MissingFiles.Clear"), Qt::EditRole);
	EXPECT_EQ(CountText(*dialog), "Found 2 of 3");
}

TEST_F(MissingFilesTest, ApplyHandsTheDecisionsToTheEngineInOrderAndCancelNone)
{
	// A QPointer does not own the dialog but turns null once the dialog has deleted itself, which
	// is checked below.
	QPointer<VYNMissingFiles> cancelled = NewDialog();
	cancelled->setAttribute(Qt::WA_DeleteOnClose);
	{
		// Asked only when the new folder holds another missing file.
		ModalAnswerer answers;
		answers.press(QMessageBox::No).ifShown();
		cancelled->model()->setData(cancelled->model()->index(0, 2), media + "/other.png", Qt::EditRole);
	}
	cancelled->show();
	cancelled->findChild<QPushButton *>("cancelButton")->click();
	// WA_DeleteOnClose deletes through a deferred delete event. No event loop runs here to deliver
	// it, so it is sent by hand.
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_TRUE(cancelled.isNull());
	EXPECT_TRUE(Callbacks().empty());

	QPointer<VYNMissingFiles> dialog = NewDialog();
	dialog->setAttribute(Qt::WA_DeleteOnClose);
	QPointer<MissingFilesModel> model = dialog->model();
	// Row 1 is edited before row 0, so the callbacks below show that the order follows the rows
	// and not the edits.
	model->setData(model->index(1, 2), LocaleText("MissingFiles.Clear"), Qt::EditRole);
	{
		// Asked only when the new folder holds another missing file.
		ModalAnswerer answers;
		answers.press(QMessageBox::No).ifShown();
		model->setData(model->index(0, 2), media + "/a.png", Qt::EditRole);
	}
	dialog->show();
	dialog->findChild<QPushButton *>("doneButton")->click();
	// Two calls for three files: row 0 sends its new path, the cleared row 1 an empty string, and
	// row 2, still missing, nothing.
	EXPECT_EQ(Callbacks(), (std::vector<std::string>{(media + "/a.png").toStdString(), ""}));
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_TRUE(dialog.isNull());
	EXPECT_TRUE(model.isNull()) << "the model goes with its dialog";
}

TEST_F(MissingFilesTest, PathEditorClearsAndBrowsesOneFile)
{
	std::unique_ptr<VYNMissingFiles> dialog(NewDialog());
	dialog->show();
	auto *view = dialog->findChild<QTableView *>("tableView");
	MissingFilesModel *model = dialog->model();
	// Stays valid for the whole test, since the edits change cells and neither insert nor remove
	// rows.
	const QModelIndex cell = model->index(2, 2);
	view->openPersistentEditor(cell);
	QWidget *editor = view->indexWidget(cell);
	ASSERT_NE(editor, nullptr);
	QStringList texts;
	for (QToolButton *button : editor->findChildren<QToolButton *>())
		texts.append(button->text());
	// The clicks below pick the buttons by position, so the order is asserted first: 0 browses, 1
	// clears.
	ASSERT_EQ(texts, (QStringList{"...", "X"}));

	editor->findChildren<QToolButton *>()[1]->click();
	// The button only marks the file as cleared; its row stays in the list.
	EXPECT_EQ(model->entries()[2].state, Cleared);
	EXPECT_EQ(cell.data().toString(), LocaleText("MissingFiles.Clear"));

	const QString replacement = media + "/other.png";
	ModalAnswerer answers;
	answers.then([&replacement](QWidget *w) {
		auto *chooser = qobject_cast<QFileDialog *>(w);
		ASSERT_NE(chooser, nullptr);
		// A full path, so the dialog's directory does not have to be set first.
		chooser->findChild<QLineEdit *>("fileNameEdit")->setText(replacement);
		QMetaObject::invokeMethod(chooser, "accept");
	});
	// Answers the question after the file dialog: a.png and b.png are still missing and lie in the
	// chosen folder.
	answers.press(QMessageBox::No);
	editor->findChildren<QToolButton *>()[0]->click();
	EXPECT_EQ(model->entries()[2].state, Replaced);
	EXPECT_EQ(model->entries()[2].newPath, replacement);
}

TEST_F(MissingFilesTest, WarningIconPropertyShowsOnTheLabel)
{
	std::unique_ptr<VYNMissingFiles> dialog(NewDialog());
	// Larger than the 32 by 32 label picture, so the size check proves that the icon is scaled; a
	// single colour makes any pixel a fair sample.
	QPixmap red(64, 64);
	red.fill(Qt::red);
	const QIcon icon(red);
	// setProperty returns true only for a property the class declares, so this also shows that
	// warningIcon is not a dynamic one.
	EXPECT_TRUE(dialog->setProperty("warningIcon", icon));
	const QPixmap shown = dialog->findChild<QLabel *>("warningIcon")->pixmap();
	EXPECT_EQ(shown.size(), QSize(32, 32));
	EXPECT_EQ(shown.toImage().pixelColor(5, 5), QColor(Qt::red));
	// Equal cache keys mean the same icon contents, so the icon set on the dialog has reached the
	// model too.
	EXPECT_EQ(dialog->property("warningIcon").value<QIcon>().cacheKey(), dialog->model()->warningIcon.cacheKey());

	// No list at all is an empty dialog.
	VYNMissingFiles empty(nullptr);
	EXPECT_EQ(empty.FileCount(), 0);
}
