/*
 * Ties an engine display to the life of a native Qt window. Show, screen change, paint and resize
 * events all lead to EnsureDisplay, which creates the display once the window is exposed and
 * otherwise does nothing, so whichever event comes first at the right time succeeds. Later size
 * changes go through ResizeDisplay. When the native surface is about to go, the event filter drops
 * the display and bars a new one.
 */
#include "vyn-qt-display.hpp"

#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include <cmath>

bool GetEngineWindow(QWindow *window, gs_window &engineWindow)
{
	engineWindow.view = reinterpret_cast<void *>(window->winId());
	return true;
}

// Drops the engine display before the native surface it draws into goes away.
class SurfaceEventFilter : public QObject {
public:
	// The display widget is the filter's parent, but its destructor deletes the filter earlier, by
	// hand.
	explicit SurfaceEventFilter(VYNQTDisplay *display_) : QObject(display_), display(display_) {}
	~SurfaceEventFilter() override = default;

protected:
	bool eventFilter(QObject *obj, QEvent *event) override
	{
		const bool result = QObject::eventFilter(obj, event);
		if (event->type() == QEvent::PlatformSurface &&
		    static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() ==
			QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
			display->SurfaceAboutToBeDestroyed();
		return result;
	}

private:
	VYNQTDisplay *display;
};

namespace {

// Red goes in the lowest byte and alpha in the highest: red 0x10, green 0x20, blue 0x30 and alpha
// 0xFF give 0xFF302010. UnpackColor is the exact reverse.
uint32_t PackColor(const QColor &color)
{
	return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16 |
	       uint32_t(color.alpha()) << 24;
}

QColor UnpackColor(uint32_t color)
{
	return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF), int(color >> 24));
}

} // namespace

VYNQTDisplay::VYNQTDisplay(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
	setAttribute(Qt::WA_PaintOnScreen);
	setAttribute(Qt::WA_StaticContents);
	setAttribute(Qt::WA_NoSystemBackground);
	setAttribute(Qt::WA_OpaquePaintEvent);
	// Must be set before the native window is created below, or the parent widgets would become
	// native windows too.
	setAttribute(Qt::WA_DontCreateNativeAncestors);
	setAttribute(Qt::WA_NativeWindow);

	// The window hooks below need the native window now, not at the first show.
	winId();
	QWindow *window = windowHandle();

	// The window, not this widget, is the connection's context, so the destructor has to
	// disconnect it by hand.
	visibleConnection = connect(
	    window, &QWindow::visibleChanged, window,
	    [this](bool visible) {
		    if (!visible)
			    return;
		    if (!display)
			    EnsureDisplay();
		    else
			    ResizeDisplay();
	    },
	    Qt::DirectConnection);

	screenConnection = connect(
	    window, &QWindow::screenChanged, window,
	    [this](QScreen *) {
		    EnsureDisplay();
		    // Needed also when the display already existed: another screen can have another pixel
		    // ratio, which changes the size in device pixels.
		    ResizeDisplay();
	    },
	    Qt::DirectConnection);

	surfaceFilter = new SurfaceEventFilter(this);
	window->installEventFilter(surfaceFilter);
}

VYNQTDisplay::~VYNQTDisplay()
{
	// QWidget's destructor still tears down the window and can raise these signals and the surface
	// event. Hooks left in place would then reach members that no longer exist.
	disconnect(visibleConnection);
	disconnect(screenConnection);
	delete surfaceFilter;
	display.reset();
}

QSize VYNQTDisplay::PixelSize() const
{
	const qreal ratio = devicePixelRatioF();
	// Rounded, not cut: a width of 101 at a ratio of 1.5 is 151.5 and becomes 152.
	return QSize(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
}

void VYNQTDisplay::ResizeDisplay()
{
	if (!display)
		return;
	const QSize size = PixelSize();
	vyn_display_resize(display.get(), uint32_t(size.width()), uint32_t(size.height()));
}

void VYNQTDisplay::EnsureDisplay()
{
	if (display || destroying)
		return;
	QWindow *window = windowHandle();
	// Too early is not an error: a later paint or resize event calls this again.
	if (!window || !window->isExposed())
		return;

	const QSize size = PixelSize();
	gs_init_data info = {};
	GetEngineWindow(window, info.window);
	info.cx = uint32_t(size.width());
	info.cy = uint32_t(size.height());
	info.num_backbuffers = 0;
	info.format = GS_BGRA;
	info.zsformat = GS_ZS_NONE;
	info.adapter = 0;

	// The result may be null, so receivers of DisplayCreated must test GetDisplay before using it.
	display.reset(vyn_display_create(&info, backgroundColor));

	// Also without a display: the next paint event tries again.
	emit DisplayCreated(this);
}

void VYNQTDisplay::SurfaceAboutToBeDestroyed()
{
	display.reset();
	// Never set back, so late paint, resize or screen events cannot create a display on a dying
	// surface.
	destroying = true;
}

void VYNQTDisplay::paintEvent(QPaintEvent *event)
{
	EnsureDisplay();
	QWidget::paintEvent(event);
}

void VYNQTDisplay::moveEvent(QMoveEvent *event)
{
	QWidget::moveEvent(event);
	// A move can bring the widget to a screen with a different colour space.
	if (display)
		vyn_display_update_color_space(display.get());
}

void VYNQTDisplay::resizeEvent(QResizeEvent *event)
{
	QWidget::resizeEvent(event);
	EnsureDisplay();
	if (isVisible())
		ResizeDisplay();
	emit DisplayResized();
}

bool VYNQTDisplay::nativeEvent(const QByteArray &, void *, qintptr *)
{
	// False leaves the native event to Qt's normal handling.
	return false;
}

QColor VYNQTDisplay::GetDisplayBackgroundColor() const
{
	return UnpackColor(backgroundColor);
}

void VYNQTDisplay::SetDisplayBackgroundColor(const QColor &color)
{
	const uint32_t packed = PackColor(color);
	if (packed == backgroundColor)
		return;
	// Kept even without a display, since EnsureDisplay passes it to the one it creates.
	backgroundColor = packed;
	if (display)
		vyn_display_set_background_color(display.get(), backgroundColor);
}
