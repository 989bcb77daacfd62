// Presenter of display frames: paints the last frame into the display's native window through a
// backing store of its own, on the UI thread.
#include "display-internal.hpp"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QWindow>

#include <cstring>
#include <mutex>

namespace standin::graphics {

struct Presentation {
	void *view = nullptr;
	std::mutex mutex;
	// Under mutex: the frame to show, counted; whether the window shows it already; a buffer
	// for the frame after next while the window still paints the one handed back.
	QImage front;
	uint64_t serial = 0;
	bool onScreen = false;
	QImage spare;
	bool pending = false;
	bool closed = false;
	uint32_t presented = 0;
	// UI thread only.
	QPointer<QWindow> window;
	QPointer<QWindow> watched;
	std::unique_ptr<QBackingStore> store;
};

namespace {

void show(const std::shared_ptr<Presentation> &p);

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

// Posts a show of the current frame unless one is waiting; under p->mutex.
void postShow(const std::shared_ptr<Presentation> &p)
{
	if (p->closed || p->pending || !p->view || !guiApp())
		return;
	p->pending = true;
	QMetaObject::invokeMethod(
	    guiApp(), [p] { show(p); }, Qt::QueuedConnection);
}

// A frame equal to the one on screen is not shown again, so the window's own repaints (exposed,
// resized) show it once more.
class RepaintWatch : public QObject {
public:
	RepaintWatch(const std::shared_ptr<Presentation> &p, QWindow *window) : QObject(window), presentation(p) {}

	bool eventFilter(QObject *watched, QEvent *event) override
	{
		if (event->type() == QEvent::Expose || event->type() == QEvent::Resize) {
			if (const std::shared_ptr<Presentation> p = presentation.lock()) {
				std::lock_guard lock(p->mutex);
				p->onScreen = false;
				postShow(p);
			}
		}
		return QObject::eventFilter(watched, event);
	}

private:
	std::weak_ptr<Presentation> presentation;
};

bool sameFrame(const QImage &a, const QImage &b)
{
	if (a.size() != b.size() || a.format() != b.format() || a.bytesPerLine() != b.bytesPerLine() || a.isNull())
		return false;
	return std::memcmp(a.constBits(), b.constBits(), size_t(a.sizeInBytes())) == 0;
}

void show(const std::shared_ptr<Presentation> &p)
{
	QImage frame;
	uint64_t serial;
	{
		std::lock_guard lock(p->mutex);
		p->pending = false;
		if (p->closed)
			return;
		frame = p->front;
		serial = p->serial;
	}
	if (!p->window)
		p->window = findWindow(p->view);
	QWindow *window = p->window;
	if (window && p->watched != window) {
		window->installEventFilter(new RepaintWatch(p, window));
		p->watched = window;
	}
	if (!window || !window->isExposed() || frame.isNull())
		return;
	if (!p->store || p->store->window() != window)
		p->store = std::make_unique<QBackingStore>(window);

	const QRect area(QPoint(0, 0), window->size());
	p->store->resize(area.size());
	p->store->beginPaint(area);
	{
		QPainter painter(p->store->paintDevice());
		// The frame is the window's whole picture.
		painter.setCompositionMode(QPainter::CompositionMode_Source);
		painter.setRenderHint(QPainter::SmoothPixmapTransform);
		painter.drawImage(area, frame);
	}
	p->store->endPaint();
	p->store->flush(area);
	std::lock_guard lock(p->mutex);
	p->presented++;
	if (p->serial == serial)
		p->onScreen = true;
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
	std::lock_guard lock(p->mutex);
	if (p->onScreen && sameFrame(frame, p->front))
		return;
	std::swap(p->front, frame);
	p->serial++;
	p->onScreen = false;
	// The frame handed back may still be painted into the window: the next one is drawn into
	// the spare instead of a copy of it.
	if (!frame.isDetached())
		std::swap(frame, p->spare);
	postShow(p);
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
