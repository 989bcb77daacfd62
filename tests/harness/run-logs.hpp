#pragma once

#include "harness/temp-root.hpp"

#include <QString>

// Every log file of a run's home, oldest first, as one text.
QString LogTexts(const TempRoot &root);
// Polls until the logs hold the text count times; false after the time-out.
bool WaitForLog(const TempRoot &root, const QString &text, int count = 1, int timeoutMs = 30000);
