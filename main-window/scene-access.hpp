#pragma once

#include "main-window/hub-accessor.hpp"
#include "shell/undo-stack.hpp"
#include "shell/vyn-refs.hpp"

#include <vector>

// The main window's scenes as the feature folders use them.
class SceneAccess : public HubAccessor<SceneAccess> {
public:
	// New references to the current scene and to its source; empty without a current scene.
	virtual VYNScene GetCurrentScene() = 0;
	virtual VYNSource GetCurrentSceneSource() = 0;
	// The scenes in the scene list's order.
	virtual std::vector<VYNScene> ListedScenes() const = 0;
	// Switches to the scene (in studio mode, the preview's scene).
	virtual void SetCurrentScene(VYNSource scene, bool force = false) = 0;
	// The one undo history of the window's edits.
	virtual undo_stack &UndoStack() = 0;

protected:
	~SceneAccess() = default;
};
