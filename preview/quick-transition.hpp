#pragma once

#include "shell/vyn-refs.hpp"

#include <QPointer>
#include <QPushButton>

#include <cstddef>
#include <memory>

// A preset of a transition and a duration, or a fade to black, for studio mode.
struct QuickTransition {
	QPointer<QPushButton> button;
	VYNSource source;
	size_t hotkey = static_cast<size_t>(-1);
	int duration = 0;
	int id = 0;
	bool fadeToBlack = false;
	std::shared_ptr<VYNSignal> renameConnection;

	QuickTransition() = default;
	QuickTransition(vyn_source_t *source, int duration, int id, bool fadeToBlack = false);

	// Keeps the hotkey's description in step with the transition's name.
	static void SourceNameChanged(void *data, calldata_t *params);
};
