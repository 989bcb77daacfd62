/*
 * Answers time, sleep, event, inhibition, CPU, memory, disk, symbol and UUID calls, from the real
 * system or from values set in advance. The standin_ setters store overrides under valuesMutex;
 * the os_ calls look there first and ask the system when none is stored. Sleeps and inhibitions
 * can be read back from records kept under the same lock. That lock is not recursive, so code
 * holding it must not call another function here that takes it.
 */
#include "util/platform.h"

#include "util/bmem.h"
#include "standin-internal.hpp"
#include "standin/base-control.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

std::mutex valuesMutex;

// Clocks.
std::optional<uint64_t> fakeClockNs;
// Seconds since the epoch, then the offset from UTC in seconds.
std::optional<std::pair<time_t, int>> fakeWallTime;
// Pauses asked of os_sleep_ms while sleeping is skipped.
bool sleepSkipped = false;
std::vector<uint32_t> sleepPauses;

// OS values; empty means the real one.
std::map<std::string, int64_t> freeDiskSpace;
std::optional<double> cpuUsage;
std::optional<uint64_t> residentSize;
std::optional<uint64_t> sysTotalSize;
std::optional<int> physicalCores;
std::optional<int> logicalCores;

struct InhibitCall {
	std::string reason;
	bool active;
};
std::vector<InhibitCall> inhibitCalls;
std::vector<InhibitCall> lentInhibitCalls;
// Its reason pointers point into lentInhibitCalls, so the two are refilled together.
std::vector<standin_inhibit_call> lentInhibitView;

std::mutex uuidMutex;
std::mt19937_64 uuidEngine{std::random_device{}()};

std::atomic<void *(*)(void *, const char *)> dlsymResolver{nullptr};
std::atomic<uint64_t> dlsymCount{0};

std::mutex videoMutex;
// Set while other files' globals are made: it must exist before the first of them asks.
std::function<standin::VideoNameInfo()> &videoProvider()
{
	static std::function<standin::VideoNameInfo()> provider;
	return provider;
}

bool underPrefix(const std::string &path, const std::string &prefix)
{
	if (path.compare(0, prefix.size(), prefix) != 0)
		return false;
	// The prefix must end at a path boundary: "/data" covers "/data" and "/data/x" but not
	// "/database". An empty prefix covers every path.
	return path.size() == prefix.size() || prefix.empty() || prefix.back() == '/' || path[prefix.size()] == '/';
}

} // namespace

// The signalled flag remembers a signal sent before anyone waits, and several signals before one
// wait count as one. A wait clears it unless manual is set.
struct os_event_data {
	std::mutex mutex;
	std::condition_variable cond;
	bool signalled = false;
	bool manual = false;
};

struct os_inhibit_info {
	std::string reason;
	bool active = false;
};

struct os_cpu_usage_info {
	uint64_t lastWallNs;
	uint64_t lastCpuNs;
};

