// Remux jobs: every audio, video and subtitle stream copied packet by packet into a new container.
#include "vyn-remux.h"

#include "standin-internal.hpp"
#include "standin/graphics-control.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <string>
#include <vector>

// Turns one media file into another without decoding: creating a job opens the input and lays out
// the output's streams, processing writes header, packets and trailer, and destroying it frees
// both sides. The stream map built at creation tells processing where each packet goes. The output
// file is opened only when processing starts, so a job that fails to be created leaves no file
// behind. Progress goes to a callback whose false return stops the copy.
struct media_remux_job {
	AVFormatContext *input = nullptr;
	AVFormatContext *output = nullptr;
	std::string outPath;
	std::vector<int> streamMap; // input stream index -> output stream index, -1 when dropped
	int64_t start = 0;          // AV_TIME_BASE units
	int64_t duration = 0;
};

namespace {

// Slept after each written packet; atomic, so it can be changed while a job runs on another
// thread.
std::atomic<uint32_t> packetDelayMs{0};

[[maybe_unused]] const bool registered = (standin::addResetHook([] { packetDelayMs = 0; }), true);

bool copyable(AVMediaType type)
{
	return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_SUBTITLE;
}

// Position of a packet in the input, 0 to 100.
float progressOf(const media_remux_job *job, const AVPacket *pkt, const AVStream *in)
{
	int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
	if (ts == AV_NOPTS_VALUE || job->duration <= 0)
		return 0.0f;
	// With a time base of 1/1000, pts 6000, a start of 1 s and a duration of 20 s, this gives
	// 5,000,000, so 25 percent. The clamp catches timestamps before the start or past the stated
	// duration.
	ts = av_rescale_q(ts, in->time_base, AV_TIME_BASE_Q) - job->start;
	return float(std::clamp(double(ts) * 100.0 / double(job->duration), 0.0, 100.0));
}

void closeOutputFile(media_remux_job *job)
{
	// avio_closep also nulls pb, so destroying a job after processing does not close the file
	// twice. AVFMT_NOFILE formats do their own I/O and have no file to close here.
	if (job->output && job->output->pb && !(job->output->oformat->flags & AVFMT_NOFILE))
		avio_closep(&job->output->pb);
}

} // namespace

bool media_remux_job_create(media_remux_job_t **job_out, const char *in_filename, const char *out_filename)
{
	if (!job_out)
		return false;
	*job_out = nullptr;
	if (!in_filename || !*in_filename || !out_filename || !*out_filename)
		return false;

	auto *job = new media_remux_job;
	job->outPath = out_filename;
	if (avformat_open_input(&job->input, in_filename, nullptr, nullptr) < 0 ||
	    avformat_find_stream_info(job->input, nullptr) < 0 || job->input->nb_streams == 0 ||
	    avformat_alloc_output_context2(&job->output, nullptr, nullptr, out_filename) < 0 || !job->output) {
		// Destroy copes with a half-built job, as either context may still be null.
		media_remux_job_destroy(job);
		return false;
	}

	int mapped = 0;
	job->streamMap.assign(job->input->nb_streams, -1);
	for (unsigned i = 0; i < job->input->nb_streams; i++) {
		const AVStream *in = job->input->streams[i];
		if (!copyable(in->codecpar->codec_type))
			continue;
		AVStream *out = avformat_new_stream(job->output, nullptr);
		if (!out || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0) {
			media_remux_job_destroy(job);
			return false;
		}
		// The new container chooses its own tag for the codec.
		out->codecpar->codec_tag = 0;
		out->time_base = in->time_base;
		av_dict_copy(&out->metadata, in->metadata, 0);
		// Numbers follow the order in which output streams are created, so video, data, audio maps
		// to 0, -1, 1.
		job->streamMap[i] = mapped++;
	}
	if (!mapped) {
		media_remux_job_destroy(job);
		return false;
	}
	job->start = job->input->start_time != AV_NOPTS_VALUE ? job->input->start_time : 0;
	job->duration = job->input->duration != AV_NOPTS_VALUE ? job->input->duration : 0;
	*job_out = job;
	return true;
}

bool media_remux_job_process(media_remux_job_t *job, media_remux_progress_callback callback, void *data)
{
	if (!job || !job->output)
		return false;
	// Without a callback the job can't be cancelled and runs on.
	auto report = [&](float percent) { return !callback || callback(data, percent); };

	if (!(job->output->oformat->flags & AVFMT_NOFILE) &&
	    avio_open(&job->output->pb, job->outPath.c_str(), AVIO_FLAG_WRITE) < 0)
		return false;
	if (avformat_write_header(job->output, nullptr) < 0) {
		closeOutputFile(job);
		return false;
	}

	bool ok = report(0.0f);
	int lastPercent = 0;
	AVPacket *pkt = av_packet_alloc();
	while (ok && pkt) {
		const int read = av_read_frame(job->input, pkt);
		if (read == AVERROR_EOF)
			break;
		if (read < 0) {
			ok = false;
			break;
		}
		const int index = pkt->stream_index;
		// A demuxer may add streams while reading, so an index can lie beyond the map made at
		// creation.
		if (index < 0 || size_t(index) >= job->streamMap.size() || job->streamMap[size_t(index)] < 0) {
			av_packet_unref(pkt);
			continue;
		}
		const AVStream *in = job->input->streams[index];
		AVStream *out = job->output->streams[job->streamMap[size_t(index)]];
		// Taken before the rescale, while the timestamps are still in the input's time base; the
		// write below also empties the packet.
		const float percent = progressOf(job, pkt, in);
		// Writing the header may have changed the output's time base, so it is read from the
		// stream here.
		av_packet_rescale_ts(pkt, in->time_base, out->time_base);
		pkt->stream_index = out->index;
		// The byte position belonged to the input file; -1 marks it unknown.
		pkt->pos = -1;
		// This call takes over the packet's data even when it fails, so no unref is needed on
		// either path.
		if (av_interleaved_write_frame(job->output, pkt) < 0) {
			ok = false;
			break;
		}
		if (const uint32_t delay = packetDelayMs.load())
			std::this_thread::sleep_for(std::chrono::milliseconds(delay));
		// Reports once per whole percent: after 41.2, 41.9 stays silent and 42.0 is told. 100 is
		// held back until the trailer is written.
		if (int(percent) > lastPercent && percent < 100.0f) {
			lastPercent = int(percent);
			ok = report(percent);
		}
	}
	av_packet_free(&pkt);

	// A cancelled job still closes its partial file properly.
	const bool finished = av_write_trailer(job->output) == 0 && ok;
	closeOutputFile(job);
	if (finished)
		return report(100.0f);
	return false;
}

void media_remux_job_destroy(media_remux_job_t *job)
{
	if (!job)
		return;
	if (job->input)
		avformat_close_input(&job->input);
	if (job->output) {
		// Freeing the context does not close its file, so that comes first.
		closeOutputFile(job);
		avformat_free_context(job->output);
	}
	delete job;
}

void standin_set_remux_packet_delay(uint32_t ms)
{
	packetDelayMs = ms;
}
