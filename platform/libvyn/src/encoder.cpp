// Encoders: settings over their type's defaults, the media they take and their tracks.
#include "runtime-internal.hpp"
#include "standin-internal.hpp"

#include "standin/runtime-control.h"
#include "util/base.h"
#include "vyn-encoder.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>

// Keeps reference-counted encoder objects that store settings and media pointers but encode
// nothing themselves. Creation matches an id to a registered type, copies that type's record into
// the object and lays the caller's settings over the defaults. Strong and weak handles share one
// vyn_weak_encoder block, which holds the counts and points back to the encoder. Setters take the
// encoder's own mutex, while failMutex guards the ids whose creation is made to fail. The pixel
// rate is a process-wide atomic, independent of any encoder.
struct vyn_weak_encoder : standin::RefBlock<vyn_encoder> {};

// type and mixer are written only in create, before the object is handed out, so getters read them
// without the mutex. The reference counts live in ref, not here.
struct vyn_encoder {
	vyn_weak_encoder *ref = nullptr;
	standin::EncoderType type;
	// Mutable so that getters taking a const encoder can still lock it.
	mutable std::mutex mutex;
	std::string name;
	vyn_data_t *settings = nullptr;
	size_t mixer = 0;
	// video and audio are borrowed: the destructor releases only the settings.
	video_t *video = nullptr;
	audio_t *audio = nullptr;
	// 0 means no size of its own; each dimension then falls back to the video output separately.
	uint32_t scaledWidth = 0, scaledHeight = 0;
	video_format preferredFormat = VIDEO_FORMAT_NONE;
	int activeOutputs = 0;

	// Drops only the encoder's own reference to the settings; a caller that got them from
	// vyn_encoder_get_settings holds another.
	~vyn_encoder()
	{
		standin::unregisterObjectHotkeys(this);
		vyn_data_release(settings);
	}
};

namespace {

std::mutex failMutex;
// Ids for which create returns null although their type exists; filled by
// standin_encoder_fail_create.
std::set<std::string> failingIds;

void resetEncoders()
{
	std::lock_guard lock(failMutex);
	failingIds.clear();
}

// The comma expression lets the hook be added during static initialisation; the value itself is
// never read.
[[maybe_unused]] const bool registered = (standin::addResetHook(resetEncoders), true);

// Gives null for a null id, an unknown type, a type of the other kind, or an id set to fail. Only
// the type mismatches are logged.
vyn_encoder_t *create(const char *id, vyn_encoder_type kind, const char *name, vyn_data_t *settings, size_t mixer)
{
	if (!id)
		return nullptr;
	auto type = standin::findEncoderType(id);
	// An audio id passed to the video call counts as not found, and the other way round.
	if (!type || type->type != kind) {
		blog(LOG_WARNING, "[standin] Encoder type '%s' not found", id);
		return nullptr;
	}
	{
		std::lock_guard lock(failMutex);
		if (failingIds.count(id))
			return nullptr;
	}
	auto *enc = new vyn_encoder;
	enc->ref = new vyn_weak_encoder;
	enc->ref->object = enc;
	enc->type = *type;
	// A std::string must not be built from null, so a missing name becomes an empty one.
	enc->name = name ? name : "";
	// Defaults go in first so the caller's values win: a default of 2500 with 6000 passed ends as
	// 6000, and keys not passed keep their default.
	enc->settings = standin::encoderDefaults(*type);
	if (settings)
		vyn_data_apply(enc->settings, settings);
	enc->mixer = mixer;
	return enc;
}

// The pace video encoders are held to, in pixels per second; 0: their own.
std::atomic<uint64_t> pixelRate{0};

} // namespace

namespace standin {

uint64_t encoderPixelRate()
{
	return pixelRate.load();
}

void setEncoderPixelRate(uint64_t pixelsPerSecond)
{
	pixelRate = pixelsPerSecond;
}

// Calls must come in pairs. Two activations and one deactivation leave the count at 1, so
// vyn_encoder_active still says true.
void encoderActivated(vyn_encoder *encoder, bool active)
{
	if (!encoder)
		return;
	std::lock_guard lock(encoder->mutex);
	encoder->activeOutputs += active ? 1 : -1;
}

} // namespace standin

