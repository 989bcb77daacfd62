#pragma once

#include "shell/vyn-refs.hpp"

#include <mutex>
#include <utility>

// A weak source reference that one thread sets while others read it (the scene on program: set
// on the UI thread, read by the draw callbacks on the graphics thread).
class SharedWeakSource {
public:
	SharedWeakSource &operator=(VYNWeakSource weak)
	{
		std::lock_guard lock(mutex);
		std::swap(value, weak);
		return *this;
	}

	VYNWeakSource Weak() const
	{
		std::lock_guard lock(mutex);
		return value;
	}

	// The source itself, empty once it is gone.
	VYNSource Strong() const { return GetStrongRef(Weak()); }

private:
	mutable std::mutex mutex;
	VYNWeakSource value;
};
