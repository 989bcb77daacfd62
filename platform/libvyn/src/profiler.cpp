/*
 * Keeps a log of section starts and ends, and works out call counts and times from it on demand.
 * Each event carries its thread; the snapshot and the balance check replay the log with one stack
 * per thread, so threads may interleave freely. A snapshot holds its own totals and can be printed
 * or written as gzip CSV after the log has changed. profilerMutex guards the log, the roots and
 * the lent copies.
 */
#include "util/profiler.h"

#include "util/base.h"
#include "standin-internal.hpp"
#include "standin/base-control.h"

#include <zlib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct profiler_name_store {
	int unused = 0;
};

namespace {

struct Event {
	bool start;
	std::string name;
	std::thread::id thread;
	uint64_t timeNs;
};

struct SectionTotals {
	std::string name;
	uint64_t calls = 0;
	uint64_t totalNs = 0;
};

std::mutex profilerMutex;
std::vector<Event> events;
std::vector<std::string> roots;
std::vector<Event> lentEvents;
std::vector<standin_profiler_event> lentView;

void record(bool start, const char *name)
{
	if (!name)
		return;
	std::lock_guard lock(profilerMutex);
	// The time is read under the lock, so log order and time order agree. It is the real steady
	// clock, which a fake time does not change.
	events.push_back({start, name, std::this_thread::get_id(), standin::steadyNs()});
}

} // namespace

struct profiler_snapshot {
	std::vector<SectionTotals> sections;
};

namespace standin {
void resetProfiler()
{
	std::lock_guard lock(profilerMutex);
	events.clear();
	roots.clear();
	lentEvents.clear();
	lentView.clear();
}
} // namespace standin

extern "C" {

profiler_name_store_t *profiler_name_store_create(void)
{
	return new profiler_name_store;
}

void profiler_name_store_free(profiler_name_store_t *store)
{
	delete store;
}

// Sections are recorded whether or not the profiler runs, so that tests see them all.
void profiler_start(void) {}

void profiler_stop(void) {}

// Clears only the roots; the recorded events stay until resetProfiler.
void profiler_free(void)
{
	std::lock_guard lock(profilerMutex);
	roots.clear();
}

void profile_register_root(const char *name, uint64_t)
{
	if (!name)
		return;
	std::lock_guard lock(profilerMutex);
	roots.emplace_back(name);
}

void profile_start(const char *name)
{
	record(true, name);
}

void profile_end(const char *name)
{
	record(false, name);
}

// Times include nested sections: A starts at 100, B runs from 150 to 170 and A ends at 200, which
// gives B 20 ns and A 100 ns.
profiler_snapshot_t *profile_snapshot_create(void)
{
	auto *snap = new profiler_snapshot;
	std::lock_guard lock(profilerMutex);
	// Points into events, which cannot change or move while the lock is held.
	std::map<std::thread::id, std::vector<const Event *>> open;
	std::map<std::string, size_t> index;
	for (const Event &event : events) {
		if (event.start) {
			open[event.thread].push_back(&event);
			// Sections are listed in the order of their first start and totalled over all threads.
			// One that started but has not ended shows 0 calls.
			if (!index.count(event.name)) {
				index[event.name] = snap->sections.size();
				snap->sections.push_back({event.name});
			}
			continue;
		}
		auto &stack = open[event.thread];
		// An end that does not match the innermost open section of its thread is skipped, and that
		// section stays open.
		if (stack.empty() || stack.back()->name != event.name)
			continue;
		SectionTotals &totals = snap->sections[index[event.name]];
		totals.calls++;
		totals.totalNs += event.timeNs - stack.back()->timeNs;
		stack.pop_back();
	}
	return snap;
}

void profile_snapshot_free(profiler_snapshot_t *snap)
{
	delete snap;
}

void profiler_print(profiler_snapshot_t *snap)
{
	if (!snap)
		return;
	blog(LOG_INFO, "[standin] profiler: %zu sections", snap->sections.size());
	for (const SectionTotals &s : snap->sections)
		blog(LOG_INFO, "[standin] profiler: %s: %llu calls, %.3f ms", s.name.c_str(),
		     (unsigned long long)s.calls, double(s.totalNs) / 1e6);
}

void profiler_print_time_between_calls(profiler_snapshot_t *snap)
{
	if (!snap)
		return;
	blog(LOG_INFO, "[standin] profiler: time between calls of %zu sections", snap->sections.size());
}

bool profiler_snapshot_dump_csv_gz(const profiler_snapshot_t *snap, const char *path)
{
	if (!snap || !path || !*path)
		return false;
	std::string csv = "id,name,calls,total_ns\n";
	size_t id = 0;
	for (const SectionTotals &s : snap->sections)
		csv += std::to_string(id++) + "," + s.name + "," + std::to_string(s.calls) + "," +
		       std::to_string(s.totalNs) + "\n";

	// The extra 64 bytes leave room for the gzip header and trailer, so that one deflate call can
	// finish the whole text.
	uLongf size = compressBound(uLong(csv.size())) + 64;
	std::string packed;
	// gzip framing: deflate with a gzip header through the stream interface.
	z_stream stream{};
	// 15 is the largest window, and adding 16 asks zlib for gzip framing.
	if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
		return false;
	packed.resize(size);
	stream.next_in = reinterpret_cast<Bytef *>(csv.data());
	stream.avail_in = uInt(csv.size());
	stream.next_out = reinterpret_cast<Bytef *>(packed.data());
	stream.avail_out = uInt(packed.size());
	const int result = deflate(&stream, Z_FINISH);
	packed.resize(stream.total_out);
	deflateEnd(&stream);
	// Anything but Z_STREAM_END means the output is incomplete, and then no file is written.
	if (result != Z_STREAM_END)
		return false;
	return standin::writeFileSafe(path, packed, "tmp", nullptr);
}

size_t standin_profiler_events(const struct standin_profiler_event **out)
{
	std::lock_guard lock(profilerMutex);
	// Lends a copy, so events recorded later do not disturb the reader. The pointers hold until
	// the next call or resetProfiler.
	lentEvents = events;
	lentView.clear();
	for (const Event &event : lentEvents)
		lentView.push_back({event.start, event.name.c_str()});
	if (out)
		*out = lentView.empty() ? nullptr : lentView.data();
	return lentView.size();
}

// Stricter than the snapshot: a single end out of order, or a section still open, makes it false.
// An empty log is balanced.
bool standin_profiler_balanced(void)
{
	std::lock_guard lock(profilerMutex);
	std::map<std::thread::id, std::vector<std::string>> open;
	for (const Event &event : events) {
		auto &stack = open[event.thread];
		if (event.start) {
			stack.push_back(event.name);
		} else {
			if (stack.empty() || stack.back() != event.name)
				return false;
			stack.pop_back();
		}
	}
	for (const auto &[thread, stack] : open)
		if (!stack.empty())
			return false;
	return true;
}
}
