#pragma once

#include <cstdint>
#include <functional>

class VYNEventFilter;

// Engine modifier flags of Qt keyboard modifiers; keypad and group-switch bits are dropped.
uint32_t TranslateQtModifiers(uint32_t qtModifiers);

// An event filter that hands the key and mouse-button events of the window it is installed on to
// the engine's hotkeys. The caller installs and keeps it.
VYNEventFilter *CreateShortcutFilter();

// Where the filters read whether hotkeys take presses while the application is active; the
// application object installs its flag. Until then presses are taken.
void SetShortcutFilterFocusSource(std::function<bool()> hotkeysWhileActive);
