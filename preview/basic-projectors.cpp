#include "main-window/vyn-basic.hpp"

#include "preview/vyn-projector.hpp"
#include "shell/locale-text.hpp"
#include "shell/output-file-naming.hpp"
#include "ui_VYNBasic.h"

#include <vyn.h>

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStyle>

#include <algorithm>

// Projector windows: opened from the menus, from a plug-in's request or from the collection.

namespace {

constexpr int SourceProjector = 0;
constexpr int SceneProjector = 1;
constexpr int MultiviewProjector = 4;

} // namespace

void VYNBasic::AddProjectorMenuMonitors(QMenu *parent, QObject *target, const char *slot)
{
	const QList<QScreen *> screens = QGuiApplication::screens();
	for (int i = 0; i < screens.size(); i++) {
		QScreen *screen = screens[i];
		const QRect geometry = screen->geometry();
		const qreal ratio = screen->devicePixelRatio();
		const QString text = QStringLiteral("%1: %2x%3 @ %4,%5")
					 .arg(screen->name())
					 .arg(int(geometry.width() * ratio))
					 .arg(int(geometry.height() * ratio))
					 .arg(geometry.x())
					 .arg(geometry.y());
		QAction *action = parent->addAction(text, target, slot);
		action->setProperty("monitor", i);
	}
}

VYNProjector *VYNBasic::OpenProjector(vyn_source_t *source, int monitor, int type)
{
	// A full-screen projector replaces any other on its monitor.
	if (monitor >= 0) {
		for (const QPointer<VYNProjector> &open : projectors) {
			if (open && open->GetMonitor() == monitor)
				open->close();
		}
		if (monitor >= QGuiApplication::screens().size())
			return nullptr;
	}

	auto *projector = new VYNProjector(nullptr, source, monitor, type);
	projector->installEventFilter(shortcutFilter);
	connect(projector, &VYNProjector::Closing, this, [this](VYNProjector *gone) {
		std::erase_if(projectors,
			      [gone](const QPointer<VYNProjector> &p) { return p.isNull() || p.data() == gone; });
	});
	projectors.emplace_back(projector);

	if (monitor < 0) {
		projector->resize(480, 270);
		projector->show();
	} else {
		QScreen *screen = QGuiApplication::screens()[monitor];
		projector->setGeometry(screen->geometry());
		projector->showFullScreen();
	}
	return projector;
}

void VYNBasic::DeleteProjector(VYNProjector *projector)
{
	std::erase_if(projectors,
		      [projector](const QPointer<VYNProjector> &p) { return p.isNull() || p.data() == projector; });
	delete projector;
}

void VYNBasic::OpenSavedProjector(SavedProjectorInfo *info)
{
	if (!info)
		return;

	VYNSource source;
	if (info->type == SourceProjector || info->type == SceneProjector) {
		source = Adopt(vyn_get_source_by_name(info->name.c_str()));
		if (!source || (info->type == SceneProjector && !vyn_source_is_scene(source)))
			return;
	}

	VYNProjector *projector = OpenProjector(source, info->monitor, info->type);
	if (!projector)
		return;

	if (info->monitor < 0 && !info->geometry.empty()) {
		projector->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(info->geometry)));
		if (!WindowPositionValid(projector->normalGeometry())) {
			const QRect screen = QGuiApplication::primaryScreen()->geometry();
			projector->setGeometry(
			    QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, projector->size(), screen));
		}
		if (info->alwaysOnTopOverridden)
			projector->SetAlwaysOnTopState(info->alwaysOnTop, true);
	}
}

void VYNBasic::UpdateMultiviewProjectorMenu()
{
	ui->multiviewProjectorMenu->clear();
	AddProjectorMenuMonitors(ui->multiviewProjectorMenu, this, SLOT(OpenMultiviewProjector()));
}

void VYNBasic::OpenMultiviewProjector()
{
	const int monitor = sender() ? sender()->property("monitor").toInt() : -1;
	OpenProjector(nullptr, monitor, MultiviewProjector);
}

VYNSource VYNBasic::GetProgramSource()
{
	return GetStrongRef(programScene);
}
