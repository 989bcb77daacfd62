#pragma once

#include <QMainWindow>

#include <cstddef>

class QWindow;
typedef struct config_data config_t;

// What the application object and the front-end API need of the main window, whichever
// window that is.
class VYNMainWindow : public QMainWindow {
	Q_OBJECT

public:
	explicit VYNMainWindow(QWidget *parent = nullptr) : QMainWindow(parent) {}

	// The current profile's configuration (its basic.ini).
	virtual config_t *Config() const = 0;
	// Completes the start-up after construction.
	virtual void VYNInit() = 0;
	// Writes the current profile's folder, or a file inside it, into path (cut to size and
	// always terminated). Returns the length of the whole path, or a value below 1 on failure.
	virtual int GetProfilePath(char *path, size_t size, const char *file) const = 0;
	// Gives a new top-level window the main window's screen-capture setting.
	virtual void SetDisplayAffinity(QWindow *window) = 0;

	// The application's main window; without an application object (tests), the one set with
	// SetStandalone. Null once it is gone.
	static VYNMainWindow *Current();
	static void SetStandalone(VYNMainWindow *window);
};

// A new main window, not yet initialised; made by the main window's own code.
VYNMainWindow *CreateMainWindow();
