/*
 * Records edits in two lists, newest first, and moves entries between them on undo and redo. The
 * two menu actions are updated along with the lists, so their text names the edit that comes next.
 * Recording can be stopped by a flag and by a nestable counter, which work independently, and
 * quick repeats of one edit merge into a single entry.
 */
#include "undo-stack.hpp"

#include "shell/locale-text.hpp"

#include <util/platform.h>

namespace {

// The engine's monotonic clock, which the stand-in's tests can also drive.
int64_t EngineMilliseconds()
{
	return int64_t(os_gettime_ns() / 1000000);
}

QString ItemText(const char *key, const QString &name)
{
	return LocaleText(key).arg(name);
}

} // namespace

undo_stack::undo_stack(std::function<QAction *()> undoAction, std::function<QAction *()> redoAction)
    : undo_action(std::move(undoAction)), redo_action(std::move(redoAction)), clock(EngineMilliseconds)
{
	repeat_timer.setSingleShot(true);
	repeat_timer.setInterval(repeat_window_ms);
	connect(&repeat_timer, &QTimer::timeout, this, &undo_stack::reset_repeatable_state);
}

undo_stack::~undo_stack() = default;

void undo_stack::set_clock(clock_func newClock)
{
	clock = std::move(newClock);
}

void undo_stack::reset_repeatable_state()
{
	last_repeatable = false;
}

void undo_stack::close_merge_window()
{
	last_repeatable = false;
}

void undo_stack::add_action(const QString &name, const undo_redo_callback &undo, const undo_redo_callback &redo,
			    const std::string &undo_data, const std::string &redo_data, bool repeatable)
{
	// The edit is made whether or not it is recorded.
	emit edited();
	if (!recording())
		return;

	// The oldest entry is at the back; making room first keeps the list within max_entries after
	// the push.
	while (undo_list.size() >= max_entries)
		undo_list.pop_back();

	if (repeatable) {
		const int64_t now = clock();
		const bool windowOpen = last_repeatable && now < repeat_deadline;
		repeat_timer.start();
		// Every repeatable edit moves the deadline on, even under another name, so a long drag
		// stays one entry while its steps come quickly enough.
		repeat_deadline = now + repeat_window_ms;

		if (windowOpen && !undo_list.empty() && undo_list.front().name == name) {
			// Only the redo side is replaced. Steps 10 to 20 and 20 to 30 become one entry that
			// undoes to 10 and redoes to 30. The redo list is already empty here, because undo()
			// closes the window.
			undo_redo_entry &newest = undo_list.front();
			newest.redo = redo;
			newest.redo_data = redo_data;
			return;
		}
	}

	undo_list.push_front({name, undo_data, redo_data, undo, redo});
	last_repeatable = repeatable;
	// A new edit starts from the current state, so the undone edits no longer apply on top of it.
	redo_list.clear();

	QAction *undoAct = undo_action();
	QAction *redoAct = redo_action();
	undoAct->setText(ItemText("Undo.Item.Undo", name));
	undoAct->setEnabled(true);
	redoAct->setText(LocaleText("Undo.Redo"));
	redoAct->setEnabled(false);
}

void undo_stack::undo()
{
	if (undo_list.empty() || !recording())
		return;

	// Without this, a repeatable edit soon after the undo could merge into an older entry of the
	// same name.
	close_merge_window();

	undo_redo_entry &newest = undo_list.front();
	// The entry is still in front while its callback runs. The callback must not add or clear
	// entries, since the move below takes whatever is in front by then.
	newest.undo(newest.undo_data);
	emit edited();

	redo_list.push_front(std::move(undo_list.front()));
	undo_list.pop_front();

	QAction *undoAct = undo_action();
	QAction *redoAct = redo_action();
	redoAct->setText(ItemText("Undo.Item.Redo", redo_list.front().name));
	redoAct->setEnabled(true);

	if (!undo_list.empty()) {
		undoAct->setText(ItemText("Undo.Item.Undo", undo_list.front().name));
	} else {
		undoAct->setEnabled(false);
		undoAct->setText(LocaleText("Undo.Undo"));
	}
}

void undo_stack::redo()
{
	if (redo_list.empty() || !recording())
		return;

	close_merge_window();

	undo_redo_entry &newest = redo_list.front();
	newest.redo(newest.redo_data);
	emit edited();

	undo_list.push_front(std::move(redo_list.front()));
	redo_list.pop_front();

	QAction *undoAct = undo_action();
	QAction *redoAct = redo_action();
	undoAct->setText(ItemText("Undo.Item.Undo", undo_list.front().name));
	undoAct->setEnabled(true);

	if (!redo_list.empty()) {
		redoAct->setText(ItemText("Undo.Item.Redo", redo_list.front().name));
	} else {
		redoAct->setEnabled(false);
		redoAct->setText(LocaleText("Undo.Redo"));
	}
}

void undo_stack::clear()
{
	undo_list.clear();
	redo_list.clear();
	close_merge_window();

	QAction *undoAct = undo_action();
	QAction *redoAct = redo_action();
	undoAct->setText(LocaleText("Undo.Undo"));
	redoAct->setText(LocaleText("Undo.Redo"));
	undoAct->setEnabled(false);
	redoAct->setEnabled(false);
}

void undo_stack::update_actions_from_lists()
{
	// Just the enabled state is restored below; the texts still fit, as the lists do not change
	// while recording is off.
	close_merge_window();
	if (!undo_list.empty())
		undo_action()->setEnabled(true);
	if (!redo_list.empty())
		redo_action()->setEnabled(true);
}

void undo_stack::enable()
{
	enabled = true;
	// With a push still open only the flag is set, and the last pop_disabled() turns the actions
	// on.
	if (disable_count == 0)
		update_actions_from_lists();
}

void undo_stack::disable()
{
	if (recording()) {
		close_merge_window();
		undo_action()->setEnabled(false);
		redo_action()->setEnabled(false);
	}
	enabled = false;
}

void undo_stack::push_disabled()
{
	if (recording()) {
		close_merge_window();
		undo_action()->setEnabled(false);
		redo_action()->setEnabled(false);
	}
	// Calls nest: after two pushes and one pop the count is 1 and recording stays off.
	disable_count++;
}

void undo_stack::pop_disabled()
{
	// Each pop must match a push. At zero the actions return only if disable() has not cleared the
	// flag meanwhile.
	disable_count--;
	if (disable_count == 0 && enabled)
		update_actions_from_lists();
}
