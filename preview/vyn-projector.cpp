/*
 * Shows one source or the multiview in a window of its own and keeps the engine's showing count
 * and the sleep block balanced from constructor to destructor. The source is held as a weak
 * reference under sourceMutex and turned into a strong one only while it is used. Escape, the
 * source's destruction, a close and the loss of the monitor all lead to AskToBeRemoved, which
 * hands the window to VYNBasic. Multiview windows also share static click settings and a static
 * list, through which UpdateMultiviewProjectors rebuilds them together.
 */
#include "preview/vyn-projector.hpp"

#include "main-window/vyn-basic.hpp"
#include "preview/multiview.hpp"
#include "shell/locale-text.hpp"
#include "shell/shortcut-filter.hpp"
#include "shell/vyn-event-filter.hpp"
#include "shell/vyn-app.hpp"

#include <util/config-file.h>
#include <vyn-platform.hpp>
#include <vyn.h>

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QWindow>

#include <algorithm>

// The projector window: its life, title, monitor and cursor.

QList<VYNProjector *> VYNProjector::multiviewProjectors;
std::atomic<bool> VYNProjector::updatingMultiview{false};
bool VYNProjector::mouseSwitching = false;
bool VYNProjector::transitionOnDoubleClick = false;

namespace {

// Without a global configuration the answer is false, so a caller that wants another default must
// test for the configuration itself, as RebuildMultiview does.
bool GlobalBool(const char *name)
{
	config_t *config = VYNBasic::GlobalConfig();
	return config && config_get_bool(config, "BasicWindow", name);
}

} // namespace

VYNProjector::VYNProjector(QWidget *widget, vyn_source_t *source, int monitor, int type)
    : VYNQTDisplay(widget, Qt::Window), weakSource(GetWeakRef(source)), savedMonitor(std::max(monitor, -1)), type(type)
{
	// The engine may destroy the source on any thread: close on ours.
	if (source)
		destroySignal = VYNSignal(vyn_source_get_signal_handler(source), "destroy", SourceDestroyed, this);

	isAlwaysOnTop = GlobalBool("ProjectorAlwaysOnTop");
	if (isAlwaysOnTop)
		setWindowFlags(Qt::WindowStaysOnTopHint);
	// Flags replaced above would drop the window flag of the base.
	setWindowFlag(Qt::Window, true);

	// winId forces the native window into being; before that windowHandle returns null and the
	// property would not be set.
	winId();
	if (QWindow *handle = windowHandle())
		handle->setProperty("isVYNProjectorWindow", true);

	setWindowIcon(QIcon::fromTheme("vyn", QIcon(":/res/images/vyn_256x256.png")));

	if (savedMonitor == -1)
		resize(480, 270);
	else
		MoveToMonitor(monitor);

	VYNSource held = GetSource();
	RefreshTitle(held ? QString::fromUtf8(vyn_source_get_name(held)) : QString());

	auto *escape = new QAction(this);
	escape->setShortcut(Qt::Key_Escape);
	addAction(escape);
	connect(escape, &QAction::triggered, this, &VYNProjector::EscapeTriggered);

	// Closing deletes the object, so the destructor is the place for clean-up. This window does
	// not count when Qt decides whether the last one has closed.
	setAttribute(Qt::WA_DeleteOnClose, true);
	setAttribute(Qt::WA_QuitOnClose, false);
	VYNEventFilter *filter = CreateShortcutFilter();
	filter->setParent(this);
	installEventFilter(filter);

	connect(this, &VYNQTDisplay::DisplayCreated, this, [this](VYNQTDisplay *) {
		// The member is read through this because the constructor's parameter of the same name
		// hides it and is not captured. The destructor must remove the same pair of function and
		// pointer.
		vyn_display_add_draw_callback(GetDisplay(), this->type == Multiview ? DrawMultiview : DrawSource, this);
		vyn_display_set_background_color(GetDisplay(), 0x000000);
	});
	connect(qApp, &QGuiApplication::screenRemoved, this, &VYNProjector::ScreenRemoved);

	if (type == Multiview) {
		mouseSwitching = GlobalBool("MultiviewMouseSwitch");
		transitionOnDoubleClick = GlobalBool("TransitionOnDoubleClick");
		multiview = std::make_unique<::Multiview>();
		RebuildMultiview();
		multiviewProjectors.push_back(this);
	}

	if (App()) {
		App()->BeginSleepBlock();
		sleepBlocked = true;
	}
	// This mark is given back once: ReleasePreviewSource and the destructor both clear weakSource
	// after lowering the count, so the second finds nothing to release.
	if (source)
		vyn_source_inc_showing(source);

	ready = true;
	show();
	activateWindow();
}

