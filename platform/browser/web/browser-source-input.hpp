#pragma once

#include <vyn-source.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <memory>

/* The engine's interaction events as Qt events for a page: the studio's modifier and button
 * flags, source pixels as page positions, X key symbols as Qt keys. */
std::unique_ptr<QMouseEvent> PageMouseClick(const vyn_mouse_event &event, int32_t type, bool up, uint32_t clicks);
std::unique_ptr<QMouseEvent> PageMouseMove(const vyn_mouse_event &event);
std::unique_ptr<QWheelEvent> PageMouseWheel(const vyn_mouse_event &event, int xDelta, int yDelta);
std::unique_ptr<QKeyEvent> PageKey(const QString &text, uint32_t modifiers, uint32_t nativeModifiers, uint32_t scancode,
				   uint32_t vkey, bool up);
