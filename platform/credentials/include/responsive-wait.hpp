#pragma once

#include <functional>

/* Waits until done() holds or the time is up; true when it held. On the application's UI thread
 * the event loop keeps running meanwhile (without user input), so windows keep painting. */
bool WaitResponsive(const std::function<bool()> &done, int timeoutMs);
