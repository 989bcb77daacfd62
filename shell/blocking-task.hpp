#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

// Runs work that the UI thread must wait for on a worker thread, while the UI thread keeps
// dispatching events. Call these from the UI thread only. The function must not touch widgets;
// it hands its results back through variables it captures by reference, which the caller reads
// after the call has returned.

// Number of blocking waits under way. The main window puts off closing and opening the settings
// dialog while it is not 0.
extern std::atomic<int64_t> BlockingWaitCount;

// Runs func on a worker thread and waits in a local event loop until it has ended.
void ExecuteFuncSafeBlock(std::function<void()> func);

// Runs func on a worker thread and waits in a modal box without buttons that shows title and
// text. Whichever way the box ends, this returns only after func has ended.
void ExecuteFuncSafeBlockMsgBox(std::function<void()> func, const QString &title, const QString &text);

// While on, ExecuteBlockingTask waits in the box; the settings dialog and the wizard switch it on
// for their lifetime.
void EnableThreadedMessageBoxes(bool enable);

// ExecuteFuncSafeBlockMsgBox while threaded message boxes are on, else ExecuteFuncSafeBlock
// (title and text are then not shown).
void ExecuteBlockingTask(std::function<void()> func, const QString &title, const QString &text);
