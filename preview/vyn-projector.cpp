#include "preview/vyn-projector.hpp"

#include "shell/vyn-app.hpp"

#include <util/config-file.h>

namespace {

constexpr int MultiviewType = 4;

} // namespace

QList<VYNProjector *> VYNProjector::multiviewProjectors;

VYNProjector::VYNProjector(QWidget *widget, vyn_source_t *source, int monitor, int type)
    : VYNQTDisplay(widget, Qt::Window), weakSource(GetWeakRef(source)), savedMonitor(monitor), type(type)
{
	setAttribute(Qt::WA_DeleteOnClose, true);
	if (App() && App()->GetGlobalConfig())
		isAlwaysOnTop = config_get_bool(App()->GetGlobalConfig(), "BasicWindow", "ProjectorAlwaysOnTop");
	if (type == MultiviewType)
		multiviewProjectors.push_back(this);
	SetHideCursor();
}

VYNProjector::~VYNProjector()
{
	emit Closing(this);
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

void VYNProjector::UpdateMultiviewProjectors()
{
	for (VYNProjector *projector : multiviewProjectors)
		projector->update();
}
