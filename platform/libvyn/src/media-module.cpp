// Opens the FFmpeg module beside the engine on first use, and the engine's entry points that go
// there.
#include "media-module.hpp"

#include "engine-module.hpp"

#include "camera-writer.hpp"
#include "media-frames.hpp"
#include "media-writer.hpp"
#include "stream-sender.hpp"

#include "standin/graphics-control.h"
#include "util/base.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>

namespace standin {

namespace {

// Null until the module is open, then set once and not changed again, so readers need no lock.
std::atomic<const MediaModule *> opened{nullptr};
// Held while the module loads, so that threads asking for it together load it once. It is not
// recursive: code run by the load itself must not call mediaModule().
std::mutex openMutex;

std::string moduleDirectory()
{
	Dl_info info{};
	// Looks up the binary that contains this very function, so the module is found beside the
	// engine whatever the working directory or the program's own location.
	if (!dladdr(reinterpret_cast<void *>(&openEngineModule), &info) || !info.dli_fname)
		return {};
	const std::string self = info.dli_fname;
	const size_t slash = self.rfind('/');
	// The slash is kept: "/opt/a/lib.so" gives "/opt/a/". Without a slash the result is empty, and
	// dlopen gets the bare file name, which it looks for on its usual search path.
	return slash == std::string::npos ? std::string() : self.substr(0, slash + 1);
}

} // namespace

// Loads file from the engine's directory and returns the table that its function named entry hands
// out. It does not return on failure, so callers need no null check. The handle is not closed,
// which keeps the table's functions loaded for the life of the process.
const void *openEngineModule(const char *file, const char *entry, const char *tag, const char *what)
{
	const auto began = std::chrono::steady_clock::now();
	const std::string path = moduleDirectory() + file;
	// Its own symbols stay its own: the engine's entry points of the same names are not its.
	void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	using Entry = const void *(*)();
	const auto function = handle ? reinterpret_cast<Entry>(dlsym(handle, entry)) : nullptr;
	const void *table = function ? function() : nullptr;
	// Covers all three failures: no library, no entry function, or an entry that returned null. In
	// the last case dlerror has nothing to report, hence the fallback text.
	if (!table) {
		const char *why = dlerror();
		blog(LOG_ERROR, "[%s] Failed to open '%s': %s", tag, path.c_str(), why ? why : "no module table");
		std::abort();
	}
	const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
	blog(LOG_INFO, "[%s] %s loaded in %.1f ms", tag, what, ms);
	return table;
}

// For callers that can answer without the module: null while it is not open, and asking does not
// load it.
const MediaModule *openedMediaModule()
{
	return opened.load(std::memory_order_acquire);
}

// Loads the module on the first call, which can therefore take as long as the load, on whichever
// thread comes first. Later calls cost one atomic read.
const MediaModule &mediaModule()
{
	if (const MediaModule *m = openedMediaModule())
		return *m;
	std::lock_guard lock(openMutex);
	// Looked at again under the lock, because another thread may have finished the load while this
	// one waited.
	if (const MediaModule *m = openedMediaModule())
		return *m;
	const auto *table = static_cast<const MediaModule *>(
	    openEngineModule("libvyn-media.so", "vyn_media_module", "media", "FFmpeg module"));
	// The release pairs with the acquire in openedMediaModule: a thread that sees the pointer also
	// sees the table as the module filled it.
	opened.store(table, std::memory_order_release);
	return *table;
}

// Free functions of the module, as the engine calls them.

const std::vector<EncoderType> &ffmpegEncoderTypes()
{
	return mediaModule().ffmpegEncoderTypes();
}

std::unique_ptr<MediaWriter> MediaWriter::open(const MediaWriterConfig &config, std::string &error)
{
	return mediaModule().openWriter(config, error);
}

bool MediaWriter::saveReplay(const ReplaySnapshot &snapshot, const std::string &path, std::string &error)
{
	return mediaModule().saveReplay(snapshot, path, error);
}

std::unique_ptr<MediaWriter> openFileWriter(const std::string &outputType, vyn_data *settings,
					    vyn_encoder *videoEncoder, vyn_encoder *const *audioEncoders,
					    size_t audioCount, size_t mixers,
					    std::function<void(const std::string &)> fileChanged, std::string &error,
					    std::function<void(const AVPacket *)> packetSink)
{
	// The callbacks are moved on, being this function's own copies; error stays a reference, so
	// the module's reason reaches the caller directly.
	return mediaModule().openFileWriter(outputType, settings, videoEncoder, audioEncoders, audioCount, mixers,
					    std::move(fileChanged), error, std::move(packetSink));
}

bool openStreamOutput(const std::string &outputName, vyn_data *settings, vyn_service *service,
		      vyn_encoder *videoEncoder, vyn_encoder *const *audioEncoders, size_t audioCount,
		      StreamSenderConfig config, std::unique_ptr<MediaWriter> &writer,
		      std::unique_ptr<StreamSender> &sender, std::string &error)
{
	return mediaModule().openStreamOutput(outputName, settings, service, videoEncoder, audioEncoders, audioCount,
					      std::move(config), writer, sender, error);
}

std::unique_ptr<CameraWriter> CameraWriter::open(vyn_data *settings, std::string &error)
{
	return mediaModule().openCamera(settings, error);
}

namespace audio {

void MediaAudioDeleter::operator()(MediaAudio *media) const
{
	// Releasing goes back through the module, which also made the object in readMedia. Null is let
	// through without loading anything.
	if (media)
		mediaModule().freeMediaAudio(media);
}

bool readMedia(MediaAudioPtr &media, const std::string &path, int64_t timeUs, int64_t loopUs, float *const *planes,
	       uint32_t frames, const MixFormat &format)
{
	return mediaModule().readMedia(media, path, timeUs, loopUs, planes, frames, format);
}

// No reader runs before the module is open.
bool settleMediaReaders(int timeoutMs)
{
	const MediaModule *m = openedMediaModule();
	// With no module there is nothing to wait for, so the answer is true at once, whatever the
	// timeout.
	return !m || m->settleMediaReaders(timeoutMs);
}

// No source has pushed audio before the module is open: only a push opens it.
std::shared_ptr<PushedAudio> pushedAudioOf(vyn_source_t *source, bool create)
{
	const MediaModule *m = openedMediaModule();
	// Until then the result is null even with create set, so callers must be ready for null.
	return m ? m->pushedAudioOf(source, create) : nullptr;
}

bool pullPushed(PushedAudio &pushed, float *const *planes, uint32_t frames, const MixFormat &format,
		int64_t delayFrames)
{
	return mediaModule().pullPushed(pushed, planes, frames, format, delayFrames);
}

} // namespace audio

namespace graphics {

void renderMedia(vyn_source_t *source, float cx, float cy)
{
	mediaModule().renderMedia(source, cx, cy);
}

// A source not shown before the module opened has no decoder to end.
void mediaWanted(vyn_source_t *source, bool wanted)
{
	// Only starting a decoder is worth a load; ending one uses the module if it is already there.
	if (wanted)
		mediaModule().mediaWanted(source, true);
	else if (const MediaModule *module = openedMediaModule())
		module->mediaWanted(source, false);
}

bool mediaPrimed(vyn_source_t *source)
{
	// Unlike ending a decoder, this question opens the module if need be.
	return mediaModule().mediaPrimed(source);
}

} // namespace graphics

} // namespace standin

