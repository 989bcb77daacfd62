#pragma once

#include <QAction>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

using undo_redo_callback = std::function<void(const std::string &data)>;

struct undo_redo_entry {
	QString name;
	std::string undo_data;
	std::string redo_data;
	undo_redo_callback undo;
	undo_redo_callback redo;
};

// The main window's undo/redo history. It also owns the state and texts of the form's Undo and
// Redo actions, so the menu always names what the next Undo or Redo would apply.
class undo_stack : public QObject {
	Q_OBJECT

public:
	// Milliseconds on a monotonic clock, the engine's by default; tests may drive either.
	using clock_func = std::function<int64_t()>;

	static constexpr size_t max_entries = 5000;
	static constexpr int repeat_window_ms = 3000;

	// The form pointer is read at every use: the stack is made before the form is set up.
	template <typename FormPtr>
	explicit undo_stack(FormPtr &form)
	    : undo_stack([&form]() { return form->actionMainUndo; }, [&form]() { return form->actionMainRedo; })
	{
	}
	~undo_stack() override;

	void add_action(const QString &name, const undo_redo_callback &undo, const undo_redo_callback &redo,
			const std::string &undo_data, const std::string &redo_data, bool repeatable);
	void undo();
	void redo();
	void clear();

	void enable();
	void disable();
	void push_disabled();
	void pop_disabled();

	void set_clock(clock_func clock);

signals:
	// An edit was made, undone or redone: the collection it belongs to has changed.
	void edited();

private slots:
	void reset_repeatable_state();

private:
	undo_stack(std::function<QAction *()> undoAction, std::function<QAction *()> redoAction);

	bool recording() const { return enabled && disable_count == 0; }
	void close_merge_window();
	void update_actions_from_lists();

	std::function<QAction *()> undo_action;
	std::function<QAction *()> redo_action;
	std::deque<undo_redo_entry> undo_list;
	std::deque<undo_redo_entry> redo_list;
	int32_t disable_count = 0;
	bool enabled = true;
	bool last_repeatable = false;
	QTimer repeat_timer;

	// The timer closes the window in a running program; the clock lets a test close it without
	// waiting, and also covers a timeout that is still queued.
	clock_func clock;
	int64_t repeat_deadline = 0;
};
