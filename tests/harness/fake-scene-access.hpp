#pragma once

#include "main-window/scene-access.hpp"

#include <QAction>

#include <vector>

// The scenes of a main window without the window: a list a test fills and a current scene that
// SetCurrentScene moves. While it lives, SceneAccess::Get() returns it.
class FakeSceneAccess : public SceneAccess {
public:
	FakeSceneAccess() : previous(SetFinder(&Current)) { current = this; }
	~FakeSceneAccess()
	{
		current = nullptr;
		SetFinder(previous);
	}
	FakeSceneAccess(const FakeSceneAccess &) = delete;
	FakeSceneAccess &operator=(const FakeSceneAccess &) = delete;

	VYNScene GetCurrentScene() override { return currentScene; }
	VYNSource GetCurrentSceneSource() override { return VYNSource(vyn_scene_get_source(currentScene)); }
	std::vector<VYNScene> ListedScenes() const override { return scenes; }
	void SetCurrentScene(VYNSource scene, bool force = false) override
	{
		(void)force;
		currentScene = VYNScene(vyn_scene_from_source(scene));
		switches++;
	}
	undo_stack &UndoStack() override { return undo; }

	std::vector<VYNScene> scenes;
	VYNScene currentScene;
	int switches = 0;

private:
	static SceneAccess *Current() { return current; }

	struct Form {
		QAction *actionMainUndo;
		QAction *actionMainRedo;
	};
	static inline FakeSceneAccess *current = nullptr;
	Finder previous;
	QAction undoAction;
	QAction redoAction;
	Form form{&undoAction, &redoAction};
	Form *formPtr = &form;
	undo_stack undo{formPtr};
};
