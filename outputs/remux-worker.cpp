/*
 * Runs a remux job to its end inside one slot call and uses a single mutex-guarded flag both as
 * the busy state and as the cancel request. The engine calls back with its percentage, and the
 * callback's return value hands the flag to the job. The outcome is read from the same flag before
 * it is lowered and the result is emitted.
 */
#include "outputs/remux-worker.hpp"

#include <vyn.h>

#include <QFile>

#include <cmath>

bool RemuxWorker::isWorking()
{
	std::lock_guard lock(progressLock);
	return working;
}

void RemuxWorker::cancel()
{
	std::lock_guard lock(progressLock);
	working = false;
}

void RemuxWorker::remux(const QString &source, const QString &target)
{
	{
		std::lock_guard lock(progressLock);
		working = true;
	}
	bool success = false;
	bool cancelled = false;
	media_remux_job_t *job = nullptr;
	if (media_remux_job_create(&job, source.toUtf8().constData(), target.toUtf8().constData())) {
		const bool processed = media_remux_job_process(job, reportProgress, this);
		media_remux_job_destroy(job);
		std::lock_guard lock(progressLock);
		// A cancel turns a job that still finished into a failure.
		cancelled = !working;
		success = processed && working;
	}
	// What a cut job wrote is no recording.
	if (cancelled)
		QFile::remove(target);
	{
		std::lock_guard lock(progressLock);
		working = false;
	}
	// Emitted with the lock released, so a directly connected slot can call isWorking() without
	// deadlocking.
	emit remuxFinished(success);
}

bool RemuxWorker::reportProgress(void *data, float percent)
{
	auto *worker = static_cast<RemuxWorker *>(data);
	std::lock_guard lock(worker->progressLock);
	// Steps under 0.1 since the last emitted value are dropped: after 40.0, 40.05 emits nothing
	// and 40.2 does.
	if (std::fabs(worker->lastReported - percent) >= 0.1f) {
		emit worker->updateProgress(percent);
		worker->lastReported = percent;
	}
	return worker->working;
}
