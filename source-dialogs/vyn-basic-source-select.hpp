#pragma once

#include "main-window/source-copy-info.hpp"
#include "shell/vyn-refs.hpp"

#include <optional>

// A name that no source has yet: the name itself when free, else the format applied to the name
// and 2, 3, ... until one is free. The caller frees the result with bfree.
char *MakeUniqueSourceName(const char *name, const char *format);

// Adds the source to the main window's current scene as a new item with the given visibility and,
// where given, transform, crop and blending. With duplicate, a copy under a free name "Name 2",
// "Name 3", ... is added instead; nothing is added when the copy fails.
void AddExistingSourceToScene(vyn_source_t *source, bool visible, bool duplicate,
			      const vyn_transform_info *transform = nullptr, const vyn_sceneitem_crop *crop = nullptr,
			      std::optional<vyn_blending_method> blendMethod = std::nullopt,
			      std::optional<vyn_blending_type> blendMode = std::nullopt);

// Pastes one clipboard record into the current scene; nothing when its source is gone.
void PasteCopiedSource(const SourceCopyInfo &info, bool duplicate);
