// Data objects from JSON text: reading never crashes, and what reads writes back to a text that
// reads again.
#include <vyn-data.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
	const std::string text(reinterpret_cast<const char *>(bytes), size);
	vyn_data_t *data = vyn_data_create_from_json(text.c_str());
	if (!data)
		return 0;
	const std::string written = vyn_data_get_json(data);
	vyn_data_get_json_pretty(data);
	vyn_data_t *again = vyn_data_create_from_json(written.c_str());
	if (!again)
		abort();
	vyn_data_release(again);
	vyn_data_release(data);
	return 0;
}
