#pragma once

#include "shell/vyn-refs.hpp"

#include <vector>

// A snapshot of a scene: the saved forms of its sources under "array", the scene's own last.
// Without a source list the scene's items are walked (group content before the group, each
// name once, private sources only once removed); with one, exactly those sources are saved.
// The JSON text is made here, so the snapshot keeps the state of this moment.
VYNData BackupScene(vyn_scene_t *scene, const std::vector<vyn_source_t *> *sources = nullptr);
