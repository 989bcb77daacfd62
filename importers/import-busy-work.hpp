#pragma once

#include <functional>

// Runs reading or converting work of the import dialog on a worker thread, with the busy cursor
// shown. The UI thread keeps painting and handling timers meanwhile, but takes no user input
// until the work has ended, so the rows cannot change under it. Returns when the work has ended.
void RunImportWork(const std::function<void()> &work);
