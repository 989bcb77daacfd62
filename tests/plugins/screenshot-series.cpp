// A plug-in module that, once loading has finished, takes a screenshot of the program twice a
// second, for a minute at most, so that a test can watch a picture that takes a while to come
// (a page that loads) in the saved files ("Saved screenshot to '...'" in the log).
#include <vyn-frontend-api.h>
#include <vyn-module.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kIntervalMs = 500;
constexpr int kMaxShots = 120;

QPointer<QTimer> timer;

void Start()
{
	if (timer)
		return;
	timer = new QTimer(qApp);
	QObject::connect(timer, &QTimer::timeout, timer, [shots = 0]() mutable {
		vyn_frontend_take_screenshot();
		if (++shots == kMaxShots)
			timer->stop();
	});
	timer->start(kIntervalMs);
}

void OnEvent(enum vyn_frontend_event event, void *)
{
	if (event == VYN_FRONTEND_EVENT_FINISHED_LOADING)
		Start();
	else if ((event == VYN_FRONTEND_EVENT_SHUTTING_DOWN || event == VYN_FRONTEND_EVENT_EXIT) && timer)
		timer->stop();
}

} // namespace

extern "C" {

EXPORT bool vyn_module_load(void)
{
	vyn_frontend_add_event_callback(OnEvent, nullptr);
	return true;
}

EXPORT void vyn_module_unload(void)
{
	vyn_frontend_remove_event_callback(OnEvent, nullptr);
	delete timer;
}
}
