#pragma once

#include <standin/scene-control.h>

/* The pages of "browser_source" sources, handed to the engine by the browser module. */
extern "C" __attribute__((visibility("default"))) const standin_browser_source_hooks *vyn_browser_web_source_hooks();
