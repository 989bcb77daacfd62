#pragma once

// Registers the icons compiled into the studio library; call once before any widget is built.
void InitBuiltinResources();
