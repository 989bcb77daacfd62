// Data objects from JSON text: reading never crashes, agrees with nlohmann's parser on what it
// accepts and what it makes, and what reads writes back to a text that reads again.
#include "../platform/libvyn/src/data-json-reader.hpp"

#include <vyn-data.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
	const std::string text(reinterpret_cast<const char *>(bytes), size);
	vyn_data_t *ours = vyndata::readJson(text);
	vyn_data_t *reference = vyndata::readJsonReference(text);
	if (!ours != !reference)
		abort();
	if (ours && (std::string_view(vyn_data_get_json(ours)) != vyn_data_get_json(reference) ||
		     !vyndata::sameJsonValues(ours, reference)))
		abort();
	vyn_data_release(ours);
	vyn_data_release(reference);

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
