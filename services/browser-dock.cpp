#include "services/browser-dock.hpp"

BrowserDock::BrowserDock(const QString &title) : VYNDock(title), title(title)
{
	setAttribute(Qt::WA_NativeWindow);
}

void BrowserDock::showEvent(QShowEvent *event)
{
	VYNDock::showEvent(event);
	setWindowTitle(title);
}
