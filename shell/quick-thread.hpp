#pragma once

#include <QThread>

#include <functional>

// A thread that runs one stored function once and ends; it is never restarted.
class QuickThread : public QThread {
public:
	explicit QuickThread(std::function<void()> func) : func(std::move(func)) {}
	~QuickThread() override;

protected:
	void run() override;

private:
	std::function<void()> func;
};

// A new thread without parent, not started: the caller owns it, starts it and waits for it.
QuickThread *CreateQuickThread(std::function<void()> func);