namespace capture {

List v4l2Devices()
{
	return standin::mediaModule().v4l2Devices();
}

std::unique_ptr<Capture> makeVideoDeviceCapture(vyn_source_t *source)
{
	return standin::mediaModule().makeVideoDeviceCapture(source);
}

void addVideoDeviceProperties(vyn_properties_t *props, vyn_data_t *settings)
{
	standin::mediaModule().addVideoDeviceProperties(props, settings);
}

} // namespace capture

using standin::mediaModule;

extern "C" {

void vyn_source_output_audio(vyn_source_t *source, const struct vyn_source_audio *audio)
{
	// The first block pushed loads the module here; from then on pushedAudioOf has a module to
	// ask.
	mediaModule().outputAudio(source, audio);
}

bool media_remux_job_create(media_remux_job_t **job, const char *in_filename, const char *out_filename)
{
	return mediaModule().remuxCreate(job, in_filename, out_filename);
}

bool media_remux_job_process(media_remux_job_t *job, media_remux_progress_callback callback, void *data)
{
	return mediaModule().remuxProcess(job, callback, data);
}

void media_remux_job_destroy(media_remux_job_t *job)
{
	// Destroying a null job does nothing and, in particular, does not load the module.
	if (job)
		mediaModule().remuxDestroy(job);
}

void standin_set_remux_packet_delay(uint32_t ms)
{
	mediaModule().setRemuxPacketDelay(ms);
}

bool standin_make_media_file(const char *path, const char *format_name, double seconds, int streams)
{
	return mediaModule().makeMediaFile(path, format_name, seconds, streams);
}

bool vyn_enum_media_muxers(size_t idx, struct vyn_media_muxer *muxer)
{
	const auto &all = mediaModule().muxers();
	// Callers list the muxers by counting idx up from 0 until this gives false; with 3 muxers, idx
	// 3 is the first to fail.
	if (idx >= all.size())
		return false;
	// A null muxer only asks whether the index exists.
	if (muxer)
		*muxer = all[idx];
	return true;
}

bool vyn_enum_media_encoders(size_t idx, struct vyn_media_codec *codec)
{
	const auto &all = mediaModule().encoders();
	// Ends the listing as for the muxers: the first index past the last encoder gives false and
	// leaves codec untouched.
	if (idx >= all.size())
		return false;
	if (codec)
		*codec = all[idx];
	return true;
}

bool vyn_media_codec_tagged(const void *codec_tags, int32_t codec_id)
{
	// Without a tag table the answer is false, found before the module is touched.
	return codec_tags && mediaModule().codecTagged(codec_tags, codec_id);
}

bool vyn_media_find_encoder(int32_t codec_id, struct vyn_media_codec *codec)
{
	return mediaModule().findEncoder(codec_id, codec);
}

bool vyn_media_muxer_stores(const char *muxer, const char *codec)
{
	// Both names must be given; a null one gives false without loading the module.
	return muxer && codec && mediaModule().muxerStores(muxer, codec);
}

} // extern "C"
