#pragma once

struct vyn_frontend_callbacks;

namespace frontend_registry {

// Unregisters the object only when it is the registered one.
void UnregisterIf(vyn_frontend_callbacks *callbacks);

} // namespace frontend_registry
