/*
 * Lets the user work a source through a live preview. An event filter on the preview turns Qt
 * mouse, wheel, key and focus events into engine records and sends them to the source, with
 * pointer positions first mapped from the widget to source pixels. Drawing runs through a callback
 * that is added when the display is created and removed on close or destruction. The window size
 * is kept in the global config between uses.
 */
#include "source-dialogs/vyn-basic-interaction.hpp"
#include "source-dialogs/source-preview-draw.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-event-filter.hpp"
#include "shell/vyn-qt-display.hpp"
#include "ui_VYNBasicInteraction.h"

#include <callback/calldata.h>
#include <util/base.h>
#include <util/config-file.h>
#include <vyn.h>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Each value is a single bit, so they can be combined in a record's modifiers field: Shift with
// the left button held is 0x2 + 0x10 = 0x12.
constexpr uint32_t kShift = 0x2;
constexpr uint32_t kControlKey = 0x4;
constexpr uint32_t kAlt = 0x8;
constexpr uint32_t kLeftButton = 0x10;
constexpr uint32_t kMiddleButton = 0x20;
constexpr uint32_t kRightButton = 0x40;
constexpr uint32_t kCommandKey = 0x80;
constexpr uint32_t kKeypad = 0x200;

uint32_t ModifierFlags(const QInputEvent *event)
{
	const Qt::KeyboardModifiers mods = event->modifiers();
	uint32_t flags = 0;
	if (mods & Qt::ShiftModifier)
		flags |= kShift;
	// Qt's Meta is the Control key and its Control the Command key on macOS.
	if (mods & Qt::MetaModifier)
		flags |= kControlKey;
	if (mods & Qt::AltModifier)
		flags |= kAlt;
	if (mods & Qt::ControlModifier)
		flags |= kCommandKey;
	return flags;
}

// Adds the buttons held at the time of the event to the keyboard flags. Qt leaves the button just
// released out of buttons(), so a release carries only those still down.
uint32_t PointerFlags(const QSinglePointEvent *event)
{
	uint32_t flags = ModifierFlags(event);
	const Qt::MouseButtons buttons = event->buttons();
	if (buttons & Qt::LeftButton)
		flags |= kLeftButton;
	if (buttons & Qt::MiddleButton)
		flags |= kMiddleButton;
	if (buttons & Qt::RightButton)
		flags |= kRightButton;
	return flags;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundAway(double value)
{
	return int(std::lround(value));
}

} // namespace

VYNBasicInteraction::VYNBasicInteraction(QWidget *parent, vyn_source_t *source_)
    : QDialog(parent, Qt::WindowFlags()), main(qobject_cast<VYNBasic *>(parent)), ui(new Ui::VYNBasicInteraction),
      source(source_), removeSignal(vyn_source_get_signal_handler(source_), "remove", OnSourceRemove, this),
      renameSignal(vyn_source_get_signal_handler(source_), "rename", OnSourceRename, this)
{
	// The member owns the filter; the preview only refers to it.
	previewEventFilter.reset(BuildEventFilter());

	const int cx = int(config_get_int(VYNBasic::GlobalConfig(), "InteractionWindow", "cx"));
	const int cy = int(config_get_int(VYNBasic::GlobalConfig(), "InteractionWindow", "cy"));

	setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
	ui->setupUi(this);
	// Without mouse tracking Qt sends moves only while a button is down, and the source would miss
	// hovering.
	ui->preview->setMouseTracking(true);
	// Lets the preview take focus by click or Tab, which it needs to receive key events.
	ui->preview->setFocusPolicy(Qt::StrongFocus);
	ui->preview->installEventFilter(previewEventFilter.get());

	// Both sides must be above 400 for the saved size to be used; a saved 400 by 700 keeps the
	// size from the form.
	if (cx > 400 && cy > 400)
		resize(cx, cy);

	setWindowTitle(LocaleText("Basic.InteractionWindow").arg(QString::fromUtf8(vyn_source_get_name(source))));

	connect(ui->preview, &VYNQTDisplay::DisplayCreated, this, [this](VYNQTDisplay *display) {
		vyn_display_add_draw_callback(display->GetDisplay(), DrawSourcePreview, this);
		drawCallbackAdded = true;
	});
}

VYNBasicInteraction::~VYNBasicInteraction()
{
	// Destroyed without a close (with its parent): the graphics thread must not draw it any more.
	RemoveDrawCallback();
	// Taken off while the preview still exists, so events during its teardown no longer reach the
	// lambda, which uses this dialog.
	ui->preview->removeEventFilter(previewEventFilter.get());
	previewEventFilter.reset();
	renameSignal.Disconnect();
	removeSignal.Disconnect();
}

