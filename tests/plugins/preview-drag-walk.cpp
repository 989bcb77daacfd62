// A plug-in module that, once the main window shows, adds a canvas-sized colour source to the
// current scene and drags it 60 pixels right and 30 down in the preview with the mouse, as a user
// would. It logs "preview-drag-walk: dragged to X Y" with the item's new position, and
// "preview-drag-walk: settled" once the event loop has run the work the drag queued.
#include <util/base.h>
#include <vyn-frontend-api.h>
#include <vyn-module.h>
#include <vyn.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

QMainWindow *MainWindow()
{
	return static_cast<QMainWindow *>(vyn_frontend_get_main_window());
}

void WaitUntil(const char *what, std::function<bool()> done, std::function<void()> next)
{
	auto *timer = new QTimer(qApp);
	auto *elapsed = new QElapsedTimer;
	elapsed->start();
	QObject::connect(timer, &QTimer::timeout, timer, [=]() {
		const bool ready = done();
		if (!ready && elapsed->elapsed() < 20000)
			return;
		if (!ready)
			blog(LOG_ERROR, "preview-drag-walk: stuck waiting for %s", what);
		timer->stop();
		timer->deleteLater();
		delete elapsed;
		if (ready)
			next();
	});
	timer->start(50);
}

void Send(QWidget *widget, QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons)
{
	const QPointF global = widget->mapToGlobal(at);
	QMouseEvent event(type, at, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
	QApplication::sendEvent(widget, &event);
}

void Drag()
{
	QWidget *preview = MainWindow()->findChild<QWidget *>("preview");
	vyn_source_t *sceneSource = vyn_frontend_get_current_scene();
	vyn_scene_t *scene = vyn_scene_from_source(sceneSource);
	if (!preview || !scene) {
		blog(LOG_ERROR, "preview-drag-walk: no preview or no scene");
		vyn_source_release(sceneSource);
		return;
	}

	vyn_source_t *color = vyn_source_create("color_source", "Dragged", nullptr, nullptr);
	vyn_sceneitem_t *item = vyn_scene_add(scene, color);
	vyn_sceneitem_addref(item);
	vyn_source_release(color);
	vyn_source_release(sceneSource);

	const QPointF from(preview->width() / 2.0, preview->height() / 2.0);
	Send(preview, QEvent::MouseButtonPress, from, Qt::LeftButton);
	for (int step = 1; step <= 6; step++)
		Send(preview, QEvent::MouseMove, from + QPointF(10.0 * step, 5.0 * step), Qt::LeftButton);
	Send(preview, QEvent::MouseButtonRelease, from + QPointF(60.0, 30.0), Qt::NoButton);

	vec2 pos;
	vyn_sceneitem_get_pos(item, &pos);
	vyn_sceneitem_release(item);
	blog(LOG_INFO, "preview-drag-walk: dragged to %.0f %.0f", double(pos.x), double(pos.y));
	// Queued after whatever the drag queued, so it runs once that has.
	QMetaObject::invokeMethod(
	    qApp, [] { blog(LOG_INFO, "preview-drag-walk: settled"); }, Qt::QueuedConnection);
}

} // namespace

extern "C" {

EXPORT bool vyn_module_load(void)
{
	return true;
}

EXPORT void vyn_module_post_load(void)
{
	QTimer::singleShot(0, qApp, [] {
		WaitUntil(
		    "the preview",
		    [] {
			    QMainWindow *main = MainWindow();
			    QWidget *preview = main ? main->findChild<QWidget *>("preview") : nullptr;
			    return preview && preview->isVisible() && preview->width() > 100;
		    },
		    [] { QTimer::singleShot(500, qApp, Drag); });
	});
}
}
