/*
 * Collects saved sources into one array and wraps it in a data object for the caller. Without a
 * source list, the engine calls CollectItemSource for the scene's items, and a BackupWalk passed
 * as the callback's parameter carries the array and the names seen so far.
 */
#include "main-window/scene-backup.hpp"

#include <vyn.h>

#include <string>
#include <unordered_set>

namespace {

struct BackupWalk {
	vyn_data_array_t *array;
	// Names already saved; a source shown by several items is saved once.
	std::unordered_set<std::string> names;
};

void PushSaved(vyn_data_array_t *array, vyn_source_t *source)
{
	VYNData saved = Adopt(vyn_save_source(source));
	if (saved)
		vyn_data_array_push_back(array, saved);
}

bool CollectItemSource(vyn_scene_t *, vyn_sceneitem_t *item, void *param)
{
	auto *walk = static_cast<BackupWalk *>(param);
	vyn_source_t *source = vyn_sceneitem_get_source(item);
	if (!source)
		return true;
	if (vyn_obj_is_private(source) && !vyn_source_removed(source))
		return true;
	const char *name = vyn_source_get_name(source);
	// A null name counts as empty text, so of several unnamed sources just the first is saved.
	if (!walk->names.insert(name ? name : "").second)
		return true;

	// The same walk goes down into the group, so a source found both inside and outside it is
	// still saved once.
	if (vyn_source_is_group(source))
		vyn_scene_enum_items(vyn_group_from_source(source), CollectItemSource, walk);
	PushSaved(walk->array, source);
	return true;
}

} // namespace

VYNData BackupScene(vyn_scene_t *scene, const std::vector<vyn_source_t *> *sources)
{
	VYNDataArray array = Adopt(vyn_data_array_create());
	if (sources) {
		for (vyn_source_t *source : *sources)
			PushSaved(array, source);
	} else {
		BackupWalk walk{array.Get(), {}};
		vyn_scene_enum_items(scene, CollectItemSource, &walk);
	}
	PushSaved(array, vyn_scene_get_source(scene));

	VYNData data = Adopt(vyn_data_create());
	vyn_data_set_array(data, "array", array);
	vyn_data_get_json(data);
	return data;
}