void VYNBasicInteraction::ShowWindow()
{
	show();
}

QWidget *VYNBasicInteraction::Preview() const
{
	return ui->preview;
}

void VYNBasicInteraction::OnSourceRemove(void *data, calldata_t *)
{
	QMetaObject::invokeMethod(static_cast<VYNBasicInteraction *>(data), "close");
}

void VYNBasicInteraction::OnSourceRename(void *data, calldata_t *params)
{
	const QString name = QString::fromUtf8(calldata_get_string(params, "new_name"));
	QMetaObject::invokeMethod(static_cast<VYNBasicInteraction *>(data), "setWindowTitle",
				  Q_ARG(QString, LocaleText("Basic.InteractionWindow").arg(name)));
}

// Builds the filter that routes preview events to the Forward methods. The caller owns the result.
// The lambda returns true for events it has dealt with and false for those left to the widget.
VYNEventFilter *VYNBasicInteraction::BuildEventFilter()
{
	return new VYNEventFilter([this](QObject *, QEvent *event) {
		switch (event->type()) {
		case QEvent::MouseButtonPress:
		case QEvent::MouseButtonRelease:
		case QEvent::MouseButtonDblClick:
			return ForwardMouseClick(static_cast<QMouseEvent *>(event));
		case QEvent::MouseMove:
		case QEvent::Enter:
		case QEvent::Leave:
			return ForwardMouseMove(event);
		case QEvent::KeyPress:
		case QEvent::KeyRelease:
			return ForwardKeyEvent(static_cast<QKeyEvent *>(event));
		case QEvent::FocusIn:
			vyn_source_send_focus(source, true);
			return true;
		case QEvent::FocusOut:
			vyn_source_send_focus(source, false);
			return true;
		case QEvent::Wheel:
			return ForwardMouseWheel(static_cast<QWheelEvent *>(event));
		default:
			return false;
		}
	});
}

// Maps a widget position to source pixels, for a source scaled to fit and centred. With ratios of
// 1, an 800x400 widget and a 200x200 source, the scale is 400 / 200 = 2 and the image is 400 wide,
// starting at x = 200, so (300, 100) becomes (50, 50). The out values are written even when the
// result is false.
bool VYNBasicInteraction::MapToSource(float ratio, double displayRatio, int widgetCX, int widgetCY,
				      uint32_t sourceWidth, uint32_t sourceHeight, int x, int y, int &outX, int &outY)
{
	const float mx = float(x) * ratio;
	const float my = float(y) * ratio;
	const int cx = RoundAway(displayRatio * double(widgetCX));
	const int cy = RoundAway(displayRatio * double(widgetCY));
	// A source without a size yet counts as 1x1, which avoids dividing by zero below.
	const int sourceCX = int(std::max(sourceWidth, 1u));
	const int sourceCY = int(std::max(sourceHeight, 1u));

	const double windowAspect = double(cx) / double(cy);
	const double baseAspect = double(sourceCX) / double(sourceCY);
	float scale;
	int newCX, newCY;
	// A widget wider in shape than the source is filled in height and has bars at the sides;
	// otherwise it is filled in width, with bars above and below.
	if (windowAspect > baseAspect) {
		scale = float(cy) / float(sourceCY);
		newCX = int(baseAspect * double(cy));
		newCY = cy;
	} else {
		scale = float(cx) / float(sourceCX);
		newCX = cx;
		newCY = int(double(cx) / baseAspect);
	}

	const int px = RoundAway(mx);
	const int py = RoundAway(my);
	const int offsetX = cx / 2 - newCX / 2;
	if (offsetX >= 1) {
		outX = int(float(px - offsetX) / scale);
		outY = int(float(py) / scale);
	} else {
		outX = int(float(px) / scale);
		// Removes the bar above the image. In a 400x800 widget with a 200x200 source the image is
		// 400 high, so y = 300 gives (300 - 400 + 200) / 2 = 50.
		outY = int(float(py - cy / 2 + newCY / 2) / scale);
	}
	return outX >= 0 && outX <= sourceCX && outY >= 0 && outY <= sourceCY;
}

bool VYNBasicInteraction::MapToSourceCoordinates(int x, int y, int &sourceX, int &sourceY) const
{
	return MapToSource(float(devicePixelRatioF()), ui->preview->devicePixelRatioF(), ui->preview->width(),
			   ui->preview->height(), vyn_source_get_width(source), vyn_source_get_height(source), x, y,
			   sourceX, sourceY);
}

