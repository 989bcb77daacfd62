/*
 * Tests the credential store that writes to a file, and the fake that other tests put in its
 * place. The file tests work on credentials.json in a temporary root and check both what the store
 * returns and what is on disk: permissions, leftover files and unreadable content. The fake's
 * tests cover how it takes over the process-wide store during its lifetime and how its failure
 * switches leave the entries alone.
 */
#include "harness/temp-root.hpp"

#include <file-credential-store.hpp>
#include <system-credential-store.hpp>
#include <standin/fake-credential-store.hpp>

#include <QDir>

#include <sys/stat.h>

namespace {

class FileCredentialStoreTest : public TempRootTest {
protected:
	QString StorePath() const { return root.userPath("credentials.json"); }

	// Built without a path, so it has to arrive at StorePath() by itself.
	FileCredentialStore store;
};

TEST_F(FileCredentialStoreTest, SavesReadsAndDeletesASecret)
{
	EXPECT_EQ(store.Path(), StorePath().toStdString());
	EXPECT_EQ(store.Get("Untitled", "Twitch", "Token"), std::nullopt);

	ASSERT_TRUE(store.Set("Untitled", "Twitch", "Token", "secret-1"));
	ASSERT_TRUE(store.Set("Untitled", "Twitch", "RefreshToken", ""));
	EXPECT_EQ(store.Get("Untitled", "Twitch", "Token"), "secret-1");
	// A stored empty secret is not a missing one.
	EXPECT_EQ(store.Get("Untitled", "Twitch", "RefreshToken"), "");
	EXPECT_EQ(store.Get("Untitled", "YouTube", "Token"), std::nullopt);

	// A new store object reads what the file holds.
	FileCredentialStore again;
	EXPECT_EQ(again.Get("Untitled", "Twitch", "Token"), "secret-1");

	ASSERT_TRUE(store.Delete("Untitled", "Twitch", "Token"));
	EXPECT_EQ(store.Get("Untitled", "Twitch", "Token"), std::nullopt);
	EXPECT_TRUE(store.Delete("Untitled", "Twitch", "Token")); // already gone
	// Deleting one key leaves the other keys of the same service in place.
	EXPECT_EQ(store.Get("Untitled", "Twitch", "RefreshToken"), "");
}

TEST_F(FileCredentialStoreTest, OnlyTheOwnerMayReadTheFileAndNothingIsLeftBehind)
{
	ASSERT_TRUE(store.Set("P", "S", "K", "v"));
	// The second write goes over an existing file, so the checks below cover a rewrite and not
	// just the first creation.
	ASSERT_TRUE(store.Set("P", "S", "K", "w"));
	struct stat info;
	ASSERT_EQ(stat(StorePath().toUtf8().constData(), &info), 0);
	// The mask drops the file type bits and keeps the permissions, here read and write for the
	// owner alone.
	EXPECT_EQ(info.st_mode & 0777, 0600u);

	// Hidden files are listed too, so a temporary file with a leading dot would be noticed.
	const QStringList files = QDir(root.userPath()).entryList(QDir::Files | QDir::Hidden);
	EXPECT_EQ(files, QStringList{"credentials.json"});
	EXPECT_FALSE(TempRoot::readFile(StorePath()).contains("\"v\""));
}

TEST_F(FileCredentialStoreTest, ProfilesAreCopiedAndDropped)
{
	ASSERT_TRUE(store.Set("A", "Twitch", "Token", "a1"));
	ASSERT_TRUE(store.Set("A", "Restream", "Token", "a2"));
	// B starts with one entry that A also has and one that it lacks. After the copy the first
	// holds A's value and the second is gone: copying replaces a profile, it doesn't merge.
	ASSERT_TRUE(store.Set("B", "Twitch", "Token", "old"));
	ASSERT_TRUE(store.Set("B", "YouTube", "Token", "gone"));

	ASSERT_TRUE(store.CopyProfile("A", "B"));
	EXPECT_EQ(store.Get("B", "Twitch", "Token"), "a1");
	EXPECT_EQ(store.Get("B", "Restream", "Token"), "a2");
	EXPECT_EQ(store.Get("B", "YouTube", "Token"), std::nullopt);
	EXPECT_EQ(store.Get("A", "Twitch", "Token"), "a1");

	ASSERT_TRUE(store.DeleteProfile("A"));
	EXPECT_EQ(store.Get("A", "Twitch", "Token"), std::nullopt);
	EXPECT_EQ(store.Get("B", "Twitch", "Token"), "a1");
	EXPECT_TRUE(store.DeleteProfile("never-there"));
}

TEST_F(FileCredentialStoreTest, AFileThatIsNotAStoreIsLeftUntouched)
{
	// Three ways to be wrong: no JSON at all, the right nesting with a number where a secret
	// belongs, and an array at the top.
	for (const QByteArray &content :
	     {QByteArray("not json at all"), QByteArray("{\"P\": {\"S\": {\"K\": 5}}}"), QByteArray("[1, 2]")}) {
		ASSERT_TRUE(TempRoot::writeFile(StorePath(), content));
		EXPECT_FALSE(store.Set("P", "S", "K", "new")) << content.constData();
		EXPECT_FALSE(store.Delete("P", "S", "K"));
		EXPECT_EQ(store.Get("P", "S", "K"), std::nullopt);
		// Set and Delete both failed, and neither may have changed a single byte.
		EXPECT_EQ(TempRoot::readFile(StorePath()), content);
	}
}

TEST(CredentialStoreTest, FakeReplacesTheProcessStoreWhileItLives)
{
	CredentialStore *fileStore = &GetCredentialStore();
	EXPECT_NE(dynamic_cast<SystemCredentialStore *>(fileStore), nullptr);
	{
		// The inner scope ends the fake's life, after which the earlier store must be returned
		// again.
		FakeCredentialStore fake;
		EXPECT_EQ(&GetCredentialStore(), &fake);
		ASSERT_TRUE(GetCredentialStore().Set("P", "S", "K", "v"));
		EXPECT_EQ(fake.Entries().size(), 1u);
	}
	EXPECT_EQ(&GetCredentialStore(), fileStore);
}

TEST(CredentialStoreTest, FakeFailsOnRequest)
{
	FakeCredentialStore fake;
	ASSERT_TRUE(fake.Set("P", "S", "K", "v"));
	ASSERT_TRUE(fake.Set("Q", "S", "K", "q"));

	fake.SetFailGet(true);
	EXPECT_EQ(fake.Get("P", "S", "K"), std::nullopt);
	fake.SetFailGet(false);
	EXPECT_EQ(fake.Get("P", "S", "K"), "v");

	fake.SetFailSet(true);
	EXPECT_FALSE(fake.Set("P", "S", "K", "changed"));
	// Copying writes entries, so the switch for Set makes it fail as well.
	EXPECT_FALSE(fake.CopyProfile("P", "R"));
	fake.SetFailSet(false);
	EXPECT_EQ(fake.Get("P", "S", "K"), "v");

	fake.SetFailDelete(true);
	EXPECT_FALSE(fake.Delete("P", "S", "K"));
	EXPECT_FALSE(fake.DeleteProfile("Q"));
	fake.SetFailDelete(false);
	// P and Q are still there and the failed copy left no R behind.
	EXPECT_EQ(fake.Entries().size(), 2u);

	ASSERT_TRUE(fake.CopyProfile("P", "Q"));
	EXPECT_EQ(fake.Get("Q", "S", "K"), "v");
	ASSERT_TRUE(fake.DeleteProfile("P"));
	EXPECT_EQ(fake.Get("P", "S", "K"), std::nullopt);
	// The copy overwrote Q's entry, so there were still two; deleting P leaves Q's.
	EXPECT_EQ(fake.Entries().size(), 1u);
}

} // namespace
