/*
 * Opens, tracks and closes projector windows. The menu slots and saved entries all go through
 * OpenProjector, with a monitor index for a projector on that screen or -1 for a free window. Menu
 * actions carry the index in their "monitor" property, which the slots read back through sender().
 * The projectors list holds guarded pointers, and an entry leaves it when its window reports
 * closing or is removed here.
 */
#include "main-window/vyn-basic.hpp"

#include "preview/vyn-projector.hpp"
#include "shell/locale-text.hpp"
#include "shell/output-file-naming.hpp"
#include "ui_VYNBasic.h"
#include "preview/saved-projector-info.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <vyn.h>

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStyle>

#include <algorithm>

// Projector windows: opened from the menus, from a plug-in's request or from the collection.

namespace {

// At most ten monitors are addressed.
constexpr int MaxMonitor = 9;

// Without a sender, as in a direct call, the result is -1, a free window. A sender lacking the
// property gives 0, the first monitor, because an invalid QVariant converts to 0.
int SenderMonitor(QObject *sender)
{
	return sender ? sender->property("monitor").toInt() : -1;
}

} // namespace

// Names come in the order of QGuiApplication::screens(), so a name's position doubles as the
// monitor index in the menus.
QStringList GetMonitorDisplayNames()
{
	QStringList names;
	const QList<QScreen *> screens = QGuiApplication::screens();
	for (int i = 0; i < screens.size(); i++) {
		QScreen *screen = screens[i];
		QString name = screen->name().simplified();
		if (name.isEmpty())
			name = QStringLiteral("%1 %2").arg(LocaleText("Display")).arg(i + 1);
		// Qt reports the size in device-independent pixels: 1280x720 at ratio 1.5 is listed as
		// 1920x1080. The position is left unscaled.
		const QRect geometry = screen->geometry();
		const qreal ratio = screen->devicePixelRatio();
		names << QStringLiteral("%1: %2x%3 @ %4,%5")
			     .arg(name)
			     .arg(QString::number(geometry.width() * ratio, 'g', 6))
			     .arg(QString::number(geometry.height() * ratio, 'g', 6))
			     .arg(geometry.x())
			     .arg(geometry.y());
	}
	return names;
}

VYNSource VYNBasic::GetProgramSource()
{
	return programScene.Strong();
}

void VYNBasic::AddProjectorMenuMonitors(QMenu *parent, QObject *target, const char *slot)
{
	const QStringList names = GetMonitorDisplayNames();
	for (int i = 0; i < names.size(); i++) {
		QAction *action = parent->addAction(names[i], target, slot);
		action->setProperty("monitor", i);
	}
}

// Returns null when the monitor index is out of range, so callers that use the result must check
// it; -1 passes the test.
VYNProjector *VYNBasic::OpenProjector(vyn_source_t *source, int monitor, int type)
{
	if (monitor > MaxMonitor || monitor >= QGuiApplication::screens().size())
		return nullptr;

	config_t *global = GlobalConfig();
	if (monitor >= 0 && global && config_get_bool(global, "BasicWindow", "CloseExistingProjectors")) {
		// Runs backwards because RemoveProjector erases from this list: only entries already
		// visited shift down.
		for (size_t i = projectors.size(); i > 0; i--) {
			VYNProjector *open = projectors[i - 1];
			if (open && open->GetMonitor() == monitor)
				RemoveProjector(open);
		}
	}

	auto *projector = new VYNProjector(nullptr, source, monitor, type);
	// Also drops entries whose window has already been deleted.
	connect(projector, &VYNProjector::Closing, this, [this](VYNProjector *gone) {
		std::erase_if(projectors,
			      [gone](const QPointer<VYNProjector> &p) { return p.isNull() || p.data() == gone; });
	});
	projectors.emplace_back(projector);
	return projector;
}

// Does nothing for a projector that is not in the list. deleteLater postpones the deletion to the
// event loop, so handlers of the window that are still running can finish.
void VYNBasic::RemoveProjector(VYNProjector *projector)
{
	auto it = std::find_if(projectors.begin(), projectors.end(),
			       [projector](const QPointer<VYNProjector> &p) { return p.data() == projector; });
	if (it == projectors.end())
		return;
	projectors.erase(it);
	projector->deleteLater();
}

void VYNBasic::OpenSavedProjector(SavedProjectorInfo *info)
{
	if (!info)
		return;
	if (!VYNProjector::IsKnownType(info->type)) {
		blog(LOG_WARNING, "Projector of unknown type %d not opened", info->type);
		return;
	}

	VYNSource source;
	// Only these two types refer to a source by name; the others open with a null source. A Scene
	// entry whose name now belongs to something else is dropped.
	if (info->type == VYNProjector::Source || info->type == VYNProjector::Scene) {
		source = Adopt(vyn_get_source_by_name(info->name.c_str()));
		if (!source || (info->type == VYNProjector::Scene && !vyn_source_is_scene(source)))
			return;
	}

	VYNProjector *projector = OpenProjector(source, info->monitor, info->type);
	if (!projector)
		return;

	// Saved geometry applies only to free windows. If it no longer gives a valid position, the
	// projector is centred on the primary screen at the main window's size.
	if (info->monitor < 0 && !info->geometry.empty()) {
		projector->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(info->geometry)));
		if (!WindowPositionValid(projector->normalGeometry())) {
			const QRect screen = QGuiApplication::primaryScreen()->geometry();
			projector->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen));
		}
		if (info->alwaysOnTopOverridden)
			projector->SetAlwaysOnTopState(info->alwaysOnTop, true);
	}
}

void VYNBasic::UpdateMultiviewProjectorMenu()
{
	// Cleared first, or each update would append the monitors again.
	ui->multiviewProjectorMenu->clear();
	AddProjectorMenuMonitors(ui->multiviewProjectorMenu, this, SLOT(OpenMultiviewProjector()));
}

void VYNBasic::OpenMultiviewProjector()
{
	OpenProjector(nullptr, SenderMonitor(sender()), VYNProjector::Multiview);
}

void VYNBasic::OpenPreviewProjector()
{
	OpenProjector(nullptr, SenderMonitor(sender()), VYNProjector::Preview);
}

void VYNBasic::OpenPreviewWindow()
{
	OpenProjector(nullptr, -1, VYNProjector::Preview);
}

void VYNBasic::OpenStudioProgramProjector()
{
	OpenProjector(nullptr, SenderMonitor(sender()), VYNProjector::StudioProgram);
}

void VYNBasic::OpenStudioProgramWindow()
{
	OpenProjector(nullptr, -1, VYNProjector::StudioProgram);
}

void VYNBasic::OpenSceneProjector()
{
	if (VYNSource scene = GetCurrentSceneSource())
		OpenProjector(scene, SenderMonitor(sender()), VYNProjector::Scene);
}

void VYNBasic::OpenSceneWindow()
{
	if (VYNSource scene = GetCurrentSceneSource())
		OpenProjector(scene, -1, VYNProjector::Scene);
}

void VYNBasic::OpenSourceProjector()
{
	if (VYNSceneItem item = GetCurrentSceneItem())
		OpenProjector(vyn_sceneitem_get_source(item), SenderMonitor(sender()), VYNProjector::Source);
}

void VYNBasic::OpenSourceWindow()
{
	if (VYNSceneItem item = GetCurrentSceneItem())
		OpenProjector(vyn_sceneitem_get_source(item), -1, VYNProjector::Source);
}
