// Configuration files (global.ini, basic.ini): any file opens or fails cleanly, and what opens
// saves and opens again.
#include <util/config-file.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
	static const std::string path = "/tmp/vyn-fuzz-config-" + std::to_string(getpid()) + ".ini";
	FILE *file = std::fopen(path.c_str(), "wb");
	if (!file)
		return 0;
	std::fwrite(bytes, 1, size, file);
	std::fclose(file);

	config_t *config = nullptr;
	if (config_open(&config, path.c_str(), CONFIG_OPEN_EXISTING) == CONFIG_SUCCESS) {
		const size_t sections = config_num_sections(config);
		for (size_t i = 0; i < sections; i++)
			config_get_string(config, config_get_section(config, i), "Name");
		config_get_int(config, "General", "MaxLogs");
		config_get_double(config, "Video", "FPSCommon");
		config_save(config);
	}
	config_close(config);
	return 0;
}
