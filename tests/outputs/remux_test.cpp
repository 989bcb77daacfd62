/*
 * Tests the remux queue model, the worker that runs one job and the dialog that joins the two,
 * using generated media and dummy files in temporary directories. The model tests edit rows
 * through setData and read back the state and target each entry got. The worker test calls remux
 * on its own thread, so the signals have arrived when the call returns. The dialog tests are
 * asynchronous: they start a batch, a folder walk or a cell edit and poll with ASSERT_EVENTUALLY
 * until it has ended. Answers for message boxes are queued before the action that opens the box.
 */
#include "harness/eventually.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/qt-warnings.hpp"
#include "outputs/remux-queue-model.hpp"
#include "outputs/remux-worker.hpp"
#include "outputs/vyn-remux.hpp"
#include "shell/locale-text.hpp"

#include <standin/graphics-control.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Sources and derived targets are held with native separators, so the expected paths pass through
// here. A target typed by hand is compared without it, because it is kept as typed.
QString Native(const QString &path)
{
	return QDir::toNativeSeparators(path);
}

// The container is matroska whatever the path's extension says, with one video and one audio kind
// of stream requested.
bool MakeRecording(const QString &path, double seconds = 1.0)
{
	return standin_make_media_file(path.toUtf8().constData(), "matroska", seconds,
				       STANDIN_MEDIA_VIDEO | STANDIN_MEDIA_AUDIO);
}

// One byte is enough where only the name and the existence count; the dialog test also relies on
// that size to tell a replaced file from this one. A failed ASSERT returns from this helper only,
// so the calling test goes on, marked as failed.
void Touch(const QString &path)
{
	QFile file(path);
	ASSERT_TRUE(file.open(QIODevice::WriteOnly));
	file.write("x");
}

} // namespace

