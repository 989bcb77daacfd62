#include "source-dialogs/vyn-basic-source-select.hpp"

#include "main-window/vyn-basic.hpp"

#include <util/bmem.h>
#include <util/dstr.h>

#include <vyn.h>

namespace {

bool SourceNameTaken(const char *name)
{
	vyn_source_t *source = vyn_get_source_by_name(name);
	vyn_source_release(source);
	return source != nullptr;
}

} // namespace

char *MakeUniqueSourceName(const char *name, const char *format)
{
	struct dstr candidate;
	dstr_init(&candidate);
	dstr_copy(&candidate, name);
	for (int n = 2; SourceNameTaken(candidate.array ? candidate.array : ""); n++)
		dstr_printf(&candidate, format, name, n);
	return candidate.array ? candidate.array : bstrdup("");
}

namespace {

struct AddExisting {
	vyn_source_t *source;
	bool visible;
	const vyn_transform_info *transform;
	const vyn_sceneitem_crop *crop;
	std::optional<vyn_blending_method> blendMethod;
	std::optional<vyn_blending_type> blendMode;

	static void Apply(void *data, vyn_scene_t *scene)
	{
		auto *add = static_cast<AddExisting *>(data);
		vyn_sceneitem_t *item = vyn_scene_add(scene, add->source);
		if (!item)
			return;
		if (add->transform)
			vyn_sceneitem_set_info(item, add->transform);
		if (add->crop)
			vyn_sceneitem_set_crop(item, add->crop);
		if (add->blendMethod)
			vyn_sceneitem_set_blending_method(item, *add->blendMethod);
		if (add->blendMode)
			vyn_sceneitem_set_blending_mode(item, *add->blendMode);
		vyn_sceneitem_set_visible(item, add->visible);
	}
};

} // namespace

void AddExistingSourceToScene(vyn_source_t *source, bool visible, bool duplicate, const vyn_transform_info *transform,
			      const vyn_sceneitem_crop *crop, std::optional<vyn_blending_method> blendMethod,
			      std::optional<vyn_blending_type> blendMode)
{
	VYNBasic *main = VYNBasic::Get();
	VYNScene scene = main ? main->GetCurrentScene() : VYNScene();
	if (!scene || !source)
		return;

	VYNSource added(source);
	if (duplicate) {
		char *name = MakeUniqueSourceName(vyn_source_get_name(source), "%s %d");
		added = Adopt(vyn_source_duplicate(source, name, false));
		bfree(name);
		if (!added)
			return;
	}

	AddExisting add{added, visible, transform, crop, blendMethod, blendMode};
	vyn_enter_graphics();
	vyn_scene_atomic_update(scene, AddExisting::Apply, &add);
	vyn_leave_graphics();
}

void PasteCopiedSource(const SourceCopyInfo &info, bool duplicate)
{
	VYNSource source = GetStrongRef(info.weak_source);
	if (!source)
		return;
	AddExistingSourceToScene(source, info.visible, duplicate, &info.transform, &info.crop, info.blend_method,
				 info.blend_mode);
}
