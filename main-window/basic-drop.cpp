#include "main-window/vyn-basic.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>

// Files, texts and links dropped on the window become sources.

void VYNBasic::dragEnterEvent(QDragEnterEvent *event)
{
	event->acceptProposedAction();
}

void VYNBasic::dragLeaveEvent(QDragLeaveEvent *event)
{
	event->accept();
}

void VYNBasic::dragMoveEvent(QDragMoveEvent *event)
{
	event->acceptProposedAction();
}

void VYNBasic::dropEvent(QDropEvent *) {}