// The steps build on each other: the six entries made first are the rows that the later edits,
// insertions and the batch refer to by number.
TEST(RemuxQueueModel, DerivesTargetsAndKeepsOneEmptyRowWhileIdle)
{
	QTemporaryDir dir;
	RemuxQueueModel model;
	EXPECT_EQ(model.rowCount(), 1);
	EXPECT_FALSE(model.flags(model.index(0, RemuxQueueModel::TargetColumn)) & Qt::ItemIsEditable);

	struct Case {
		const char *file;
		const char *target;
	};
	// Other extensions, or none, become mp4. A source that is already mp4 or mov, in any letter
	// case, keeps its extension and gets ".remuxed" before it, so the target differs from the
	// source. Just the last suffix counts: "a.b.mp4" gives "a.b.remuxed.mp4". Both "rec.mkv" and
	// "rec" derive rec.mp4, and both are still Ready.
	const Case cases[] = {
	    {"rec.mkv", "rec.mp4"},
	    {"rec.mov", "rec.remuxed.mov"},
	    {"rec.Mp4", "rec.remuxed.Mp4"},
	    {"a.b.mp4", "a.b.remuxed.mp4"},
	    {"rec", "rec.mp4"},
	    {"clip.flv", "clip.mp4"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		Touch(dir.filePath(c.file));
		// The entry count is also the index of the empty row below the entries. With two entries
		// the source goes into row 2, which becomes the third entry, and a new empty row makes
		// four rows.
		const int row = model.entryCount();
		EXPECT_TRUE(
		    model.setData(model.index(row, RemuxQueueModel::SourceColumn), dir.filePath(c.file), Qt::EditRole));
		ASSERT_EQ(model.entryCount(), row + 1);
		EXPECT_EQ(model.rowCount(), row + 2);
		EXPECT_EQ(model.entry(row).state, Ready);
		EXPECT_EQ(model.entry(row).target, Native(dir.filePath(c.target)));
		EXPECT_EQ(model.data(model.index(row, 0), RemuxQueueModel::EntryStateRole).toInt(), int(Ready));
	}

	// A missing file is a bad path and gets no target.
	const int missing = model.entryCount();
	model.setData(model.index(missing, RemuxQueueModel::SourceColumn), dir.filePath("gone.mkv"), Qt::EditRole);
	EXPECT_EQ(model.entry(missing).state, BadPath);
	EXPECT_TRUE(model.entry(missing).target.isEmpty());

	// A target typed onto its own source is refused; another is taken as typed.
	const QModelIndex target = model.index(0, RemuxQueueModel::TargetColumn);
	EXPECT_FALSE(model.setData(target, model.entry(0).source, Qt::EditRole));
	EXPECT_TRUE(model.setData(target, dir.filePath("other.mp4"), Qt::EditRole));
	EXPECT_EQ(model.entry(0).target, dir.filePath("other.mp4"));
	// An empty target changes nothing; an empty source removes the entry.
	EXPECT_FALSE(model.setData(target, QString(), Qt::EditRole));
	EXPECT_EQ(model.entryCount(), missing + 1);
	// Removing the entry also returns false, so the result alone does not tell whether the queue
	// changed: here seven entries become six.
	EXPECT_FALSE(model.setData(model.index(0, RemuxQueueModel::SourceColumn), QString(), Qt::EditRole));
	EXPECT_EQ(model.entryCount(), missing);

	// Several browsed files in an entry row: the first replaces it, the others go above it.
	Touch(dir.filePath("x.mkv"));
	Touch(dir.filePath("y.mkv"));
	Touch(dir.filePath("z.mkv"));
	const QString second = model.entry(1).source;
	EXPECT_TRUE(model.setData(model.index(1, RemuxQueueModel::SourceColumn),
				  QStringList{dir.filePath("x.mkv"), dir.filePath("y.mkv"), dir.filePath("z.mkv")},
				  RemuxQueueModel::AddPathsRole));
	// With y and z inserted above it in their given order, x moves from row 1 down to row 3.
	EXPECT_EQ(model.entry(1).source, Native(dir.filePath("y.mkv")));
	EXPECT_EQ(model.entry(2).source, Native(dir.filePath("z.mkv")));
	EXPECT_EQ(model.entry(3).source, Native(dir.filePath("x.mkv")));
	EXPECT_NE(model.entry(3).source, second);

	// A batch hides the empty row and takes only ready entries, one at a time.
	model.startBatch();
	EXPECT_EQ(model.rowCount(), model.entryCount());
	QString source, out;
	ASSERT_TRUE(model.takeNextPending(source, out));
	EXPECT_EQ(model.entry(0).state, Running);
	// The call names no row: it finds the entry by its Running state, which is why a batch may
	// have only one such entry at a time.
	model.markRunningEntry(false);
	EXPECT_EQ(model.entry(0).state, Error);
	// Five ready entries entered the batch and one was run. Ending it must leave none of the
	// others Pending, while the missing file keeps the state it had before.
	model.endBatch();
	EXPECT_EQ(model.rowCount(), model.entryCount() + 1);
	EXPECT_FALSE(model.hasState(Pending));
	EXPECT_TRUE(model.hasState(BadPath));
	model.removeAllEntries();
	EXPECT_EQ(model.rowCount(), 1);
}

// The bare name counts as the first, so numbering starts at 2 and goes up past the names already
// taken, with the number placed before the extension.
TEST(RemuxQueueModel, UnusedTargetNeverNamesAnExistingFile)
{
	QTemporaryDir dir;
	const QString target = dir.filePath("rec.mp4");
	EXPECT_EQ(UnusedRemuxTarget(target), target);
	Touch(target);
	EXPECT_EQ(UnusedRemuxTarget(target), dir.filePath("rec (2).mp4"));
	Touch(dir.filePath("rec (2).mp4"));
	EXPECT_EQ(UnusedRemuxTarget(target), dir.filePath("rec (3).mp4"));
}

TEST(RemuxWorker, ReportsProgressInTenthsAndACancelFailsTheJob)
{
	QTemporaryDir dir;
	const QString in = dir.filePath("rec.mkv");
	ASSERT_TRUE(MakeRecording(in, 2.0));

	RemuxWorker worker;
	QList<float> reports;
	QList<bool> results;
	QObject::connect(&worker, &RemuxWorker::updateProgress, [&](float percent) { reports.append(percent); });
	QObject::connect(&worker, &RemuxWorker::remuxFinished, [&](bool success) { results.append(success); });
	worker.remux(in, dir.filePath("rec.mp4"));
	// Comparing the whole list also proves that the finished signal came exactly once.
	ASSERT_EQ(results, QList<bool>{true});
	EXPECT_FALSE(worker.working);
	ASSERT_FALSE(reports.isEmpty());
	EXPECT_EQ(reports.back(), 100.0f);
	// Reports rise by at least a tenth of a percent, so even a long job sends no more than about a
	// thousand of them from 0 to 100.
	for (qsizetype i = 1; i < reports.size(); i++)
		EXPECT_GE(reports[i] - reports[i - 1], 0.1f);
	EXPECT_GT(QFileInfo(dir.filePath("rec.mp4")).size(), 0);

	// Cancelled from the first report on (the report holds the lock, as the dialog's question does).
	QObject::disconnect(&worker, &RemuxWorker::updateProgress, nullptr, nullptr);
	// remux blocks until the job ends, so the flag has to be cleared from inside the call, in the
	// slot of a report.
	QObject::connect(&worker, &RemuxWorker::updateProgress, [&](float) { worker.working = false; });
	// The finished job left its last percentage here. Going below zero lets the next job report
	// from its start; otherwise the report that triggers the cancel could be held back.
	worker.lastReported = -1.0f;
	results.clear();
	worker.remux(in, dir.filePath("cut.mp4"));
	EXPECT_EQ(results, QList<bool>{false});
	EXPECT_FALSE(QFileInfo::exists(dir.filePath("cut.mp4"))) << "a cut job leaves no partial file";

	// A source the engine cannot open fails without a report.
	results.clear();
	worker.remux(dir.filePath("none.mkv"), dir.filePath("none.mp4"));
	EXPECT_EQ(results, QList<bool>{false});
}

// The three entries cover a free target, a target that already exists and a missing source. The
// missing one neither disables the start button nor stops the batch.
TEST(RemuxDialog, RemuxesABatchOnItsThreadAndAsksBeforeOverwriting)
{
	QTemporaryDir dir;
	ASSERT_TRUE(MakeRecording(dir.filePath("a.mkv")));
	ASSERT_TRUE(MakeRecording(dir.filePath("b.mkv")));
	Touch(dir.filePath("b.mp4"));

	VYNRemux remux(dir.path().toUtf8().constData(), nullptr, false);
	remux.show();
	auto *buttons = remux.findChild<QDialogButtonBox *>("buttonBox");
	ASSERT_NE(buttons, nullptr);
	QAbstractButton *ok = buttons->button(QDialogButtonBox::Ok);
	QAbstractButton *reset = buttons->button(QDialogButtonBox::Reset);
	EXPECT_FALSE(ok->isEnabled());

	RemuxQueueModel *model = remux.queueModel();
	model->setData(model->index(0, RemuxQueueModel::SourceColumn),
		       QStringList{dir.filePath("a.mkv"), dir.filePath("b.mkv"), dir.filePath("gone.mkv")},
		       RemuxQueueModel::AddPathsRole);
	ASSERT_EQ(model->entryCount(), 3);
	EXPECT_TRUE(ok->isEnabled());
	EXPECT_FALSE(reset->isEnabled());

	{
		// No to the overwrite question leaves everything as it was.
		ModalAnswerer answers;
		// The box runs inside click(), which returns only after it is closed, so the answer must
		// be waiting beforehand.
		answers.press(QMessageBox::No);
		ok->click();
		ASSERT_EQ(answers.seen().size(), 1);
		EXPECT_EQ(answers.seen()[0].title, LocaleText("Remux.FileExistsTitle"));
		// canonicalFilePath() resolves links in the temporary path, and is empty for a file that
		// does not exist, so this check depends on b.mp4 having been made above.
		EXPECT_TRUE(answers.seen()[0].text.contains(QFileInfo(dir.filePath("b.mp4")).canonicalFilePath()));
		EXPECT_EQ(model->entry(0).state, Ready);
		EXPECT_EQ(ok->text(), LocaleText("Remux.Remux"));
	}

	ModalAnswerer answers;
	// Answers are used in order: Yes for the overwrite question inside click(), then Ok for the
	// closing message, which comes up while the waits below run events.
	answers.press(QMessageBox::Yes).press(QMessageBox::Ok);
	ok->click();
	EXPECT_EQ(ok->text(), LocaleText("Remux.Stop"));
	ASSERT_EVENTUALLY(!model->batchActive(), 20000);
	ASSERT_EVENTUALLY(answers.pending() == 0, 20000);
	ASSERT_EQ(answers.seen().size(), 2);
	EXPECT_EQ(answers.seen()[1].text, LocaleText("Remux.Finished"));

	EXPECT_EQ(model->entry(0).state, Done);
	EXPECT_EQ(model->entry(1).state, Done);
	EXPECT_EQ(model->entry(2).state, BadPath);
	// Touch left one byte there, so more than one byte means new content. There was no a.mp4
	// before, so any size above zero will do for it.
	EXPECT_GT(QFileInfo(dir.filePath("b.mp4")).size(), 1) << "the old target was replaced";
	EXPECT_GT(QFileInfo(dir.filePath("a.mp4")).size(), 0);
	EXPECT_EQ(ok->text(), LocaleText("Remux.Remux"));
	EXPECT_TRUE(reset->isEnabled());
	// Reset removes the two Done entries and leaves the bad path, so three entries become one.
	reset->click();
	EXPECT_EQ(model->entryCount(), 1);
	EXPECT_TRUE(remux.close());
}

TEST(RemuxDialog, AutomaticJobRemuxesWithoutAQueueAndIsDeletedWhenClosed)
{
	QTemporaryDir dir;
	ASSERT_TRUE(MakeRecording(dir.filePath("rec.mkv")));
	// The dialog deletes itself on closing, so it must live on the heap; the QPointer turns null
	// when that happens.
	QPointer<VYNRemux> remux = new VYNRemux(dir.path().toUtf8().constData(), nullptr, true);
	EXPECT_EQ(remux->size(), QSize(280, 40));
	remux->show();
	remux->startAutomaticRemux(dir.filePath("rec.mkv"), dir.filePath("rec.mp4"));
	// The file already has a size while it is being written, so the job must also have stopped
	// running.
	ASSERT_EVENTUALLY(QFileInfo(dir.filePath("rec.mp4")).size() > 0 && !remux->Running(), 20000);
	EXPECT_EQ(remux->queueModel()->entryCount(), 0);
	// The dialog closes itself later; closing is what frees it and its thread.
	remux->close();
	// A deferred delete is not carried out by plain event processing at this level, so it is sent
	// explicitly.
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_TRUE(remux.isNull());
}

TEST(RemuxDialog, DroppedFoldersAddEveryRecordingBelowThem)
{
	QTemporaryDir dir;
	ASSERT_TRUE(QDir(dir.path()).mkpath("one/two"));
	// The upper-case extension must be recognised as well; of the four files only the text file is
	// to be left out.
	Touch(dir.filePath("top.MKV"));
	Touch(dir.filePath("one/mid.flv"));
	Touch(dir.filePath("one/two/deep.ts"));
	Touch(dir.filePath("one/two/notes.txt"));
	// A link back up must not trap the walk.
	ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("one/two/loop")));

	VYNRemux remux(dir.path().toUtf8().constData(), nullptr, false);
	remux.addDroppedPaths({dir.path()});
	ASSERT_EVENTUALLY(!remux.walkingDrop(), 20000);
	RemuxQueueModel *model = remux.queueModel();
	ASSERT_EQ(model->entryCount(), 3);
	QStringList names;
	for (int i = 0; i < model->entryCount(); i++)
		names.append(QFileInfo(model->entry(i).source).fileName());
	// The order in which the walk finds files is not part of what is tested.
	names.sort();
	EXPECT_EQ(names, (QStringList{"deep.ts", "mid.flv", "top.MKV"}));

	// A folder with nothing to remux says so.
	ASSERT_TRUE(QDir(dir.path()).mkpath("empty"));
	ModalAnswerer answers;
	answers.press(QMessageBox::Ok);
	remux.addDroppedPaths({dir.filePath("empty")});
	ASSERT_EVENTUALLY(!remux.walkingDrop() && answers.pending() == 0, 20000);
	ASSERT_EQ(answers.seen().size(), 1);
	EXPECT_EQ(answers.seen()[0].title, LocaleText("Remux.NoFilesAddedTitle"));
	EXPECT_EQ(model->entryCount(), 3);
}

