#pragma once

#include <browser-panel.hpp>

// The browser module's panel, looked up once by the main window's start-up; null when the module
// or its export is missing. Deleted by the shutdown.
extern BrowserPanel *browserPanelInterface;
// The module reports version 3 or later (the YouTube control panel needs it). Also known as
// browserPanelAvailable.
extern bool browserPanelCurrent;
