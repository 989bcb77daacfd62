#include "main-window/collection-name.hpp"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

void Write(const std::string &path, const char *text)
{
	std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(CollectionName, ReadsTheTopLevelNameOrTheBackupsWhenTheFileIsUnreadable)
{
	QTemporaryDir dir;
	ASSERT_TRUE(dir.isValid());
	struct Case {
		const char *file;
		const char *backup; // null: none
		const char *name;
	};
	const Case cases[] = {
	    {R"({"sources":[{"name":"Scene"}],"name":"Show"})", nullptr, "Show"},
	    {R"({"name":"First","name":"Last"})", nullptr, "Last"},
	    {R"({"sources":[],"settings":{"name":"Inner"}})", nullptr, ""},
	    {R"({"name":3})", nullptr, ""},
	    {R"({"name":"Cut off)", R"({"name":"Backup"})", "Backup"},
	    {R"(["name","Array"])", R"({"name":"Backup"})", "Backup"},
	    {"", "not json", ""},
	};
	int n = 0;
	for (const Case &c : cases) {
		const std::string path = dir.filePath(QString("c%1.json").arg(n++)).toStdString();
		Write(path, c.file);
		if (c.backup)
			Write(path + ".bak", c.backup);
		EXPECT_EQ(ReadCollectionName(path.c_str()), c.name) << c.file;
	}
	EXPECT_EQ(ReadCollectionName(dir.filePath("missing.json").toUtf8().constData()), "");
	EXPECT_EQ(ReadCollectionName(nullptr), "");
}

namespace {

timespec MTimeOf(const std::string &path)
{
	struct stat st {};
	stat(path.c_str(), &st);
	return st.st_mtim;
}

void SetMTime(const std::string &path, timespec when)
{
	const timespec times[2] = {when, when};
	utimensat(AT_FDCWD, path.c_str(), times, 0);
}

} // namespace

TEST(CollectionName, ReadsAFileAgainOnlyWhenItsSizeOrTimeChanged)
{
	QTemporaryDir dir;
	ASSERT_TRUE(dir.isValid());
	const std::string path = dir.filePath("show.json").toStdString();
	Write(path, R"({"name":"Alpha"})");
	const timespec first = MTimeOf(path);
	EXPECT_EQ(ReadCollectionName(path.c_str()), "Alpha");

	// Same size and time: the cached name stands, so the file was not read.
	Write(path, R"({"name":"Bravo"})");
	SetMTime(path, first);
	EXPECT_EQ(ReadCollectionName(path.c_str()), "Alpha");

	// A new time or a new size is read again.
	SetMTime(path, timespec{first.tv_sec + 5, first.tv_nsec});
	EXPECT_EQ(ReadCollectionName(path.c_str()), "Bravo");
	Write(path, R"({"name":"Charlie"})");
	SetMTime(path, timespec{first.tv_sec + 5, first.tv_nsec});
	EXPECT_EQ(ReadCollectionName(path.c_str()), "Charlie");

	// A name given after a write stands for that state of the file; a later change is read.
	Write(path, R"({"name":"Delta"})");
	RememberCollectionName(path.c_str(), "Delta");
	Write(path, R"({"name":"Echo!"})");
	SetMTime(path, timespec{first.tv_sec + 9, 0});
	EXPECT_EQ(ReadCollectionName(path.c_str()), "Echo!");

	// A file that goes falls back to its backup.
	Write(path + ".bak", R"({"name":"Kept"})");
	std::remove(path.c_str());
	EXPECT_EQ(ReadCollectionName(path.c_str()), "Kept");
}
