#include "preview/vyn-projector.hpp"

#include "main-window/vyn-basic.hpp"
#include "preview/multiview.hpp"
#include "shell/vyn-app.hpp"

#include <util/config-file.h>
#include <vyn-frontend-api.h>

#include <QMainWindow>
#include <QMouseEvent>

#include <cmath>

namespace {

constexpr int MultiviewType = 4;

} // namespace

QList<VYNProjector *> VYNProjector::multiviewProjectors;
bool VYNProjector::updatingMultiview = false;
bool VYNProjector::multiviewMouseSwitch = true;
bool VYNProjector::multiviewTransitionOnDoubleClick = false;

namespace {

VYNBasic *MainWindow()
{
	return qobject_cast<VYNBasic *>(static_cast<QMainWindow *>(vyn_frontend_get_main_window()));
}

} // namespace

VYNProjector::VYNProjector(QWidget *widget, vyn_source_t *source, int monitor, int type)
    : VYNQTDisplay(widget, Qt::Window), weakSource(GetWeakRef(source)), savedMonitor(monitor), type(type)
{
	setAttribute(Qt::WA_DeleteOnClose, true);
	if (App() && App()->GetGlobalConfig())
		isAlwaysOnTop = config_get_bool(App()->GetGlobalConfig(), "BasicWindow", "ProjectorAlwaysOnTop");
	if (type == MultiviewType) {
		multiview = std::make_unique<Multiview>();
		RebuildMultiview();
		connect(this, &VYNQTDisplay::DisplayCreated, this,
			[this] { vyn_display_add_draw_callback(GetDisplay(), VYNProjector::DrawMultiview, this); });
		multiviewProjectors.push_back(this);
	}
	SetHideCursor();
}

VYNProjector::~VYNProjector()
{
	emit Closing(this);
	if (multiview && GetDisplay())
		vyn_display_remove_draw_callback(GetDisplay(), VYNProjector::DrawMultiview, this);
	multiview.reset();
	multiviewProjectors.removeAll(this);
}

void VYNProjector::SetAlwaysOnTopState(bool value, bool overridden)
{
	isAlwaysOnTop = value;
	isAlwaysOnTopOverridden = overridden;
	setWindowFlag(Qt::WindowStaysOnTopHint, value);
}

void VYNProjector::SetHideCursor()
{
	if (savedMonitor == -1)
		return;
	bool hide = App() && App()->GetGlobalConfig() &&
		    config_get_bool(App()->GetGlobalConfig(), "BasicWindow", "HideProjectorCursor");
	if (hide && type != MultiviewType)
		setCursor(Qt::BlankCursor);
	else
		setCursor(Qt::ArrowCursor);
}

void VYNProjector::RebuildMultiview()
{
	config_t *global = App() ? App()->GetGlobalConfig() : VYNBasic::GlobalConfig();
	if (!global) {
		multiview->Rebuild(0, true, true);
		return;
	}
	const auto layout = uint8_t(config_get_int(global, "BasicWindow", "MultiviewLayout"));
	const bool names = config_get_bool(global, "BasicWindow", "MultiviewDrawNames");
	const bool areas = config_get_bool(global, "BasicWindow", "MultiviewDrawAreas");
	multiviewMouseSwitch = config_get_bool(global, "BasicWindow", "MultiviewMouseSwitch");
	multiviewTransitionOnDoubleClick = config_get_bool(global, "BasicWindow", "TransitionOnDoubleClick");
	multiview->Rebuild(layout, names, areas);
}

void VYNProjector::UpdateMultiviewProjectors()
{
	vyn_enter_graphics();
	updatingMultiview = true;
	vyn_leave_graphics();
	for (VYNProjector *projector : multiviewProjectors)
		projector->RebuildMultiview();
	vyn_enter_graphics();
	updatingMultiview = false;
	vyn_leave_graphics();
}

void VYNProjector::DrawMultiview(void *data, uint32_t cx, uint32_t cy)
{
	auto *projector = static_cast<VYNProjector *>(data);
	if (updatingMultiview || !projector->multiview)
		return;
	projector->multiview->Draw(cx, cy);
}

void VYNProjector::mousePressEvent(QMouseEvent *event)
{
	VYNQTDisplay::mousePressEvent(event);
	if (!multiview || event->button() != Qt::LeftButton || !multiviewMouseSwitch)
		return;
	VYNBasic *main = MainWindow();
	const QPointF pos = event->position();
	VYNSource scene = multiview->SceneAt(int(std::round(pos.x())), int(std::round(pos.y())));
	if (main && scene && scene != main->GetCurrentSceneSource())
		main->SetCurrentScene(scene, false);
}

void VYNProjector::mouseDoubleClickEvent(QMouseEvent *event)
{
	VYNQTDisplay::mouseDoubleClickEvent(event);
	VYNBasic *main = MainWindow();
	if (!multiview || !multiviewMouseSwitch || !multiviewTransitionOnDoubleClick || !main ||
	    !main->IsPreviewProgramMode() || event->button() != Qt::LeftButton)
		return;
	const QPointF pos = event->position();
	VYNSource scene = multiview->SceneAt(int(std::round(pos.x())), int(std::round(pos.y())));
	if (scene && scene != main->GetProgramSource())
		main->TransitionToScene(scene, false, false, 0, false, false);
}