// A press off the source is swallowed without being sent. Buttons other than the three known ones
// are logged and left to the widget.
bool VYNBasicInteraction::ForwardMouseClick(QMouseEvent *event)
{
	vyn_mouse_event record{};
	record.modifiers = PointerFlags(event);

	int32_t button;
	switch (event->button()) {
	case Qt::LeftButton:
		button = 0;
		break;
	case Qt::MiddleButton:
		button = 1;
		break;
	case Qt::RightButton:
		button = 2;
		break;
	default:
		blog(LOG_WARNING, "unknown button type %d", int(event->button()));
		return false;
	}

	const QPointF pos = event->position();
	// Run for releases as well, because it also fills the record's coordinates, which may then lie
	// outside the source.
	const bool onSource = MapToSourceCoordinates(RoundAway(pos.x()), RoundAway(pos.y()), record.x, record.y);
	const bool release = event->type() == QEvent::MouseButtonRelease;
	// Releases go wherever they happen, so a drag that ends off the source still ends.
	if (release || onSource) {
		const uint32_t clicks = event->type() == QEvent::MouseButtonDblClick ? 2 : 1;
		vyn_source_send_mouse_click(source, &record, button, release, clicks);
	}
	return true;
}

// Takes a plain QEvent because Leave carries no position, while Enter and moves do. A position
// outside the image is reported as a leave as well, so the source sees the pointer go when it
// crosses into the bars.
bool VYNBasicInteraction::ForwardMouseMove(QEvent *event)
{
	vyn_mouse_event record{};
	bool leave = true;
	if (event->type() != QEvent::Leave) {
		auto *pointer = static_cast<QSinglePointEvent *>(event);
		record.modifiers = PointerFlags(pointer);
		const QPointF pos = pointer->position();
		leave = !MapToSourceCoordinates(RoundAway(pos.x()), RoundAway(pos.y()), record.x, record.y);
	}
	vyn_source_send_mouse_move(source, &record, leave);
	return true;
}

// Sends one axis at a time: horizontal if the angle has an x part, otherwise vertical. Pixel
// deltas are used where the platform gives them; a plain wheel step of (0, 120) without them gives
// a yDelta of 120. Off the source nothing is sent.
bool VYNBasicInteraction::ForwardMouseWheel(QWheelEvent *event)
{
	vyn_mouse_event record{};
	record.modifiers = ModifierFlags(event);

	const QPoint angle = event->angleDelta();
	const QPoint pixels = event->pixelDelta();
	int xDelta = 0;
	int yDelta = 0;
	if (angle.x() != 0)
		xDelta = pixels.isNull() ? angle.x() : pixels.x();
	else
		yDelta = pixels.isNull() ? angle.y() : pixels.y();

	const QPointF pos = event->position();
	if (MapToSourceCoordinates(int(pos.x()), int(pos.y()), record.x, record.y))
		vyn_source_send_mouse_wheel(source, &record, xDelta, yDelta);
	return true;
}

bool VYNBasicInteraction::ForwardKeyEvent(QKeyEvent *event)
{
	// The record only points at these bytes, so the array must live until the send call returns.
	const QByteArray text = event->text().toUtf8();
	vyn_key_event record{};
	record.modifiers = ModifierFlags(event);
	if (event->modifiers() & Qt::KeypadModifier)
		record.modifiers |= kKeypad;
	record.text = text.constData();
	record.native_modifiers = event->nativeModifiers();
	record.native_scancode = event->nativeScanCode();
	record.native_vkey = event->nativeVirtualKey();
	vyn_source_send_key_click(source, &record, event->type() == QEvent::KeyRelease);
	return true;
}

void VYNBasicInteraction::DrawSourcePreview(void *data, uint32_t cx, uint32_t cy)
{
	auto *dialog = static_cast<VYNBasicInteraction *>(data);
	if (dialog->source)
		DrawSourceFitted(dialog->source, cx, cy, true);
}

// Can be called twice, as closing and then destroying the dialog does: the flag makes the second
// call return at once. A display that is already gone needs no removal.
void VYNBasicInteraction::RemoveDrawCallback()
{
	if (!drawCallbackAdded)
		return;
	drawCallbackAdded = false;
	if (vyn_display_t *display = ui->preview->GetDisplay())
		vyn_display_remove_draw_callback(display, DrawSourcePreview, this);
}

// An ignored close neither stores the size nor stops the drawing. The stored size is what the
// constructor reads for the next window.
void VYNBasicInteraction::closeEvent(QCloseEvent *event)
{
	QDialog::closeEvent(event);
	if (!event->isAccepted())
		return;
	config_set_int(VYNBasic::GlobalConfig(), "InteractionWindow", "cx", width());
	config_set_int(VYNBasic::GlobalConfig(), "InteractionWindow", "cy", height());
	RemoveDrawCallback();
}

bool VYNBasicInteraction::nativeEvent(const QByteArray &, void *, qintptr *)
{
	return false;
}