namespace {

// Adds up the time of all the process's threads, so it can grow faster than wall time.
uint64_t processCpuNs()
{
	timespec ts{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
	return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

void recordInhibit(const std::string &reason, bool active)
{
	std::lock_guard lock(valuesMutex);
	inhibitCalls.push_back({reason, active});
}

} // namespace

namespace standin {

uint64_t steadyNs()
{
	return uint64_t(
	    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
		.count());
}

// Ends the life of pointers lent by standin_sleep_inhibit_calls. The dlsym resolver, its lookup
// count and the video provider are kept.
void resetPlatform()
{
	{
		std::lock_guard lock(valuesMutex);
		fakeClockNs.reset();
		fakeWallTime.reset();
		sleepSkipped = false;
		sleepPauses.clear();
		freeDiskSpace.clear();
		cpuUsage.reset();
		residentSize.reset();
		sysTotalSize.reset();
		physicalCores.reset();
		logicalCores.reset();
		inhibitCalls.clear();
		lentInhibitCalls.clear();
		lentInhibitView.clear();
	}
	std::lock_guard lock(uuidMutex);
	uuidEngine.seed(std::random_device{}());
}

void setVideoNameInfoProvider(std::function<VideoNameInfo()> provider)
{
	std::lock_guard lock(videoMutex);
	videoProvider() = std::move(provider);
}

void setDlsymResolver(void *(*resolver)(void *module, const char *name))
{
	dlsymResolver = resolver;
}

uint64_t dlsymLookups()
{
	return dlsymCount;
}

VideoNameInfo currentVideoNameInfo()
{
	std::lock_guard lock(videoMutex);
	// The provider runs with videoMutex held, so it must not come back to this function or to
	// setVideoNameInfoProvider. Without a provider the result is a default VideoNameInfo.
	return videoProvider() ? videoProvider()() : VideoNameInfo{};
}

bool wallTime(time_t &t, int &offset)
{
	std::lock_guard lock(valuesMutex);
	if (!fakeWallTime)
		return false;
	t = fakeWallTime->first;
	offset = fakeWallTime->second;
	return true;
}

} // namespace standin

extern "C" {

uint64_t os_gettime_ns(void)
{
	std::lock_guard lock(valuesMutex);
	return fakeClockNs ? *fakeClockNs : standin::steadyNs();
}

void os_sleep_ms(uint32_t ms)
{
	{
		std::lock_guard lock(valuesMutex);
		// A skipped pause is only noted; it does not move the fake clock.
		if (sleepSkipped) {
			sleepPauses.push_back(ms);
			return;
		}
	}
	// Sleeps after the lock is released, so other threads can still read the clock and the
	// overrides.
	std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int os_event_init(os_event_t **event, enum os_event_type type)
{
	if (!event)
		return -1;
	*event = new os_event_data;
	(*event)->manual = type == OS_EVENT_TYPE_MANUAL;
	return 0;
}

void os_event_destroy(os_event_t *event)
{
	delete event;
}

int os_event_wait(os_event_t *event)
{
	if (!event)
		return -1;
	std::unique_lock lock(event->mutex);
	// The condition covers wakeups without a signal, and lets the wait return at once when the
	// signal came first.
	event->cond.wait(lock, [event] { return event->signalled; });
	if (!event->manual)
		event->signalled = false;
	return 0;
}

int os_event_signal(os_event_t *event)
{
	if (!event)
		return -1;
	{
		std::lock_guard lock(event->mutex);
		event->signalled = true;
	}
	// A manual event lets every waiter through. Otherwise the first waiter to wake clears the
	// flag, so waking one is enough.
	if (event->manual)
		event->cond.notify_all();
	else
		event->cond.notify_one();
	return 0;
}

os_inhibit_t *os_inhibit_sleep_create(const char *reason)
{
	auto *info = new os_inhibit_info;
	info->reason = reason ? reason : "";
	return info;
}

bool os_inhibit_sleep_set_active(os_inhibit_t *info, bool active)
{
	if (!info)
		return false;
	info->active = active;
	recordInhibit(info->reason, active);
	return true;
}

void os_inhibit_sleep_destroy(os_inhibit_t *info)
{
	if (!info)
		return;
	// Records the release for an inhibition destroyed while active, so its records do not end with
	// it still on.
	if (info->active)
		recordInhibit(info->reason, false);
	delete info;
}

os_cpu_usage_info_t *os_cpu_usage_info_start(void)
{
	return new os_cpu_usage_info{standin::steadyNs(), processCpuNs()};
}

double os_cpu_usage_info_query(os_cpu_usage_info_t *info)
{
	if (!info)
		return 0.0;
	{
		std::lock_guard lock(valuesMutex);
		// Returns before the stored times move, so the next real query covers the whole span since
		// the last real one.
		if (cpuUsage)
			return *cpuUsage;
	}
	const uint64_t wall = standin::steadyNs();
	const uint64_t cpu = processCpuNs();
	const uint64_t dWall = wall - info->lastWallNs;
	const uint64_t dCpu = cpu - info->lastCpuNs;
	info->lastWallNs = wall;
	info->lastCpuNs = cpu;
	if (!dWall)
		return 0.0;
	// os_get_logical_cores locks valuesMutex itself, which is why the block above has to let go of
	// it first.
	const int cores = os_get_logical_cores();
	// 100 means that every core was busy: 2 s of CPU time in 1 s on 8 cores gives 25.
	return double(dCpu) / double(dWall) / double(cores > 0 ? cores : 1) * 100.0;
}

void os_cpu_usage_info_destroy(os_cpu_usage_info_t *info)
{
	delete info;
}

void *os_dlsym(void *module, const char *name)
{
	if (!name)
		return nullptr;
	dlsymCount++;
	if (auto resolver = dlsymResolver.load())
		return resolver(module, name);
	// Without this check glibc would take a null handle as the global scope and search the whole
	// process.
	return module ? ::dlsym(module, name) : nullptr;
}

char *os_generate_uuid(void)
{
	uint64_t hi, lo;
	{
		std::lock_guard lock(uuidMutex);
		hi = uuidEngine();
		lo = uuidEngine();
	}
	// Version 4, variant 1.
	hi = (hi & ~0xF000ull) | 0x4000ull;
	// The top two bits become 10, so the fourth group of the text begins with 8, 9, a or b.
	lo = (lo & ~(0xC000ull << 48)) | (0x8000ull << 48);
	char text[37];
	std::snprintf(text, sizeof(text), "%08x-%04x-%04x-%04x-%012llx", unsigned(hi >> 32),
		      unsigned((hi >> 16) & 0xFFFF), unsigned(hi & 0xFFFF), unsigned(lo >> 48),
		      (unsigned long long)(lo & 0xFFFFFFFFFFFFull));
	return bstrdup(text);
}

int64_t os_get_free_disk_space(const char *path)
{
	if (!path)
		return 0;
	{
		std::lock_guard lock(valuesMutex);
		const std::string p = path;
		size_t best = 0;
		std::optional<int64_t> value;
		// The longest matching prefix wins, whatever order they were set in: with "/" and "/data"
		// stored, "/data/x" gets the value of "/data".
		for (const auto &[prefix, bytes] : freeDiskSpace)
			if (underPrefix(p, prefix) && (!value || prefix.size() >= best)) {
				best = prefix.size();
				value = bytes;
			}
		if (value)
			return *value;
	}
	struct statvfs info;
	if (::statvfs(path, &info) != 0)
		return 0;
	// f_bavail counts the blocks open to ordinary users in units of f_frsize: 1000 blocks of 4096
	// give 4096000 bytes.
	return int64_t(info.f_bavail) * int64_t(info.f_frsize);
}

uint64_t os_get_proc_resident_size(void)
{
	{
		std::lock_guard lock(valuesMutex);
		if (residentSize)
			return *residentSize;
	}
	unsigned long long pages = 0, resident = 0;
	if (FILE *f = std::fopen("/proc/self/statm", "r")) {
		if (std::fscanf(f, "%llu %llu", &pages, &resident) != 2)
			resident = 0;
		std::fclose(f);
	}
	return resident * uint64_t(::sysconf(_SC_PAGESIZE));
}

uint64_t os_get_sys_total_size(void)
{
	{
		std::lock_guard lock(valuesMutex);
		if (sysTotalSize)
			return *sysTotalSize;
	}
	const long pages = ::sysconf(_SC_PHYS_PAGES);
	const long pageSize = ::sysconf(_SC_PAGESIZE);
	return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
}

int os_get_physical_cores(void)
{
	{
		std::lock_guard lock(valuesMutex);
		if (physicalCores)
			return *physicalCores;
	}
	const unsigned n = std::thread::hardware_concurrency();
	return n ? int(n) : 1;
}

int os_get_logical_cores(void)
{
	{
		std::lock_guard lock(valuesMutex);
		if (logicalCores)
			return *logicalCores;
	}
	const unsigned n = std::thread::hardware_concurrency();
	return n ? int(n) : 1;
}

void standin_clock_set_ns(uint64_t t)
{
	std::lock_guard lock(valuesMutex);
	fakeClockNs = t;
}

// If the real clock was in use, this freezes it at its present reading plus dt.
void standin_clock_advance_ns(uint64_t dt)
{
	std::lock_guard lock(valuesMutex);
	fakeClockNs = (fakeClockNs ? *fakeClockNs : standin::steadyNs()) + dt;
}

// Leaving the real clock keeps a fake time that is already set; otherwise time stops at the
// present reading.
void standin_clock_use_real(bool real)
{
	std::lock_guard lock(valuesMutex);
	if (real)
		fakeClockNs.reset();
	else if (!fakeClockNs)
		fakeClockNs = standin::steadyNs();
}

void standin_sleep_skip(bool skip)
{
	std::lock_guard lock(valuesMutex);
	// Only the change from off to on clears the list, so pauses stay readable after skipping ends
	// and a repeated call loses none.
	if (skip && !sleepSkipped)
		sleepPauses.clear();
	sleepSkipped = skip;
}

size_t standin_sleep_count(void)
{
	std::lock_guard lock(valuesMutex);
	return sleepPauses.size();
}

uint32_t standin_sleep_at(size_t index)
{
	std::lock_guard lock(valuesMutex);
	return index < sleepPauses.size() ? sleepPauses[index] : 0;
}

void standin_set_wall_time(time_t t, int utc_offset)
{
	std::lock_guard lock(valuesMutex);
	fakeWallTime = std::make_pair(t, utc_offset);
}

void standin_set_free_disk_space(const char *path_prefix, int64_t bytes)
{
	if (!path_prefix)
		return;
	std::lock_guard lock(valuesMutex);
	freeDiskSpace[path_prefix] = bytes;
}

void standin_set_cpu_usage(double percent)
{
	std::lock_guard lock(valuesMutex);
	if (percent < 0)
		cpuUsage.reset();
	else
		cpuUsage = percent;
}

// Here 0 drops the override, while in standin_set_sys_total_size 0 is a value and a negative
// number drops it.
void standin_set_resident_size(uint64_t bytes)
{
	std::lock_guard lock(valuesMutex);
	if (bytes)
		residentSize = bytes;
	else
		residentSize.reset();
}

void standin_set_sys_total_size(int64_t bytes)
{
	std::lock_guard lock(valuesMutex);
	if (bytes >= 0)
		sysTotalSize = uint64_t(bytes);
	else
		sysTotalSize.reset();
}

void standin_set_cores(int physical, int logical)
{
	std::lock_guard lock(valuesMutex);
	physicalCores = physical > 0 ? std::optional<int>(physical) : std::nullopt;
	logicalCores = logical > 0 ? std::optional<int>(logical) : std::nullopt;
}

size_t standin_sleep_inhibit_calls(const struct standin_inhibit_call **calls)
{
	std::lock_guard lock(valuesMutex);
	// Lends a copy, so inhibitions recorded later do not move what the caller is reading. The
	// pointers hold until the next call or resetPlatform.
	lentInhibitCalls = inhibitCalls;
	lentInhibitView.clear();
	for (const InhibitCall &call : lentInhibitCalls)
		lentInhibitView.push_back({call.reason.c_str(), call.active});
	if (calls)
		*calls = lentInhibitView.empty() ? nullptr : lentInhibitView.data();
	return lentInhibitView.size();
}

// The same seed gives the same UUIDs in the same order, until resetPlatform seeds at random again.
void standin_seed_uuids(uint64_t seed)
{
	std::lock_guard lock(uuidMutex);
	uuidEngine.seed(seed);
}
}