TEST(RemuxDialog, ReturnInAPathCellCommitsOnceWithoutAWarning)
{
	QTemporaryDir dir;
	ASSERT_TRUE(MakeRecording(dir.filePath("a.mkv")));
	VYNRemux remux(dir.path().toUtf8().constData(), nullptr, false);
	remux.show();
	auto *table = remux.findChild<QTableView *>("tableView");
	ASSERT_NE(table, nullptr);
	RemuxQueueModel *model = remux.queueModel();

	QtWarnings warnings;
	// The source column has to come first: the target of the empty row cannot be edited until the
	// row has a source.
	for (int column : {RemuxQueueModel::SourceColumn, RemuxQueueModel::TargetColumn}) {
		const QModelIndex cell = model->index(0, column);
		// The view opens its editor as the cell becomes current.
		table->setCurrentIndex(cell);
		QPointer<QLineEdit> text = table->viewport()->findChild<QLineEdit *>("text");
		ASSERT_NE(text, nullptr) << column;
		text->setFocus();
		// The target derived from a.mkv would be a.mp4, so b.mp4 shows that the typed text was
		// stored.
		const QString path = dir.filePath(column == RemuxQueueModel::SourceColumn ? "a.mkv" : "b.mp4");
		text->setText(Native(path));
		QTest::keyClick(text, Qt::Key_Return);
		// The editor closes on the view's own commit, which follows the key.
		ASSERT_EVENTUALLY(text.isNull() || !text->isVisible(), 10000);
		// Lets anything still queued by the closing editor run, so that a second commit would show
		// up before the checks.
		QCoreApplication::processEvents();
		EXPECT_EQ(cell.data().toString(), Native(path)) << column;
	}
	EXPECT_EQ(model->entryCount(), 1);
	// Qt's item view warns with this word when it is handed an editor it no longer owns, as a
	// repeated commit would do.
	EXPECT_FALSE(warnings.text().contains("commitData")) << warnings.text().toStdString();
}
