/*
 * Tests the import dialog from filling its list to the files it writes. AddImportOption, drops,
 * typed paths and the automatic search all feed one ImporterModel, and the OK button imports its
 * ticked rows into basic/scenes. The tests then look at the model, the written files, the log and
 * the main window's menu. Message boxes are modal and would block, so a ModalAnswerer has to exist
 * before the step that opens one. Window, configuration and temporary folders come from
 * SwitchingFixture.
 */
#include "harness/eventually.hpp"
#include "harness/qt-warnings.hpp"
#include "importers/import-fixtures.hpp"
#include "importers/importer-model.hpp"
#include "importers/importer-registry.hpp"
#include "importers/vyn-importer.hpp"
#include "main-window/basic-collections.hpp"
#include "main-window/switching-fixture.hpp"
#include "shell/locale-text.hpp"
// Named here so that this folder's tests build the form the fixture uses.
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <vyn-source.h>

#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cstdarg>

namespace {

// The column as the plain int that QModelIndex calls take.
constexpr int kPath = int(ImporterColumn::Path);

struct ImporterDialogTest : SwitchingFixture {
	void SetUp() override
	{
		SwitchingFixture::SetUp();
		// Marks the question about the automatic search as already asked. Without this the dialog
		// would open a message box in its constructor, in tests that have no answer ready.
		config_set_bool(global, "General", "AutoSearchPrompt", true);
	}
	void TearDown() override
	{
		importerList.clear();
		SwitchingFixture::TearDown();
		// Destruction of sources can be queued, so this waits after the window is gone and nothing
		// is still being destroyed when the next test starts.
		vyn_wait_for_destroy_queue();
	}

	QString ScenePath(const QString &file) const { return root.userPath("basic/scenes/" + file); }

	// A copy of a fixture below the home folder, so tests may change it.
	QString Fixture(const char *name, const QString &as)
	{
		const QString target = root.home() + "/" + as;
		// The target may lie in folders that do not exist yet, as with "drop/deeper/inner.json".
		QDir().mkpath(QFileInfo(target).path());
		// QFile::copy does not overwrite an existing file, so an earlier copy has to go first.
		QFile::remove(target);
		EXPECT_TRUE(QFile::copy(QString::fromStdString(FixturePath(name)), target));
		return target;
	}

	// The empty last row for typing is counted by rowCount() but is not among the entries: after
	// two added files rowCount() is 3 and this list holds two paths.
	static QStringList Paths(VYNImporter &dialog)
	{
		QStringList paths;
		for (const ImporterEntry &entry : dialog.model()->entries())
			paths.append(entry.path);
		return paths;
	}

	// The drop as the window receives it; the application's drag bookkeeping is not under test.
	struct DropTarget : VYNImporter {
		using VYNImporter::VYNImporter;
		void Drop(const QList<QUrl> &urls)
		{
			QMimeData mime;
			mime.setUrls(urls);
			// The event keeps only a pointer to the mime data, which therefore has to live until
			// dropEvent returns.
			QDropEvent event(QPointF(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
			dropEvent(&event);
		}
		void Enter(QDragEnterEvent *event) { dragEnterEvent(event); }
	};

	static QPushButton *Button(VYNImporter &dialog, QDialogButtonBox::StandardButton which)
	{
		return dialog.findChild<QDialogButtonBox *>("buttonBox")->button(which);
	}

	// Sorted by name, so the tests can compare with a list in fixed order.
	std::vector<std::string> SceneFiles() const
	{
		std::vector<std::string> files;
		for (const QString &file : QDir(root.userPath("basic/scenes")).entryList(QDir::Files, QDir::Name))
			files.push_back(file.toStdString());
		return files;
	}

	// Parses without exceptions: a missing or broken file gives a discarded value, which then
	// fails the caller's comparison.
	static nlohmann::json ReadJson(const QString &path)
	{
		return nlohmann::json::parse(TempRoot::readFile(path).toStdString(), nullptr, false);
	}
};

// Notes whether the dialog was enabled whenever an import line is logged.
struct EnabledAtLog {
	QWidget *dialog;
	std::vector<bool> enabled;
	log_handler_t previous = nullptr;
	void *previousParam = nullptr;

