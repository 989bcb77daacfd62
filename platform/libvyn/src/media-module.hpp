#pragma once

// The engine's FFmpeg users live in a module of their own (libvyn-media), opened the first time
// one of them is needed, so that a start without media never maps FFmpeg's libraries. The engine
// reaches the module only through this table.

#include "audio-internal.hpp"
#include "capture-internal.hpp"
#include "runtime-internal.hpp"
#include "vyn-media-formats.h"
#include "vyn-remux.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct AVPacket;
struct vyn_data;
struct vyn_encoder;
struct vyn_service;

namespace standin {

class CameraWriter;
class MediaWriter;
class StreamSender;
struct MediaWriterConfig;
struct ReplaySnapshot;
struct StreamSenderConfig;

namespace graphics {
struct FilterState;
}

struct MediaModule {
	// Media files and their playback.
	void (*mediaWanted)(vyn_source_t *source, bool wanted);
	bool (*mediaFrameReady)(vyn_source_t *source);
	bool (*mediaPrimed)(vyn_source_t *source);
	void (*renderMedia)(vyn_source_t *source, float cx, float cy);
	void (*freeMediaAudio)(audio::MediaAudio *media);
	bool (*readMedia)(audio::MediaAudioPtr &media, const std::string &path, int64_t timeUs, int64_t loopUs,
			  float *const *planes, uint32_t frames, const audio::MixFormat &format);
	bool (*settleMediaReaders)(int timeoutMs);
	// Audio that sources push, converted to the mix.
	std::shared_ptr<audio::PushedAudio> (*pushedAudioOf)(vyn_source_t *source, bool create);
	bool (*pullPushed)(audio::PushedAudio &pushed, float *const *planes, uint32_t frames,
			   const audio::MixFormat &format, int64_t delayFrames);
	void (*outputAudio)(vyn_source_t *source, const struct vyn_source_audio *audio);
	// Cameras.
	capture::List (*v4l2Devices)();
	std::unique_ptr<capture::Capture> (*makeVideoDeviceCapture)(vyn_source_t *source);
	void (*addVideoDeviceProperties)(vyn_properties_t *props, vyn_data_t *settings);
	// Encoders and outputs.
	const std::vector<EncoderType> &(*ffmpegEncoderTypes)();
	std::unique_ptr<MediaWriter> (*openWriter)(const MediaWriterConfig &config, std::string &error);
	bool (*saveReplay)(const ReplaySnapshot &snapshot, const std::string &path, std::string &error);
	std::unique_ptr<MediaWriter> (*openFileWriter)(const std::string &outputType, vyn_data *settings,
						       vyn_encoder *videoEncoder, vyn_encoder *const *audioEncoders,
						       size_t audioCount, size_t mixers,
						       std::function<void(const std::string &)> fileChanged,
						       std::string &error,
						       std::function<void(const AVPacket *)> packetSink);
	bool (*openStreamOutput)(const std::string &outputName, vyn_data *settings, vyn_service *service,
				 vyn_encoder *videoEncoder, vyn_encoder *const *audioEncoders, size_t audioCount,
				 StreamSenderConfig config, std::unique_ptr<MediaWriter> &writer,
				 std::unique_ptr<StreamSender> &sender, std::string &error);
	std::unique_ptr<CameraWriter> (*openCamera)(vyn_data *settings, std::string &error);
	// The scaling filter's libswscale half.
	std::shared_ptr<graphics::FilterState> (*makeScaler)();
	QImage *(*scaleImage)(graphics::FilterState *state, QImage *image, int cx, int cy, const std::string &sampling);
	// Remuxing and test files.
	bool (*remuxCreate)(media_remux_job_t **job, const char *in, const char *out);
	bool (*remuxProcess)(media_remux_job_t *job, media_remux_progress_callback callback, void *data);
	void (*remuxDestroy)(media_remux_job_t *job);
	void (*setRemuxPacketDelay)(uint32_t ms);
	bool (*makeMediaFile)(const char *path, const char *format, double seconds, int streams);
	// The muxers and encoders this build of FFmpeg has, for the output settings.
	const std::vector<vyn_media_muxer> &(*muxers)();
	const std::vector<vyn_media_codec> &(*encoders)();
	bool (*codecTagged)(const void *codecTags, int32_t codecId);
	bool (*findEncoder)(int32_t codecId, vyn_media_codec *codec);
	bool (*muxerStores)(const char *muxer, const char *codec);
};

// The module, opened on the first call; a module that cannot be opened ends the program, since
// the engine was installed without a part of itself.
const MediaModule &mediaModule();
// The module when it is open already; null before.
const MediaModule *openedMediaModule();

} // namespace standin

// The module's one entry point.
extern "C" const standin::MediaModule *vyn_media_module(void);
