#include "harness/program-run.hpp"
#include "harness/run-logs.hpp"
#include "harness/temp-root.hpp"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <signal.h>

namespace {

bool InstallDragWalk(const TempRoot &root)
{
	const QString folder = root.userPath("plugins/preview-drag-walk.plugin/Contents/MacOS");
	return QDir().mkpath(folder) && QFile::copy(VYN_DRAG_WALK_PLUGIN, folder + "/preview-drag-walk.so");
}

// The saved position of the item of the named source, searched in every scene of the file.
bool SavedPosition(const QString &path, const QString &name, double &x, double &y)
{
	QFile file(path);
	if (!file.open(QIODevice::ReadOnly))
		return false;
	const QJsonObject collection = QJsonDocument::fromJson(file.readAll()).object();
	for (const QJsonValue &source : collection["sources"].toArray()) {
		for (const QJsonValue &item : source.toObject()["settings"].toObject()["items"].toArray()) {
			const QJsonObject record = item.toObject();
			if (record["name"].toString() != name)
				continue;
			x = record["pos"].toObject()["x"].toDouble();
			y = record["pos"].toObject()["y"].toDouble();
			return true;
		}
	}
	return false;
}

} // namespace

// A drag in the preview is written to the collection file at once: a program killed right
// after it (no exit save) still has the new position on disk.
TEST_F(TempRootTest, PreviewDragIsInTheCollectionFileWhenTheProgramIsKilled)
{
	ASSERT_TRUE(InstallDragWalk(root));

	ProgramRun run;
	run.home = root.home();
	bool settled = false;
	run.whileRunning = [&](qint64 pid) {
		settled = WaitForLog(root, "preview-drag-walk: settled\n", 1, 60000);
		kill(pid_t(pid), SIGKILL);
	};
	const ProgramResult result = RunProgram(run);
	ASSERT_TRUE(result.started);
	const QString log = LogTexts(root);
	ASSERT_TRUE(settled) << log.toStdString();

	const QRegularExpression dragged("preview-drag-walk: dragged to (-?\\d+) (-?\\d+)\n");
	const QRegularExpressionMatch match = dragged.match(log);
	ASSERT_TRUE(match.hasMatch()) << log.toStdString();
	const double draggedX = match.captured(1).toDouble();
	const double draggedY = match.captured(2).toDouble();
	// The item moved right and down from the canvas origin.
	EXPECT_GT(draggedX, 0.0);
	EXPECT_GT(draggedY, 0.0);

	double x = -1.0, y = -1.0;
	ASSERT_TRUE(SavedPosition(root.userPath("basic/scenes/Untitled.json"), "Dragged", x, y));
	EXPECT_NEAR(x, draggedX, 0.5);
	EXPECT_NEAR(y, draggedY, 0.5);
}
