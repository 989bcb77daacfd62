#include "main-window/collection-name.hpp"

#include <QTemporaryDir>
#include <gtest/gtest.h>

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
