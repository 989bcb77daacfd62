#include "harness/temp-root.hpp"

#include <util/config-file.h>
#include <vyn-data.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

mode_t ModeOf(const QString &path)
{
	struct stat st {};
	EXPECT_EQ(::stat(path.toUtf8().constData(), &st), 0) << path.toStdString();
	return st.st_mode & 0777;
}

} // namespace

// The safe saves replace a file by a new one; the user's access rights of the old file must
// survive that, or a private file would become readable by everyone at its next save.
TEST(SafeWriteModeTest, ReplacedFilesKeepTheirAccessRights)
{
	TempRoot root;
	const QString json = root.home() + "/private.json";
	const QString ini = root.home() + "/private.ini";

	vyn_data_t *data = vyn_data_create();
	vyn_data_set_string(data, "key", "secret");
	ASSERT_TRUE(vyn_data_save_json_safe(data, json.toUtf8().constData(), "tmp", "bak"));
	const mode_t fresh = ModeOf(json);
	ASSERT_EQ(fresh, mode_t(0600));

	ASSERT_EQ(::chmod(json.toUtf8().constData(), 0600), 0);
	ASSERT_TRUE(vyn_data_save_json_safe(data, json.toUtf8().constData(), "tmp", "bak"));
	EXPECT_EQ(ModeOf(json), mode_t(0600));
	EXPECT_EQ(ModeOf(json + ".bak"), mode_t(0600));
	vyn_data_release(data);

	config_t *config = nullptr;
	ASSERT_EQ(config_open(&config, ini.toUtf8().constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
	config_set_string(config, "Auth", "Token", "secret");
	ASSERT_EQ(config_save_safe(config, "tmp", nullptr), CONFIG_SUCCESS);
	ASSERT_EQ(::chmod(ini.toUtf8().constData(), 0640), 0);
	ASSERT_EQ(config_save_safe(config, "tmp", nullptr), CONFIG_SUCCESS);
	EXPECT_EQ(ModeOf(ini), mode_t(0640));
	config_close(config);
}