	explicit EnabledAtLog(QWidget *d) : dialog(d)
	{
		// The current handler has to be fetched before this one is installed. In the other order
		// Handler would be saved as its own predecessor and call itself without end.
		base_get_log_handler(&previous, &previousParam);
		// The log system now holds this object's address, so the object must stay in place until
		// its destructor puts the old handler back. Handlers nested this way have to be removed in
		// reverse order.
		base_set_log_handler(Handler, this);
	}
	~EnabledAtLog() { base_set_log_handler(previous, previousParam); }

	static void Handler(int level, const char *format, va_list args, void *param)
	{
		auto *self = static_cast<EnabledAtLog *>(param);
		// Compares the format string and not the finished message, so the prefix has to be literal
		// text in the logging call. rfind with position 0 matches only at the start.
		if (std::string(format).rfind("Import Scene Collection:", 0) == 0)
			self->enabled.push_back(self->dialog->isEnabled());
		if (self->previous) {
			va_list copy;
			// A va_list cannot be reused once a function has read from it, so the earlier handler
			// gets a copy and the caller's list is left alone.
			va_copy(copy, args);
			self->previous(level, format, copy, self->previousParam);
			va_end(copy);
		}
	}
};

} // namespace

TEST_F(ImporterDialogTest, AsksAboutTheAutomaticSearchOnceAndKeepsTheAnswer)
{
	// A collection of the other program where its importer looks for them.
	const QString found = root.configRoot() + "/slvyn-client/SceneCollections/Found.json";
	ASSERT_TRUE(TempRoot::writeFile(found, R"({"nodeType": "RootNode"})"));

	struct Case {
		QMessageBox::StandardButton answer;
		bool search;
	};
	for (const Case &c : {Case{QMessageBox::No, false}, Case{QMessageBox::Yes, true}}) {
		// Both settings are removed so that each round starts as on a first run, the second one
		// too, after the first has stored its answer.
		config_remove_value(global, "General", "AutoSearchPrompt");
		config_remove_value(global, "General", "AutomaticCollectionSearch");
		// Stays -1 if the box never appears or the dialog cannot be found, which differs from
		// every real row count.
		int rowsWhenAsked = -1;
		{
			ModalAnswerer answers;
			answers.then([&](QWidget *box) {
				// Nothing of the other programs has been read yet.
				if (auto *dialog = main->findChild<VYNImporter *>())
					rowsWhenAsked = dialog->model()->rowCount();
				qobject_cast<QMessageBox *>(box)->button(c.answer)->click();
			});
			VYNImporter dialog(main.get());
			// Checked directly after construction, so the question is asked within the constructor
			// itself.
			ASSERT_EQ(answers.seen().size(), 1);
			EXPECT_EQ(answers.seen()[0].title, LocaleText("Importer.AutomaticCollectionPrompt"));
			EXPECT_EQ(answers.seen()[0].text, LocaleText("Importer.AutomaticCollectionText"));
			// One row is the empty one alone: the search has not added anything while the question
			// is open.
			EXPECT_EQ(rowsWhenAsked, 1);
			EXPECT_EQ(Paths(dialog), c.search ? QStringList{found} : QStringList{});
		}
		EXPECT_TRUE(config_get_bool(global, "General", "AutoSearchPrompt"));
		EXPECT_TRUE(config_has_user_value(global, "General", "AutomaticCollectionSearch"));
		EXPECT_EQ(config_get_bool(global, "General", "AutomaticCollectionSearch"), c.search);

		ModalAnswerer none;
		VYNImporter again(main.get());
		// Lets queued work run, so that a question which was merely postponed would be noticed as
		// well.
		QCoreApplication::processEvents();
		EXPECT_TRUE(none.seen().isEmpty());
		EXPECT_EQ(Paths(again), c.search ? QStringList{found} : QStringList{});
		if (c.search) {
			// Found, not chosen: unticked until the user ticks it.
			EXPECT_EQ(again.model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
			EXPECT_EQ(again.model()->index(0, 3).data().toString(), LocaleText("Streamlabs"));
		}
	}
}

TEST_F(ImporterDialogTest, AddedFilesStartTickedAndFoundFilesUnticked)
{
	const QString show = Fixture("studio-linux.json", "show.json");
	VYNImporter dialog(main.get());
	dialog.AddImportOption(show, false);
	// The second argument says that the file was found by the search, which decides the tick. The
	// same path may be listed twice.
	dialog.AddImportOption(show, true);
	ImporterModel *model = dialog.model();
	ASSERT_EQ(model->rowCount(), 3);
	EXPECT_EQ(model->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
	EXPECT_EQ(model->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
	// The name is read from the file's contents; the copy itself is called show.json.
	EXPECT_EQ(model->index(1, 1).data().toString(), "Linux Desk");
}

TEST_F(ImporterDialogTest, DropsAddTheFilesDirectlyInAFolderAndCanonicalFiles)
{
	const QString folder = root.home() + "/drop";
	Fixture("studio-linux.json", "drop/show.json");
	TempRoot::writeFile(folder + "/notes.txt", "not a collection");
	Fixture("studio-windows.json", "drop/deeper/inner.json");

	DropTarget dialog(main.get());
	{
		QMimeData text;
		text.setText("no files");
		QDragEnterEvent enter(QPoint(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
		// Ignored beforehand, so that an accepted event can only be the work of dragEnterEvent.
		enter.ignore();
		dialog.Enter(&enter);
		EXPECT_FALSE(enter.isAccepted());
		QMimeData urls;
		urls.setUrls({QUrl::fromLocalFile(folder)});
		QDragEnterEvent withUrls(QPoint(), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
		withUrls.ignore();
		dialog.Enter(&withUrls);
		EXPECT_TRUE(withUrls.isAccepted());
	}

	dialog.Drop({QUrl::fromLocalFile(folder)});
	QStringList paths = Paths(dialog);
	// The order in which a folder is listed is not part of what is tested.
	paths.sort();
	// inner.json is absent because a dropped folder is read one level deep. notes.txt is added
	// although no importer takes it, and the loop below expects it to be ticked with "Null" as its
	// program.
	EXPECT_EQ(paths.join('|').toStdString(), (folder + "/notes.txt|" + folder + "/show.json").toStdString());
	ImporterModel *model = dialog.model();
	for (int row = 0; row < 2; row++) {
		const bool isShow = model->index(row, kPath).data().toString().endsWith("show.json");
		EXPECT_EQ(model->index(row, 3).data().toString(),
			  isShow ? LocaleText("VYNStudio") : LocaleText("Null"));
		EXPECT_EQ(model->index(row, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
	}

	dialog.Drop({QUrl::fromLocalFile(folder + "/deeper/../deeper/inner.json")});
	// The expectation is made canonical as well, since the temporary folder may itself be reached
	// through a link.
	EXPECT_EQ(Paths(dialog).last().toStdString(),
		  QFileInfo(folder + "/deeper/inner.json").canonicalFilePath().toStdString());
	EXPECT_FALSE(Paths(dialog).last().contains(".."));
}

TEST_F(ImporterDialogTest, ImportsTickedRowsUnderUnusedNamesAndNamesTheRest)
{
	const QString show = Fixture("studio-linux.json", "show.json");
	const QString other = Fixture("studio-windows.json", "other.json");
	const QString notes = root.home() + "/notes.txt";
	TempRoot::writeFile(notes, "not a collection");

	// Declared outside the blocks so that it covers both dialogs, and the count for the third name
	// can be read at the end.
	LogCapture log;
	{
		VYNImporter dialog(main.get());
		// Three ticked rows, with one file listed twice and one that cannot be imported, and a
		// last row that stays unticked and must leave no trace.
		dialog.AddImportOption(show, false);
		dialog.AddImportOption(notes, false);
		dialog.AddImportOption(show, false);
		dialog.AddImportOption(other, true);
		dialog.show();

		EnabledAtLog enabled(&dialog);
		ModalAnswerer answers;
		answers.press(QMessageBox::Ok);
		Button(dialog, QDialogButtonBox::Ok)->click();
		EXPECT_FALSE(dialog.isVisible());
		// One log line for each ticked row, the failed one included, and the dialog is disabled at
		// each of them. The unticked row logs nothing.
		EXPECT_EQ(enabled.enabled, (std::vector<bool>{false, false, false}));

		// The file no importer takes is named once, after the import.
		ASSERT_EQ(answers.seen().size(), 1);
		EXPECT_EQ(answers.seen()[0].title, LocaleText("Importer.Failed.Title"));
		EXPECT_TRUE(answers.seen()[0].text.contains(notes));
		EXPECT_FALSE(answers.seen()[0].text.contains(show));
	}
	EXPECT_EQ(log.count("Import Scene Collection: Linux Desk (Linux_Desk) - SUCCESS"), 1u);
	EXPECT_EQ(log.count("Import Scene Collection: Linux Desk 2 (Linux_Desk_2) - SUCCESS"), 1u);
	EXPECT_TRUE(log.contains(notes.toStdString(), LOG_WARNING));
	// The second copy is renamed before it is stored: "Linux Desk" is taken by then, so it becomes
	// "Linux Desk 2", and the file name follows from the new name.
	EXPECT_EQ(SceneFiles(), (std::vector<std::string>{"Linux_Desk.json", "Linux_Desk_2.json"}));

	// Imported again, the name is taken twice over.
	{
		VYNImporter dialog(main.get());
		dialog.AddImportOption(show, false);
		ModalAnswerer none;
		Button(dialog, QDialogButtonBox::Ok)->click();
		EXPECT_TRUE(none.seen().isEmpty());
	}
	EXPECT_EQ(log.count("Import Scene Collection: Linux Desk 3 (Linux_Desk_3) - SUCCESS"), 1u);

	// Every written file is a collection of ours, named as the log says.
	const std::vector<std::pair<const char *, const char *>> written = {{"Linux_Desk.json", "Linux Desk"},
									    {"Linux_Desk_2.json", "Linux Desk 2"},
									    {"Linux_Desk_3.json", "Linux Desk 3"}};
	for (const auto &[file, name] : written) {
		const std::string path = ScenePath(file).toStdString();
		EXPECT_EQ(DetectCollectionProgram(path), "VYNStudio") << file;
		EXPECT_EQ(CollectionNameFromFile(path, "VYNStudio"), name) << file;
	}
	main->InitVYNCallbacks();
	main->Load(ScenePath("Linux_Desk_3.json").toUtf8().constData());
	VYNSource desk = Adopt(vyn_get_source_by_name("Desk"));
	EXPECT_TRUE(desk);
	// The dialog was opened directly here and not through the main window's action, so the menu
	// has to be refreshed by hand before its entry can be found.
	main->RefreshSceneCollections();
	EXPECT_NE(Entry(main->ui->sceneCollectionMenu, "Linux Desk 3"), nullptr);
}

TEST_F(ImporterDialogTest, AForeignNameNeverSteersTheWriteOrTheLog)
{
	nlohmann::json hostile = ReadJson(QString::fromStdString(FixturePath("studio-linux.json")));
	// Combines a path that climbs out of the folder, a line feed that would start a new log line,
	// and a control character.
	hostile["name"] = "../../escape\nInjected line\x01";
	const QString path = root.home() + "/hostile.json";
	ASSERT_TRUE(TempRoot::writeFile(path, QByteArray::fromStdString(hostile.dump())));
	// An existing collection of that file name is not replaced.
	ASSERT_TRUE(TempRoot::writeFile(ScenePath("escape_Injected_line.json"), R"({"name":"Mine"})"));

	LogCapture log;
	{
		VYNImporter dialog(main.get());
		dialog.AddImportOption(path, false);
		Button(dialog, QDialogButtonBox::Ok)->click();
	}
	// The file name drops the leading "../../" and has underscores for the space and the line
	// feed. That file exists, so a bare 2 is appended. It is not "_2" as with Linux Desk, because
	// here only the file name is taken and the collection's name is still free.
	EXPECT_EQ(SceneFiles(), (std::vector<std::string>{"escape_Injected_line.json", "escape_Injected_line2.json"}));
	EXPECT_EQ(ReadJson(ScenePath("escape_Injected_line.json"))["name"], "Mine");
	// The name is stored unaltered inside the file; only the file name and the log text are
	// cleaned up.
	EXPECT_EQ(ReadJson(ScenePath("escape_Injected_line2.json"))["name"], hostile["name"]);
	EXPECT_FALSE(QFile::exists(root.home() + "/escape.json"));
	// In the log the line feed and the control character each become a space, which is why two
	// spaces stand before the bracket.
	EXPECT_EQ(log.count("Import Scene Collection: ../../escape Injected line  (escape_Injected_line2) - SUCCESS"),
		  1u);
	for (const std::string &line : log.texts())
		EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

TEST_F(ImporterDialogTest, TheMainWindowRefreshesItsMenuAfterTheDialog)
{
	const QString show = Fixture("studio-linux.json", "show.json");
	ModalAnswerer answers;
	// The step is queued first, because the action below opens the dialog modally and returns only
	// after it has closed.
	answers.then([&show](QWidget *w) {
		auto *dialog = qobject_cast<VYNImporter *>(w);
		// An ASSERT inside a lambda leaves only the lambda, so the test itself goes on to the
		// checks below.
		ASSERT_NE(dialog, nullptr);
		dialog->AddImportOption(show, false);
		dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
	});
	QMetaObject::invokeMethod(main.get(), "on_actionImportSceneCollection_triggered");
	// Nothing pending means that the dialog really appeared and the step ran. Without this check
	// an action that opened nothing would be harder to tell from a failed refresh.
	EXPECT_EQ(answers.pending(), 0);
	EXPECT_NE(Entry(main->ui->sceneCollectionMenu, "Linux Desk"), nullptr);
}

// Reading a file added to the list and converting it on import run beside the UI thread: a timer
// due at once fires while the work is under way, with the busy cursor shown.
TEST_F(ImporterDialogTest, AddingAndImportingReadTheFileOffTheUiThreadWithTheBusyCursor)
{
	const QString show = Fixture("studio-linux.json", "show.json");
	VYNImporter dialog(main.get());
	std::vector<bool> busyWhenTimed;
	auto timeNextWork = [&] {
		// A zero timer fires only when an event loop runs. Since the tests look at the result
		// directly after the call, the entry can only come from events handled during the call
		// itself.
		QTimer::singleShot(0, &dialog, [&] {
			const QCursor *cursor = QApplication::overrideCursor();
			// overrideCursor() is null when no override is set, which is recorded as false.
			busyWhenTimed.push_back(cursor && cursor->shape() == Qt::BusyCursor);
		});
	};

	timeNextWork();
	dialog.AddImportOption(show, false);
	EXPECT_EQ(busyWhenTimed, std::vector<bool>{true}) << "added";
	EXPECT_EQ(dialog.model()->index(0, 1).data().toString(), "Linux Desk");

	timeNextWork();
	ModalAnswerer none;
	Button(dialog, QDialogButtonBox::Ok)->click();
	EXPECT_EQ(busyWhenTimed, (std::vector<bool>{true, true})) << "imported";
	// Override cursors form a stack, so a null here shows that each one set was also removed.
	EXPECT_EQ(QApplication::overrideCursor(), nullptr);
	EXPECT_EQ(SceneFiles(), std::vector<std::string>{"Linux_Desk.json"});
}

TEST_F(ImporterDialogTest, APathTypedInTheEmptyRowIsAddedOnReturnAndOnLeavingTheCell)
{
	const QString show = Fixture("studio-linux.json", "show.json");
	const QString other = Fixture("studio-linux.json", "other.json");
	VYNImporter dialog(main.get());
	dialog.show();
	auto *table = dialog.findChild<QTableView *>("tableView");
	ASSERT_NE(table, nullptr);
	ImporterModel *model = dialog.model();

	// Starts before the first editor opens, so the check at the end covers both ways of
	// committing.
	QtWarnings warnings;
	// The view opens its editor as the cell becomes current.
	table->setCurrentIndex(model->index(0, kPath));
	// The view deletes its editor when the cell closes. QPointer then turns null by itself, where
	// a plain pointer would dangle in the wait below.
	QPointer<QLineEdit> text = table->viewport()->findChild<QLineEdit *>("text");
	ASSERT_NE(text, nullptr);
	text->setFocus();
	text->setText(show);
	QTest::keyClick(text, Qt::Key_Return);
	ASSERT_EVENTUALLY(Paths(dialog) == QStringList{show}, 20000);
	// The first editor has to be gone before the next search for "text", which could otherwise
	// return the old one.
	ASSERT_EVENTUALLY(text.isNull() || !text->isVisible(), 20000);

	// Leaving the cell for another commits what was typed as well.
	table->setCurrentIndex(model->index(1, kPath));
	text = table->viewport()->findChild<QLineEdit *>("text");
	ASSERT_NE(text, nullptr);
	text->setFocus();
	text->setText(other);
	// Moving the focus is enough to commit; the button is not clicked, so the dialog stays open.
	Button(dialog, QDialogButtonBox::Close)->setFocus();
	ASSERT_EVENTUALLY(Paths(dialog) == (QStringList{show, other}), 20000);
	// Qt warns with "commitData" in the text when a view is told to commit an editor it no longer
	// owns, as can happen if Return and the loss of focus both commit.
	EXPECT_FALSE(warnings.text().contains("commitData")) << warnings.text().toStdString();
}
