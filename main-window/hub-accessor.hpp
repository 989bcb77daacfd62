#pragma once

// How code outside the main window reaches one narrow view of it without the window's header:
// the window's constructor sets the finder, and a test may set one that returns a fake.
template <typename View> class HubAccessor {
public:
	using Finder = View *(*)();

	// The view, or null while no window (or fake) provides one.
	static View *Get() { return finder ? finder() : nullptr; }
	// Gives the finder that was set before.
	static Finder SetFinder(Finder next)
	{
		Finder previous = finder;
		finder = next;
		return previous;
	}

protected:
	HubAccessor() = default;
	~HubAccessor() = default;

private:
	static inline Finder finder = nullptr;
};
