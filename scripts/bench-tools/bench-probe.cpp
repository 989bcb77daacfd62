// A user plug-in for scripts/bench. VYN_BENCH_PROBE says what it does once the studio has
// finished loading: "start" closes the window at once, "save" times one save of the collection,
// "idle" measures the process's CPU time over VYN_BENCH_IDLE_SECONDS (default 10), "frames" the
// engine's average frame time and rate over the same time, "record" records VYN_BENCH_RECORD_SECONDS
// (default 10) and measures the process's CPU time while it does, switching VYN_BENCH_SWITCHES
// times (default none) to the next scene on the way, by Cut and Fade in turn. Figures go to the
// file VYN_BENCH_RESULT as "name value" lines; the window is closed afterwards.
#include <util/base.h>
#include <vyn-frontend-api.h>
#include <vyn-module.h>
#include <vyn.h>

#include <QByteArray>
#include <QMainWindow>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

vyn_module_t *self = nullptr;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
	return std::chrono::duration<double>(d).count();
}

double CpuSeconds()
{
	rusage usage{};
	getrusage(RUSAGE_SELF, &usage);
	auto seconds = [](const timeval &tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; };
	return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Report(const std::string &lines)
{
	const QByteArray path = qgetenv("VYN_BENCH_RESULT");
	if (path.isEmpty())
		return;
	if (FILE *f = std::fopen(path.constData(), "w")) {
		std::fputs(lines.c_str(), f);
		std::fclose(f);
	}
}

void CloseWindow()
{
	if (auto *window = static_cast<QMainWindow *>(vyn_frontend_get_main_window()))
		window->close();
}

void TimeSave()
{
	const Clock::time_point start = Clock::now();
	vyn_frontend_save();
	// The save runs queued on the window's thread; this runs after it.
	QTimer::singleShot(0, [start] {
		const double ms = Seconds(Clock::now() - start) * 1000.0;
		Report("save_ms " + std::to_string(ms) + "\n");
		blog(LOG_INFO, "bench-probe: save took %.3f ms", ms);
		CloseWindow();
	});
}

void MeasureIdle()
{
	const QByteArray env = qgetenv("VYN_BENCH_IDLE_SECONDS");
	const int seconds = env.isEmpty() ? 10 : std::max(1, env.toInt());
	// One second to settle after loading, then the measured span.
	QTimer::singleShot(1000, [seconds] {
		const Clock::time_point wallStart = Clock::now();
		const double cpuStart = CpuSeconds();
		QTimer::singleShot(seconds * 1000, [wallStart, cpuStart] {
			const double wall = Seconds(Clock::now() - wallStart);
			const double cpu = CpuSeconds() - cpuStart;
			Report("idle_wall_s " + std::to_string(wall) + "\nidle_cpu_s " + std::to_string(cpu) + "\n");
			CloseWindow();
		});
	});
}

void MeasureFrames()
{
	const QByteArray env = qgetenv("VYN_BENCH_IDLE_SECONDS");
	const int seconds = env.isEmpty() ? 10 : std::max(1, env.toInt());
	// Two seconds for media and pictures to settle, then frame times every 100 ms.
	QTimer::singleShot(2000, [seconds] {
		auto *timer = new QTimer;
		auto *samples = new std::vector<double>;
		const uint32_t framesStart = vyn_get_total_frames();
		const uint32_t laggedStart = vyn_get_lagged_frames();
		const Clock::time_point start = Clock::now();
		QObject::connect(timer, &QTimer::timeout, [=] {
			samples->push_back(double(vyn_get_average_frame_time_ns()) / 1e6);
			if (Seconds(Clock::now() - start) < seconds)
				return;
			timer->stop();
			timer->deleteLater();
			std::sort(samples->begin(), samples->end());
			const double median = samples->empty() ? 0.0 : (*samples)[samples->size() / 2];
			const double wall = Seconds(Clock::now() - start);
			const double rendered = double(vyn_get_total_frames() - framesStart) -
						double(vyn_get_lagged_frames() - laggedStart);
			delete samples;
			Report("frame_ms " + std::to_string(median) + "\nfps " + std::to_string(rendered / wall) +
			       "\n");
			CloseWindow();
		});
		timer->start(100);
	});
}

// Recording: CPU time from the start being confirmed to the stop, then the file is complete.
Clock::time_point recordStart;
double recordCpuStart = 0;

int EnvInt(const char *name, int fallback, int least)
{
	const QByteArray env = qgetenv(name);
	return env.isEmpty() ? fallback : std::max(least, env.toInt());
}

void UseTransition(const char *id)
{
	vyn_frontend_source_list list = {};
	vyn_frontend_get_transitions(&list);
	for (size_t i = 0; i < list.num; i++)
		if (std::strcmp(vyn_source_get_unversioned_id(list.array[i]), id) == 0) {
			vyn_frontend_set_current_transition(list.array[i]);
			break;
		}
	vyn_frontend_source_list_free(&list);
}

// The next scene of the list after the current one, by Cut on even switches and Fade on odd ones.
void SwitchScene(int n)
{
	UseTransition(n % 2 ? "fade_transition" : "cut_transition");
	vyn_frontend_source_list scenes = {};
	vyn_frontend_get_scenes(&scenes);
	vyn_source_t *current = vyn_frontend_get_current_scene();
	size_t at = 0;
	while (at < scenes.num && scenes.array[at] != current)
		at++;
	if (scenes.num > 1)
		vyn_frontend_set_current_scene(scenes.array[(at + 1) % scenes.num]);
	vyn_source_release(current);
	vyn_frontend_source_list_free(&scenes);
	blog(LOG_INFO, "bench-probe: scene switch %d", n + 1);
}

void StartRecording()
{
	// Media sources have opened their files and play.
	QTimer::singleShot(2000, [] { vyn_frontend_recording_start(); });
}

void OnRecording(enum vyn_frontend_event event)
{
	if (event == VYN_FRONTEND_EVENT_RECORDING_STARTED) {
		recordStart = Clock::now();
		recordCpuStart = CpuSeconds();
		const int ms = 1000 * EnvInt("VYN_BENCH_RECORD_SECONDS", 10, 1);
		const int switches = EnvInt("VYN_BENCH_SWITCHES", 0, 0);
		for (int n = 0; n < switches; n++)
			QTimer::singleShot(ms * (n + 1) / (switches + 1), Qt::PreciseTimer, [n] { SwitchScene(n); });
		// A coarse timer may fire half a second early: the recording is as long as asked.
		QTimer::singleShot(ms, Qt::PreciseTimer, [] { vyn_frontend_recording_stop(); });
	} else if (event == VYN_FRONTEND_EVENT_RECORDING_STOPPED) {
		const double wall = Seconds(Clock::now() - recordStart);
		const double cpu = CpuSeconds() - recordCpuStart;
		Report("record_wall_s " + std::to_string(wall) + "\nrecord_cpu_s " + std::to_string(cpu) + "\n");
		QTimer::singleShot(0, CloseWindow);
	}
}

void OnEvent(enum vyn_frontend_event event, void *)
{
	if (qgetenv("VYN_BENCH_PROBE") == "record")
		OnRecording(event);
	if (event != VYN_FRONTEND_EVENT_FINISHED_LOADING)
		return;
	const QByteArray mode = qgetenv("VYN_BENCH_PROBE");
	if (mode == "save")
		QTimer::singleShot(0, TimeSave);
	else if (mode == "idle")
		MeasureIdle();
	else if (mode == "frames")
		MeasureFrames();
	else if (mode == "record")
		StartRecording();
	else
		QTimer::singleShot(0, CloseWindow);
}

} // namespace

extern "C" {

EXPORT void vyn_module_set_pointer(vyn_module_t *module)
{
	self = module;
}

EXPORT bool vyn_module_load(void)
{
	vyn_frontend_add_event_callback(OnEvent, nullptr);
	return true;
}

EXPORT void vyn_module_unload(void)
{
	vyn_frontend_remove_event_callback(OnEvent, nullptr);
}
}