extern "C" {

vyn_encoder_t *vyn_video_encoder_create(const char *id, const char *name, vyn_data_t *settings, vyn_data_t *)
{
	return create(id, VYN_ENCODER_VIDEO, name, settings, 0);
}

vyn_encoder_t *vyn_audio_encoder_create(const char *id, const char *name, vyn_data_t *settings, size_t mixer_idx,
					vyn_data_t *)
{
	return create(id, VYN_ENCODER_AUDIO, name, settings, mixer_idx);
}

vyn_encoder_t *vyn_encoder_get_ref(vyn_encoder_t *encoder)
{
	return encoder ? standin::addStrong<vyn_encoder>(encoder->ref) : nullptr;
}

void vyn_encoder_release(vyn_encoder_t *encoder)
{
	if (!encoder)
		return;
	// Copied out first, because the encoder's own field is gone after the delete below.
	vyn_weak_encoder *ref = encoder->ref;
	if (standin::releaseStrong<vyn_encoder>(ref)) {
		delete encoder;
		// The block goes after the encoder, through the weak count, so remaining weak handles
		// still point to valid memory.
		standin::releaseWeak<vyn_encoder>(ref);
	}
}

vyn_weak_encoder_t *vyn_encoder_get_weak_encoder(vyn_encoder_t *encoder)
{
	return encoder ? static_cast<vyn_weak_encoder *>(standin::addWeak<vyn_encoder>(encoder->ref)) : nullptr;
}

vyn_encoder_t *vyn_weak_encoder_get_encoder(vyn_weak_encoder_t *weak)
{
	return standin::addStrong<vyn_encoder>(weak);
}

void vyn_weak_encoder_addref(vyn_weak_encoder_t *weak)
{
	standin::addWeak<vyn_encoder>(weak);
}

void vyn_weak_encoder_release(vyn_weak_encoder_t *weak)
{
	standin::releaseWeak<vyn_encoder>(weak);
}

// The text stays owned by the encoder; copy it if it is needed beyond a rename or the last
// release.
const char *vyn_encoder_get_name(const vyn_encoder_t *encoder)
{
	if (!encoder)
		return nullptr;
	std::lock_guard lock(encoder->mutex);
	return encoder->name.c_str();
}

void vyn_encoder_set_name(vyn_encoder_t *encoder, const char *name)
{
	if (!encoder)
		return;
	std::lock_guard lock(encoder->mutex);
	encoder->name = name ? name : "";
}

const char *vyn_encoder_get_id(const vyn_encoder_t *encoder)
{
	return encoder ? encoder->type.id.c_str() : nullptr;
}

const char *vyn_encoder_get_codec(const vyn_encoder_t *encoder)
{
	return encoder ? encoder->type.codec.c_str() : nullptr;
}

// Null also reports audio, so the result alone does not prove there is an encoder.
enum vyn_encoder_type vyn_encoder_get_type(const vyn_encoder_t *encoder)
{
	return encoder ? vyn_encoder_type(encoder->type.type) : VYN_ENCODER_AUDIO;
}

size_t vyn_encoder_get_mixer_index(const vyn_encoder_t *encoder)
{
	return encoder ? encoder->mixer : 0;
}

void vyn_encoder_update(vyn_encoder_t *encoder, vyn_data_t *settings)
{
	if (!encoder || !settings)
		return;
	std::lock_guard lock(encoder->mutex);
	vyn_data_apply(encoder->settings, settings);
}

// Returns the encoder's own settings object with a reference added, not a copy: later updates show
// through it, and the caller must release it.
vyn_data_t *vyn_encoder_get_settings(const vyn_encoder_t *encoder)
{
	if (!encoder)
		return nullptr;
	vyn_data_addref(encoder->settings);
	return encoder->settings;
}

vyn_data_t *vyn_encoder_get_defaults(const vyn_encoder_t *encoder)
{
	return encoder ? vyn_encoder_defaults(encoder->type.id.c_str()) : nullptr;
}

vyn_properties_t *vyn_encoder_properties(const vyn_encoder_t *encoder)
{
	if (!encoder || !encoder->type.properties)
		return nullptr;
	vyn_properties_t *props = encoder->type.properties(encoder->type.propertiesData, encoder->settings);
	// Applied after the type has built its list, so the properties reflect the current settings.
	vyn_properties_apply_settings(props, encoder->settings);
	return props;
}

// Ignored without a log entry for an audio encoder; vyn_encoder_set_audio mirrors this for video
// ones.
void vyn_encoder_set_video(vyn_encoder_t *encoder, video_t *video)
{
	if (!encoder || encoder->type.type != VYN_ENCODER_VIDEO)
		return;
	std::lock_guard lock(encoder->mutex);
	encoder->video = video;
}

void vyn_encoder_set_audio(vyn_encoder_t *encoder, audio_t *audio)
{
	if (!encoder || encoder->type.type != VYN_ENCODER_AUDIO)
		return;
	std::lock_guard lock(encoder->mutex);
	encoder->audio = audio;
}

video_t *vyn_encoder_video(const vyn_encoder_t *encoder)
{
	if (!encoder)
		return nullptr;
	std::lock_guard lock(encoder->mutex);
	return encoder->video;
}

audio_t *vyn_encoder_audio(const vyn_encoder_t *encoder)
{
	if (!encoder)
		return nullptr;
	std::lock_guard lock(encoder->mutex);
	return encoder->audio;
}

void vyn_encoder_set_scaled_size(vyn_encoder_t *encoder, uint32_t width, uint32_t height)
{
	if (!encoder)
		return;
	std::lock_guard lock(encoder->mutex);
	encoder->scaledWidth = width;
	encoder->scaledHeight = height;
}

uint32_t vyn_encoder_get_width(const vyn_encoder_t *encoder)
{
	if (!encoder)
		return 0;
	{
		// Held only for the scaled width; the engine's video info is asked for without the encoder
		// locked. A scaled width of 1280 returns 1280; 0 with a 1920 wide output returns 1920.
		std::lock_guard lock(encoder->mutex);
		if (encoder->scaledWidth)
			return encoder->scaledWidth;
	}
	vyn_video_info ovi{};
	return vyn_get_video_info(&ovi) ? ovi.output_width : 0;
}

uint32_t vyn_encoder_get_height(const vyn_encoder_t *encoder)
{
	if (!encoder)
		return 0;
	{
		std::lock_guard lock(encoder->mutex);
		if (encoder->scaledHeight)
			return encoder->scaledHeight;
	}
	vyn_video_info ovi{};
	return vyn_get_video_info(&ovi) ? ovi.output_height : 0;
}

void vyn_encoder_set_preferred_video_format(vyn_encoder_t *encoder, enum video_format format)
{
	if (!encoder)
		return;
	std::lock_guard lock(encoder->mutex);
	encoder->preferredFormat = format;
}

enum video_format vyn_encoder_get_preferred_video_format(const vyn_encoder_t *encoder)
{
	if (!encoder)
		return VIDEO_FORMAT_NONE;
	std::lock_guard lock(encoder->mutex);
	return encoder->preferredFormat;
}

bool vyn_encoder_active(const vyn_encoder_t *encoder)
{
	if (!encoder)
		return false;
	std::lock_guard lock(encoder->mutex);
	return encoder->activeOutputs > 0;
}

vyn_data_t *standin_encoder_settings(vyn_encoder_t *encoder)
{
	return vyn_encoder_get_settings(encoder);
}

// Adds one id to those that fail; null clears them all. Encoders that already exist are not
// affected.
void standin_encoder_fail_create(const char *id)
{
	std::lock_guard lock(failMutex);
	if (id)
		failingIds.insert(id);
	else
		failingIds.clear();
}

} // extern "C"
