/*
 * Handles the mouse on a projector: in a multiview a left press makes the scene under the pointer
 * current and a double click sends it to program, while a right press opens a menu leading to the
 * slots here. A negative savedMonitor stands for a window, and prevGeometry carries the window's
 * rectangle across a full-screen spell.
 */
#include "preview/vyn-projector.hpp"

#include "main-window/vyn-basic.hpp"
#include "preview/multiview.hpp"
#include "shell/locale-text.hpp"

#include <vyn-platform.hpp>

#include <QMenu>
#include <QMouseEvent>

#include <cmath>

// A projector's right-click menu, its full-screen and window states and its mouse input.

void VYNProjector::mousePressEvent(QMouseEvent *event)
{
	VYNQTDisplay::mousePressEvent(event);

	if (event->button() == Qt::LeftButton && type == Multiview && mouseSwitching) {
		SceneAccess *scenes = SceneAccess::Get();
		VYNSource scene = MultiviewSceneAt(event->position());
		if (scenes && scene && scene != scenes->GetCurrentSceneSource())
			scenes->SetCurrentScene(scene, false);
	}

	if (event->button() == Qt::RightButton) {
		QMenu popup(this);

		auto *fullscreen = new QMenu(LocaleText("Fullscreen"), &popup);
		VYNBasic::AddProjectorMenuMonitors(fullscreen, this, SLOT(OpenFullScreenProjector()));
		popup.addMenu(fullscreen);

		if (savedMonitor < 0) {
			if (!isMaximized())
				popup.addAction(LocaleText("ResizeProjectorWindowToContent"), this,
						&VYNProjector::ResizeToContent);
		} else {
			popup.addAction(LocaleText("Windowed"), this, &VYNProjector::OpenWindowedProjector);
		}

		QAction *onTop = popup.addAction(LocaleText("Basic.MainMenu.View.AlwaysOnTop"));
		onTop->setCheckable(true);
		onTop->setChecked(isAlwaysOnTop);
		// Connected after setChecked, so that showing the present state does not count as a
		// toggle.
		connect(onTop, &QAction::toggled, this, &VYNProjector::AlwaysOnTopToggled);

		popup.addAction(LocaleText("Close"), this, &VYNProjector::EscapeTriggered);
		popup.exec(QCursor::pos());
	}
}

void VYNProjector::OpenFullScreenProjector()
{
	// Recorded only when leaving a window; moving from one monitor to another while full screen
	// keeps the earlier rectangle.
	if (!isFullScreen())
		prevGeometry = geometry();
	// The monitor number travels as a property of the menu action that fired; a direct call, with
	// no sender, takes monitor 0.
	const int monitor = sender() ? sender()->property("monitor").toInt() : 0;
	MoveToMonitor(monitor);
	VYNSource held = GetSource();
	RefreshTitle(held ? QString::fromUtf8(vyn_source_get_name(held)) : QString());
}

void VYNProjector::OpenWindowedProjector()
{
	showFullScreen();
	showNormal();
	setCursor(Qt::ArrowCursor);
	// A projector that was never windowed has no rectangle to return to and gets a small 16:9 one.
	if (prevGeometry.isNull())
		resize(480, 270);
	else
		setGeometry(prevGeometry);
	savedMonitor = -1;
	VYNSource held = GetSource();
	RefreshTitle(held ? QString::fromUtf8(vyn_source_get_name(held)) : QString());
	screen = nullptr;
}

void VYNProjector::AlwaysOnTopToggled(bool alwaysOnTop)
{
	SetAlwaysOnTopState(alwaysOnTop, true);
}

VYNSource VYNProjector::MultiviewSceneAt(const QPointF &pos)
{
	if (!multiview)
		return VYNSource();
	return multiview->SceneAt(int(std::round(pos.x())), int(std::round(pos.y())));
}

void VYNProjector::mouseDoubleClickEvent(QMouseEvent *event)
{
	VYNQTDisplay::mouseDoubleClickEvent(event);
	VYNBasic *main = VYNBasic::Get();
	if (!mouseSwitching || !transitionOnDoubleClick || type != Multiview || !main ||
	    !main->IsPreviewProgramMode() || event->button() != Qt::LeftButton)
		return;
	// Qt delivers an ordinary press before the double click, so mousePressEvent has already
	// handled this scene; here it is compared with the program scene, not the current one.
	VYNSource scene = MultiviewSceneAt(event->position());
	if (scene && scene != main->GetProgramSource())
		main->TransitionToScene(scene, false, false, 0, false, false);
}
