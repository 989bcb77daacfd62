// Test controls of missing files: entries reported for a source besides its own, and the
// callbacks run on them.
#include "scene-internal.hpp"

#include "standin/scene-control.h"

extern "C" {

void standin_source_set_missing_files(vyn_source_t *source, const struct standin_missing_entry *entries, size_t count)
{
	if (!source)
		return;
	std::vector<std::pair<std::string, std::string>> injected;
	for (size_t i = 0; entries && i < count; i++)
		injected.emplace_back(entries[i].path ? entries[i].path : "",
				      entries[i].source_name ? entries[i].source_name : "");
	scenegraph::setInjectedMissingFiles(source, std::move(injected));
}

bool standin_missing_file_callback(size_t index, vyn_source_t **source, const char **new_path)
{
	return scenegraph::missingFileCallback(index, source, new_path);
}

size_t standin_missing_file_callback_count(void)
{
	return scenegraph::missingFileCallbackCount();
}
}
