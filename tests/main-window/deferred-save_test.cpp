/*
 * Checks when the scene collection is really written. SaveProject only leaves a request, which the
 * next pass of the event loop carries out, while SaveProjectNow writes at once. DeferSaveBegin and
 * DeferSaveEnd nest through a hold count that blocks saving while it is above 0. The tests step
 * the event loop by hand and compare the number of saves before and after each pass.
 */
#include "collection-fixture.hpp"
#include "harness/log-capture.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <initializer_list>

namespace {

// Counts the collection writes through a plug-in's save callback, which every save calls.
struct DeferredSaveTest : CollectionTest {
	int saves = 0;

	static void CountSave(vyn_data_t *, bool saving, void *param)
	{
		// The same callback also serves loading, with saving false, and that must not be counted.
		if (saving)
			++static_cast<DeferredSaveTest *>(param)->saves;
	}

	void SetUp() override
	{
		CollectionTest::SetUp();
		vyn_frontend_add_save_callback(CountSave, this);
	}
	void TearDown() override
	{
		// Removed before the base fixture tears down, since the callback holds a pointer to this
		// object.
		vyn_frontend_remove_save_callback(CountSave, this);
		CollectionTest::TearDown();
	}
	static void RunEventLoopPass() { QCoreApplication::processEvents(); }
};

} // namespace

TEST_F(DeferredSaveTest, RequestsOfOnePassWriteTheFileOnce)
{
	for (int i = 0; i < 10; i++)
		main->SaveProject();
	EXPECT_EQ(saves, 0);
	EXPECT_FALSE(QFileInfo::exists(CollectionPath()));

	RunEventLoopPass();
	EXPECT_EQ(saves, 1);
	EXPECT_TRUE(QFileInfo::exists(CollectionPath()));
	EXPECT_FALSE(main->CollectionDirty());

	// A further pass finds no request left over, so the count stays at 1.
	RunEventLoopPass();
	EXPECT_EQ(saves, 1);
}

TEST_F(DeferredSaveTest, HeldRequestsAreDroppedAndTheOutermostEndSavesOnce)
{
	main->DeferSaveBegin();
	main->DeferSaveBegin();
	main->SaveProject();
	RunEventLoopPass();
	EXPECT_EQ(saves, 0);

	// The count goes from 2 to 1, which still holds saving back. Only the step to 0 saves, without
	// a new SaveProject call.
	main->DeferSaveEnd();
	RunEventLoopPass();
	EXPECT_EQ(saves, 0);
	EXPECT_EQ(main->SaveHoldCount(), 1);

	main->DeferSaveEnd();
	RunEventLoopPass();
	EXPECT_EQ(saves, 1);
	EXPECT_EQ(main->SaveHoldCount(), 0);
}

TEST_F(DeferredSaveTest, UnpairedEndLeavesSavingOn)
{
	LogCapture log;
	main->DeferSaveEnd();
	main->DeferSaveEnd();
	// The count stops at 0. At -2, a later begin would not bring it above 0 and so would fail to
	// hold.
	EXPECT_EQ(main->SaveHoldCount(), 0);
	EXPECT_EQ(log.count("Unpaired end of a deferred save ignored"), 2u);

	main->SaveProject();
	RunEventLoopPass();
	EXPECT_EQ(saves, 1);
}

TEST_F(DeferredSaveTest, SaveNowWritesWithoutARequestAndCancelsThePendingOne)
{
	main->SaveProject();
	main->SaveProjectNow();
	EXPECT_EQ(saves, 1);
	EXPECT_FALSE(main->CollectionDirty());

	RunEventLoopPass();
	EXPECT_EQ(saves, 1);

	main->DeferSaveBegin();
	main->SaveProjectNow();
	// A hold stops the immediate save as well, so the count does not move.
	EXPECT_EQ(saves, 1);
}

TEST_F(DeferredSaveTest, WithoutACollectionFileNothingIsWrittenOrLogged)
{
	// An empty file name and an unset one must behave alike.
	for (const char *file : std::initializer_list<const char *>{"", nullptr}) {
		SCOPED_TRACE(file ? "empty" : "unset");
		if (file)
			config_set_string(main->global, "Basic", "SceneCollectionFile", file);
		else
			config_remove_value(main->global, "Basic", "SceneCollectionFile");

		LogCapture log;
		main->SaveProjectNow();
		main->SaveProject();
		RunEventLoopPass();
		EXPECT_EQ(saves, 0);
		EXPECT_TRUE(log.texts().empty());
	}
	EXPECT_TRUE(QDir(root.userPath("basic/scenes")).isEmpty());
}

TEST_F(DeferredSaveTest, FailedWriteIsLoggedAndTheNextRequestSavesAgain)
{
	LogCapture log;
	standin_fail_writes_under(root.userPath("basic").toUtf8().constData());
	main->SaveProject();
	RunEventLoopPass();
	EXPECT_TRUE(log.contains("Could not save scene data to " + CollectionFile(), LOG_ERROR));
	// The request counts as done even though the write failed, so the file appears only after the
	// new SaveProject call below.
	EXPECT_FALSE(main->CollectionDirty());

	standin_clear_write_failures();
	main->SaveProject();
	RunEventLoopPass();
	EXPECT_TRUE(QFileInfo::exists(CollectionPath()));
}