VYNProjector::~VYNProjector()
{
	emit Closing(this);
	// No close request may be posted to a window that is going.
	destroySignal.Disconnect();
	// The draw callback goes before the source and the renderer are let go, since a later draw
	// would otherwise reach a freed multiview.
	ready = false;
	if (GetDisplay())
		vyn_display_remove_draw_callback(GetDisplay(), type == Multiview ? DrawMultiview : DrawSource, this);

	{
		std::lock_guard lock(sourceMutex);
		if (VYNSource held = GetStrongRef(weakSource))
			vyn_source_dec_showing(held);
		weakSource = nullptr;
	}

	multiview.reset();
	if (type == Multiview)
		multiviewProjectors.removeAll(this);
	if (sleepBlocked && App())
		App()->EndSleepBlock();

	screen = nullptr;
}

VYNSource VYNProjector::GetSource() const
{
	std::lock_guard lock(sourceMutex);
	return GetStrongRef(weakSource);
}

void VYNProjector::ReleasePreviewSource()
{
	// Other types keep their source, and with it their showing mark, until the destructor.
	if (type != Preview)
		return;
	std::lock_guard lock(sourceMutex);
	if (VYNSource held = GetStrongRef(weakSource))
		vyn_source_dec_showing(held);
	weakSource = nullptr;
}

void VYNProjector::SourceDestroyed(void *data, calldata_t *)
{
	// Called from another thread, this is queued to the window's own; on that thread it runs at
	// once. The slot is found by its name at run time, so a renamed slot needs this string changed
	// too.
	QMetaObject::invokeMethod(static_cast<VYNProjector *>(data), "EscapeTriggered", Qt::AutoConnection);
}

void VYNProjector::SetAlwaysOnTopState(bool value, bool overridden)
{
	isAlwaysOnTop = value;
	isAlwaysOnTopOverridden = overridden;
	ApplyAlwaysOnTop(this, value);
}

void VYNProjector::SetHideCursor()
{
	if (savedMonitor == -1)
		return;
	if (GlobalBool("HideProjectorCursor") && type != Multiview)
		setCursor(Qt::BlankCursor);
	else
		setCursor(Qt::ArrowCursor);
}

void VYNProjector::RefreshTitle(const QString &name)
{
	// Rows follow the order of Type, and the columns are windowed and full screen: type 1 with
	// savedMonitor 0 takes "SceneProjector". A new type needs its row at the matching index.
	static const char *const keys[][2] = {{"SourceWindow", "SourceProjector"},
					      {"SceneWindow", "SceneProjector"},
					      {"PreviewWindow", "PreviewProjector"},
					      {"StudioProgramWindow", "StudioProgramProjector"},
					      {"MultiviewWindowed", "MultiviewProjector"}};
	if (!IsKnownType(type)) {
		setWindowTitle(name);
		return;
	}
	const QString text = LocaleText(keys[type][savedMonitor == -1 ? 0 : 1]);
	setWindowTitle(type == Source || type == Scene ? text + " - " + name : text);
}

void VYNProjector::RenameProjector(const QString &oldName, const QString &newName)
{
	if (oldName != newName)
		RefreshTitle(newName);
}

void VYNProjector::MoveToMonitor(int monitor)
{
	const QList<QScreen *> screens = QGuiApplication::screens();
	if (monitor < 0 || monitor >= screens.size())
		return;
	// savedMonitor is set before SetHideCursor, which leaves the cursor alone while it is -1. The
	// geometry is set first so that full screen opens on the chosen screen.
	savedMonitor = monitor;
	screen = screens[monitor];
	setGeometry(screen->geometry());
	showFullScreen();
	SetHideCursor();
}

void VYNProjector::AskToBeRemoved()
{
	if (VYNBasic *main = VYNBasic::Get())
		main->RemoveProjector(this);
}

void VYNProjector::EscapeTriggered()
{
	AskToBeRemoved();
}

void VYNProjector::closeEvent(QCloseEvent *event)
{
	AskToBeRemoved();
	event->accept();
}

void VYNProjector::ScreenRemoved(QScreen *screen_)
{
	if (savedMonitor >= 0 && screen && screen == screen_)
		AskToBeRemoved();
}

void VYNProjector::UpdateMultiviewProjectors()
{
	// The flag changes only while the graphics context is held; the rebuilding between the two
	// blocks runs without it.
	vyn_enter_graphics();
	updatingMultiview = true;
	vyn_leave_graphics();

	for (VYNProjector *projector : multiviewProjectors) {
		mouseSwitching = GlobalBool("MultiviewMouseSwitch");
		transitionOnDoubleClick = GlobalBool("TransitionOnDoubleClick");
		projector->RebuildMultiview();
	}

	vyn_enter_graphics();
	updatingMultiview = false;
	vyn_leave_graphics();
}

void VYNProjector::RebuildMultiview()
{
	if (!multiview)
		return;
	config_t *global = VYNBasic::GlobalConfig();
	// With no configuration the layout is 0 and both names and areas are drawn; GlobalBool alone
	// would turn them off.
	const auto layout = uint8_t(global ? config_get_int(global, "BasicWindow", "MultiviewLayout") : 0);
	multiview->Rebuild(layout, !global || GlobalBool("MultiviewDrawNames"),
			   !global || GlobalBool("MultiviewDrawAreas"));
}
