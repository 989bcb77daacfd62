#include "kept-file.hpp"
#include "standin-internal.hpp"

#include <utility>

namespace standin {

namespace {

// A file changed on disk shows at most this long after.
constexpr uint64_t recheckNs = 250'000'000;

} // namespace

struct KeptFile::Job : FileJob {
	// Filled on the reader before finished is set.
	std::string version;
	std::string error;
	int errorNumber = 0;
	bool unchanged = false;
	Value value;
};

KeptFile::KeptFile(uint64_t maxBytes, Parse parse, Warn warn) : maxBytes(maxBytes), parse(std::move(parse)), warn(warn)
{
}

KeptFile::~KeptFile()
{
	if (job)
		job->cancelled = true;
}

KeptFile::Value KeptFile::get(const std::string &wanted)
{
	if (wanted != path) {
		if (job)
			job->cancelled = true;
		job.reset();
		path = wanted;
		version.clear();
		failure.clear();
		value.reset();
		checkedNs = 0;
	}
	if (job)
		pickUp();
	if (!job && !path.empty() && (!checkedNs || steadyNs() - checkedNs >= recheckNs))
		start();
	return value;
}

void KeptFile::start()
{
	checkedNs = steadyNs();
	auto next = std::make_shared<Job>();
	job = next;
	// The reader holds what it needs by value: this object may be gone before it runs.
	readInBackground(next, [next, file = path, known = version, bound = maxBytes, make = parse] {
		ReadFile in(file, bound, &next->cancelled);
		next->version = in.version();
		if (!in.ok()) {
			next->error = in.error();
			next->errorNumber = in.errorNumber();
		} else if (!known.empty() && in.version() == known) {
			next->unchanged = true;
		} else {
			next->value = make(in, next->error);
			if (!next->value && next->error.empty())
				next->error = in.error().empty() ? "it could not be read" : in.error();
		}
		next->finished.store(true, std::memory_order_release);
	});
}

void KeptFile::pickUp()
{
	if (!job->finished.load(std::memory_order_acquire))
		return;
	const std::shared_ptr<Job> done = std::move(job);
	if (done->unchanged)
		return;
	if (done->value) {
		value = done->value;
		version = done->version;
		failure.clear();
		return;
	}
	value.reset();
	// A file that stays broken is told about once, and again only once it changed.
	if (done->version == version && done->error == failure)
		return;
	version = done->version;
	failure = done->error;
	if (warn)
		warn(path, failure, done->errorNumber);
}

} // namespace standin
