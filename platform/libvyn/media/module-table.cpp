// The media module's table of entry points, handed to the engine when it opens the module.
#include "media-module.hpp"

#include "camera-writer.hpp"
#include "filters/video-filter.hpp"
#include "media-frames.hpp"
#include "media-writer.hpp"
#include "stream-sender.hpp"

#include "standin/graphics-control.h"

namespace standin {

// Gathers entry points from across the media code into one constant table and exports a single C
// function that returns its address. Callers reach the rest through that pointer, so they need to
// look up just one symbol. The functions declared by hand here must stay in step with their
// definitions.
const std::vector<vyn_media_muxer> &fileMuxers();
const std::vector<vyn_media_codec> &allEncoders();
bool codecTagged(const void *codecTags, int32_t codecId);
bool findEncoder(int32_t codecId, vyn_media_codec *codec);
bool muxerStores(const char *muxer, const char *codec);

namespace graphics {
std::shared_ptr<FilterState> makeScaler();
QImage *scaleImage(FilterState *state, QImage *image, int cx, int cy, const std::string &sampling);
} // namespace graphics

namespace {

// Entries are matched to the fields of MediaModule by position, so adding, removing or moving one
// here means the same change at the same place in that type.
const MediaModule table = {
    graphics::mediaWanted,
    graphics::mediaFrameReady,
    graphics::mediaPrimed,
    graphics::renderMedia,
    [](audio::MediaAudio *media) { audio::MediaAudioDeleter{}(media); },
    audio::readMedia,
    audio::settleMediaReaders,
    audio::pushedAudioOf,
    audio::pullPushed,
    vyn_source_output_audio,
    capture::v4l2Devices,
    capture::makeVideoDeviceCapture,
    capture::addVideoDeviceProperties,
    ffmpegEncoderTypes,
    MediaWriter::open,
    MediaWriter::saveReplay,
    [](const std::string &outputType, vyn_data *settings, vyn_encoder *videoEncoder, vyn_encoder *const *audioEncoders,
       size_t audioCount, size_t mixers, std::function<void(const std::string &)> fileChanged, std::string &error,
       std::function<void(const AVPacket *)> packetSink) {
	    // Both callbacks arrive by value and are moved on, which spares a second copy of what they
	    // capture.
	    return openFileWriter(outputType, settings, videoEncoder, audioEncoders, audioCount, mixers,
				  std::move(fileChanged), error, std::move(packetSink));
    },
    openStreamOutput,
    CameraWriter::open,
    graphics::makeScaler,
    graphics::scaleImage,
    media_remux_job_create,
    media_remux_job_process,
    media_remux_job_destroy,
    standin_set_remux_packet_delay,
    standin_make_media_file,
    fileMuxers,
    allEncoders,
    codecTagged,
    findEncoder,
    muxerStores,
};

} // namespace

} // namespace standin

extern "C" __attribute__((visibility("default"))) const standin::MediaModule *vyn_media_module(void)
{
	// The table has static storage: the pointer stays valid while the library is loaded, and the
	// caller must not free it.
	return &standin::table;
}
