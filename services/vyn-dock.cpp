#include "services/vyn-dock.hpp"

void VYNDock::closeEvent(QCloseEvent *event)
{
	QDockWidget::closeEvent(event);
}

void VYNDock::showEvent(QShowEvent *event)
{
	QWidget::showEvent(event);
}
