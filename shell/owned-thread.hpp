#pragma once

#include <QThread>

#include <utility>

// Quits the thread's event loop, waits for it to end and deletes it; a thread that never ran
// is only deleted.
void EndOwnedThread(QThread *thread);

// Holds a thread the way the reference types hold engine handles: the thread is stopped,
// waited for and deleted when the holder goes or takes another thread.
template <typename T = QThread> class OwnedThread {
public:
	OwnedThread() = default;
	explicit OwnedThread(T *thread) : thread(thread) {}
	~OwnedThread() { EndOwnedThread(thread); }

	OwnedThread(const OwnedThread &) = delete;
	OwnedThread &operator=(const OwnedThread &) = delete;
	OwnedThread(OwnedThread &&other) noexcept : thread(std::exchange(other.thread, nullptr)) {}
	OwnedThread &operator=(OwnedThread &&other) noexcept
	{
		if (this != &other)
			reset(std::exchange(other.thread, nullptr));
		return *this;
	}

	void reset(T *next = nullptr) { EndOwnedThread(std::exchange(thread, next)); }
	// Gives the thread up: the caller has to end it.
	[[nodiscard]] T *release() { return std::exchange(thread, nullptr); }

	T *get() const { return thread; }
	T *operator->() const { return thread; }
	explicit operator bool() const { return thread != nullptr; }

private:
	T *thread = nullptr;
};
