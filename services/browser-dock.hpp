#pragma once

#include "services/vyn-dock.hpp"

#include <browser-panel.hpp>

#include <QPointer>
#include <QSize>
#include <QString>

// A dock holding one embedded browser page, which it owns.
class BrowserDock : public VYNDock {
public:
	explicit BrowserDock(const QString &title);
	~BrowserDock() override;

	// Takes ownership; a previously held, different widget is deleted.
	void SetWidget(BrowserWidget *widget);
	BrowserWidget *Widget() const { return browser; }
	// The title put back each time the dock is shown.
	void SetTitle(const QString &text) { title = text; }

	// The size a custom browser dock opens at, floating.
	static QSize OpeningSize() { return {460, 600}; }

	// The browser panel's version, looked up once per process (0 without the module).
	static int PanelVersion();
	// Tests start over with another module.
	static void ForgetPanelVersion();
	// Called before the window's native window exists: a window that docks pages flushes
	// through the GPU from the start.
	static void PrepareMainWindow(QWidget *window);

protected:
	// Takes ownership as SetWidget does, for a dock that places the widget inside its own.
	void KeepBrowser(BrowserWidget *widget);

	void closeEvent(QCloseEvent *event) override;
	void showEvent(QShowEvent *event) override;

private:
	QString title;
	QPointer<BrowserWidget> browser;
};
