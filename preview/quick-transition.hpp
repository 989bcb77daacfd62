#pragma once

#include "shell/vyn-refs.hpp"

#include <QPointer>
#include <QPushButton>
#include <QString>

#include <cstddef>
#include <memory>

// A preset of a transition and a duration, or a fade to black, for studio mode. Records stay
// where they were made (the list holds them): the rename connection points at its record.
struct QuickTransition {
	QPointer<QPushButton> button;
	VYNSource source;
	size_t hotkey = static_cast<size_t>(-1);
	int duration = 0;
	int id = 0;
	bool fadeToBlack = false;
	std::shared_ptr<VYNSignal> renameConnection;

	QuickTransition(vyn_source_t *source, int duration, int id, bool fadeToBlack = false);
	QuickTransition(const QuickTransition &) = delete;
	QuickTransition &operator=(const QuickTransition &) = delete;

	// The button's text: the transition's name or "fade to black", with the duration unless fixed.
	QString Text() const;

	// Keeps the hotkey's description in step with the transition's name.
	static void SourceNameChanged(void *data, calldata_t *params);
};
