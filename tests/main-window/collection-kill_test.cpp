#include "collection-fixture.hpp"

#include "harness/child-process.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

namespace {

constexpr int SourceCount = 300;
const char *const SaverEnv = "VYN_TEST_COLLECTION_SAVER";

// A collection big enough that a save takes a noticeable share of the time.
void BuildLargeCollection()
{
	vyn_scene_t *scene = vyn_scene_create("Scene");
	for (int i = 0; i < SourceCount; i++) {
		VYNData settings = Adopt(vyn_data_create());
		vyn_data_set_string(settings, "text", std::string(200, char('a' + i % 26)).c_str());
		VYNSource source = Adopt(
		    vyn_source_create("text_ft2_source", ("Text " + std::to_string(i)).c_str(), settings, nullptr));
		vyn_scene_add(scene, source);
	}
	vyn_scene_release(scene);
}

int LoadedSourceCount()
{
	int count = 0;
	vyn_enum_sources(
	    [](void *param, vyn_source_t *) {
		    ++*static_cast<int *>(param);
		    return true;
	    },
	    &count);
	return count;
}

using CollectionKillTest = CollectionTest;
// The kill rounds in shards that ctest runs side by side.
struct CollectionKillRounds : CollectionTest, ::testing::WithParamInterface<int> {};
constexpr int Shards = 4, RoundsPerShard = 3;

} // namespace

// The child of the test below: saves the collection over and over until it is killed.
TEST_F(CollectionKillTest, SaverChild)
{
	const QByteArray path = qgetenv(SaverEnv);
	if (path.isEmpty())
		GTEST_SKIP() << "runs only as the child of KilledWhileSavingNeverLeavesAnEmptyCollection";

	BuildLargeCollection();
	main->Save(path.constData());
	std::printf("saved\n");
	std::fflush(stdout);
	// Bounded, so that an orphaned child ends by itself.
	for (int i = 0; i < 100000; i++)
		main->Save(path.constData());
}

TEST_P(CollectionKillRounds, KilledWhileSavingNeverLeavesAnEmptyCollection)
{
	const std::string path = CollectionFile();
	QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
	env.insert(SaverEnv, QString::fromStdString(path));

	for (int round = 0; round < RoundsPerShard; round++) {
		SCOPED_TRACE(round);
		QProcess saver;
		saver.setProcessEnvironment(env);
		EndWithTestProcess(saver);
		saver.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CollectionKillTest.SaverChild"});
		ASSERT_TRUE(saver.waitForStarted());
		while (!saver.readAllStandardOutput().contains("saved"))
			ASSERT_TRUE(saver.waitForReadyRead(30000));

		// A random point of some save in progress.
		QThread::usleep(QRandomGenerator::global()->bounded(1000, 60000));
		saver.kill();
		ASSERT_TRUE(saver.waitForFinished());

		main->Load(path.c_str());
		EXPECT_EQ(LoadedSourceCount(), SourceCount);
		// The file itself is always whole: the backup was never needed.
		EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path) + ".invalid"));
	}
}

INSTANTIATE_TEST_SUITE_P(Shard, CollectionKillRounds, ::testing::Range(0, Shards));
