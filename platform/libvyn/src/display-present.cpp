// Presenter of display frames: paints the last frame into the display's native window through a
// backing store of its own, on the UI thread.
#include "display-internal.hpp"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QWindow>

#include <mutex>

namespace standin::graphics {

struct Presentation {
	void *view = nullptr;
	std::mutex mutex;
	QImage front; // under mutex
	bool pending = false;
	bool closed = false;
	uint32_t presented = 0;
	// UI thread only.
	QPointer<QWindow> window;
	std::unique_ptr<QBackingStore> store;
};

namespace {

QGuiApplication *guiApp()
{
	return qobject_cast<QGuiApplication *>(QCoreApplication::instance());
}

bool onGuiThread()
{
	QCoreApplication *app = QCoreApplication::instance();
	return app && QThread::currentThread() == app->thread();
}

QWindow *findWindow(void *view)
{
	for (QWindow *window : QGuiApplication::allWindows()) {
		// winId() would create a native window for one that has none.
		if (window->handle() && window->winId() == WId(view))
			return window;
	}
	return nullptr;
}

void show(const std::shared_ptr<Presentation> &p)
{
	QImage frame;
	{
		std::lock_guard lock(p->mutex);
		p->pending = false;
		if (p->closed)
			return;
		frame = p->front;
	}
	if (!p->window)
		p->window = findWindow(p->view);
	QWindow *window = p->window;
	if (!window || !window->isExposed() || frame.isNull())
		return;
	if (!p->store || p->store->window() != window)
		p->store = std::make_unique<QBackingStore>(window);

	const QRect area(QPoint(0, 0), window->size());
	p->store->resize(area.size());
	p->store->beginPaint(area);
	{
		QPainter painter(p->store->paintDevice());
		painter.setRenderHint(QPainter::SmoothPixmapTransform);
		painter.drawImage(area, frame);
	}
	p->store->endPaint();
	p->store->flush(area);
	std::lock_guard lock(p->mutex);
	p->presented++;
}

} // namespace

std::shared_ptr<Presentation> createPresentation(void *view)
{
	auto p = std::make_shared<Presentation>();
	p->view = view;
	return p;
}

void presentFrame(const std::shared_ptr<Presentation> &p, QImage &frame)
{
	bool post = false;
	{
		std::lock_guard lock(p->mutex);
		std::swap(p->front, frame);
		if (!p->closed && !p->pending && p->view && guiApp()) {
			p->pending = true;
			post = true;
		}
	}
	if (post)
		QMetaObject::invokeMethod(
		    guiApp(), [p] { show(p); }, Qt::QueuedConnection);
}

void closePresentation(const std::shared_ptr<Presentation> &p)
{
	{
		std::lock_guard lock(p->mutex);
		p->closed = true;
	}
	if (onGuiThread()) {
		p->store.reset();
	} else if (QCoreApplication *app = QCoreApplication::instance()) {
		QMetaObject::invokeMethod(
		    app, [p] { p->store.reset(); }, Qt::QueuedConnection);
	}
}

QImage lastFrame(const std::shared_ptr<Presentation> &p)
{
	std::lock_guard lock(p->mutex);
	return p->front;
}

uint32_t presentedCount(const std::shared_ptr<Presentation> &p)
{
	std::lock_guard lock(p->mutex);
	return p->presented;
}

} // namespace standin::graphics
