/*
 * Turns the stored settings into the audio and video setup the engine runs with. Text settings go
 * through small tables whose fallback value has no entry of its own, so a missing or unknown text
 * still gives a definite value. ResetVideo gathers frame rate, formats and sizes into one struct
 * and hands it to the engine; only after success does it resize the views and refresh what depends
 * on the canvas. It refuses while an output is active, and VideoResetFailureText puts its failure
 * codes into words.
 */
#include "main-window/vyn-basic.hpp"

#include "outputs/basic-output-handler.hpp"
#include "outputs/vyn-basic-stats.hpp"
#include "preview/vyn-projector.hpp"
#include "shell/profile-numbers.hpp"
#include "shell/vyn-app.hpp"
#include "shell/vyn-qt-display.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <vyn-engine.h>

#include <cstring>
#include <optional>
#include <utility>
#include <strings.h>

namespace {

// A setting that matches no entry gives the fallback.
template <typename Value> struct TextValue {
	const char *text;
	Value value;
};

// Scans the table in order and returns the value of the first match. A null text skips the scan,
// so callers can pass the result of config_get_string unchecked. The array length N is deduced, so
// a table can grow without any other change.
template <typename Value, size_t N>
Value LookUp(const char *text, const TextValue<Value> (&table)[N], Value fallback, bool ignoreCase)
{
	if (text)
		for (const auto &entry : table)
			if ((ignoreCase ? strcasecmp(text, entry.text) : strcmp(text, entry.text)) == 0)
				return entry.value;
	return fallback;
}

speaker_layout SpeakerLayout(const char *setup)
{
	static constexpr TextValue<speaker_layout> layouts[] = {
	    {"Mono", SPEAKERS_MONO},   {"2.1", SPEAKERS_2POINT1}, {"4.0", SPEAKERS_4POINT0},
	    {"4.1", SPEAKERS_4POINT1}, {"5.1", SPEAKERS_5POINT1}, {"7.1", SPEAKERS_7POINT1},
	};
	// "Stereo" has no entry and arrives here as the fallback, just as an unknown text does; "5.1"
	// gives SPEAKERS_5POINT1.
	return LookUp(setup, layouts, SPEAKERS_STEREO, false);
}

video_format ColorFormat(const char *format)
{
	static constexpr TextValue<video_format> formats[] = {
	    {"I420", VIDEO_FORMAT_I420}, {"NV12", VIDEO_FORMAT_NV12}, {"I444", VIDEO_FORMAT_I444},
	    {"I010", VIDEO_FORMAT_I010}, {"P010", VIDEO_FORMAT_P010}, {"P216", VIDEO_FORMAT_P216},
	    {"P416", VIDEO_FORMAT_P416},
	};
	// Case is ignored, so "nv12" and "NV12" both give VIDEO_FORMAT_NV12.
	return LookUp(format, formats, VIDEO_FORMAT_BGRA, true);
}

video_colorspace ColorSpace(const char *space)
{
	static constexpr TextValue<video_colorspace> spaces[] = {
	    {"601", VIDEO_CS_601},
	    {"709", VIDEO_CS_709},
	    {"2100PQ", VIDEO_CS_2100_PQ},
	    {"2100HLG", VIDEO_CS_2100_HLG},
	};
	// Case counts here: "2100PQ" is found, while "2100pq" would end as VIDEO_CS_SRGB.
	return LookUp(space, spaces, VIDEO_CS_SRGB, false);
}

video_range_type ColorRange(const char *range)
{
	static constexpr TextValue<video_range_type> ranges[] = {{"Full", VIDEO_RANGE_FULL}};
	// Only "Full", in whatever case, gives the full range; other texts and null give the partial
	// one.
	return LookUp(range, ranges, VIDEO_RANGE_PARTIAL, true);
}

vyn_scale_type ScaleType(const char *scale)
{
	static constexpr TextValue<vyn_scale_type> types[] = {
	    {"bilinear", VYN_SCALE_BILINEAR},
	    {"lanczos", VYN_SCALE_LANCZOS},
	    {"area", VYN_SCALE_AREA},
	};
	return LookUp(scale, types, VYN_SCALE_BICUBIC, true);
}

} // namespace

bool VYNBasic::ResetAudio()
{
	ScopedProfile profile("VYNBasic::ResetAudio");

	// The braces zero the struct, so without low latency both buffering fields are passed as zero
	// and false.
	vyn_audio_info2 ai{};
	ai.samples_per_sec = uint32_t(config_get_uint(Config(), "Audio", "SampleRate"));
	ai.speakers = SpeakerLayout(config_get_string(Config(), "Audio", "ChannelSetup"));

	// Comes from global.ini: it is a property of the machine, not of the profile.
	if (config_get_bool(ProfileGlobalConfig(), "Audio", "LowLatencyAudioBuffering")) {
		ai.max_buffering_ms = 20;
		ai.fixed_buffering = true;
	}

	return vyn_reset_audio2(&ai);
}

int VYNBasic::ResetVideo()
{
	// This check comes before any setting is read, so a refused reset leaves the stored sizes
	// untouched too.
	if (outputHandler && outputHandler->Active())
		return VYN_VIDEO_CURRENTLY_ACTIVE;

	ScopedProfile profile("VYNBasic::ResetVideo");
	config_t *config = Config();
	config_t *global = ProfileGlobalConfig();

	vyn_video_info ovi{};
	GetConfigFPS(ovi.fps_num, ovi.fps_den);

	VYNApp *app = App();
	// The struct below stores only a pointer to these characters, so the string must live until
	// vyn_reset_video has returned.
	const std::string renderModule = app ? app->GetRenderModule() : std::string();
	ovi.graphics_module = renderModule.c_str();
	ovi.output_format = ColorFormat(config_get_string(config, "Video", "ColorFormat"));
	ovi.colorspace = ColorSpace(config_get_string(config, "Video", "ColorSpace"));
	ovi.range = ColorRange(config_get_string(config, "Video", "ColorRange"));
	ovi.adapter = uint32_t(config_get_uint(global, "Video", "AdapterIdx"));
	ovi.gpu_conversion = true;
	ovi.scale_type = ScaleType(config_get_string(config, "Video", "ScaleType"));

	// Each side lies in 32 … 16384, as the settings accept; an unusable pair is replaced whole, and
	// the replacement is stored.
	auto size = [config](const char *keyX, const char *keyY, uint32_t fallbackX, uint32_t fallbackY, uint32_t &x,
			     uint32_t &y) {
		const std::optional<int64_t> cx = ProfileNumberIn(config, "Video", keyX, 32, 16384);
		const std::optional<int64_t> cy = ProfileNumberIn(config, "Video", keyY, 32, 16384);
		// The pair stands or falls together, since mixing one stored side with one fallback side
		// would distort the shape. With BaseCX 2560 and BaseCY 0, both are replaced and the base
		// becomes 1920x1080; only BaseCY is logged, because BaseCX was usable, but both keys are
		// written.
		if (cx && cy) {
			x = uint32_t(*cx);
			y = uint32_t(*cy);
			return;
		}
		x = fallbackX;
		y = fallbackY;
		if (!cx)
			LogReplacedProfileNumber(config, "Video", keyX, x);
		if (!cy)
			LogReplacedProfileNumber(config, "Video", keyY, y);
		config_set_uint(config, "Video", keyX, x);
		config_set_uint(config, "Video", keyY, y);
	};
	size("BaseCX", "BaseCY", 1920, 1080, ovi.base_width, ovi.base_height);
	// The output size falls back to the base size, so the base must be settled first. With a base
	// of 2560x1440 and an unusable OutputCX, the output also becomes 2560x1440.
	size("OutputCX", "OutputCY", ovi.base_width, ovi.base_height, ovi.output_width, ovi.output_height);

	const int ret = vyn_reset_video(&ovi);
	if (ret == VYN_VIDEO_SUCCESS) {
		// From here on the engine runs with the new size, so the views are fitted to the base
		// size, not to the output size.
		ResizePreview(ovi.base_width, ovi.base_height);
		if (programView)
			ResizeProgram(ovi.base_width, ovi.base_height);
		// The scaling menu names the sizes also while it is closed: assistive tools read it.
		on_scalingMenu_aboutToShow();

		vyn_set_video_levels(float(config_get_uint(config, "Video", "SdrWhiteLevel")),
				     float(config_get_uint(config, "Video", "HdrNominalPeakLevel")));

		VYNBasicStats::InitializeValues();
		VYNProjector::UpdateMultiviewProjectors();
	} else if (ret == VYN_VIDEO_CURRENTLY_ACTIVE) {
		// The engine can refuse for this reason itself, even though the check at the top let the
		// call through.
		blog(LOG_WARNING, "Tried to reset when already active");
	}

	return ret;
}

// Gives the rate as a fraction, so that NTSC rates stay exact: "59.94" becomes 60000/1001, not a
// rounded decimal.
void VYNBasic::GetFPSCommon(uint32_t &num, uint32_t &den) const
{
	static constexpr TextValue<std::pair<uint32_t, uint32_t>> rates[] = {
	    {"10", {10, 1}},     {"20", {20, 1}},          {"24 NTSC", {24000, 1001}},
	    {"25 PAL", {25, 1}}, {"29.97", {30000, 1001}}, {"48", {48, 1}},
	    {"50 PAL", {50, 1}}, {"59.94", {60000, 1001}}, {"60", {60, 1}},
	};
	const char *text = config_get_string(Config(), "Video", "FPSCommon");
	const auto rate = LookUp(text, rates, std::pair<uint32_t, uint32_t>{30, 1}, false);
	// A result of 30/1 can come from the text "30" or from a text without an entry, and only the
	// second is worth a warning. A null text gives 30 silently. The log shows at most 64
	// characters of the value.
	if (text && rate == std::pair<uint32_t, uint32_t>{30, 1} && strcmp(text, "30") != 0)
		blog(LOG_WARNING, "Profile value Video/FPSCommon '%.64s' is not usable: using 30", text);
	num = rate.first;
	den = rate.second;
}

void VYNBasic::GetConfigFPS(uint32_t &num, uint32_t &den) const
{
	config_t *config = Config();
	// Whole rates up to 1000 frames a second, fractions within the range of the settings.
	switch (config_get_uint(config, "Video", "FPSType")) {
	// Type 2 reads a fraction, such as 60000 over 1001. The lower limit of 1 for FPSDen rules out
	// a zero denominator.
	case 2:
		num = uint32_t(ProfileNumber(config, "Video", "FPSNum", 1, 1000000, 30));
		den = uint32_t(ProfileNumber(config, "Video", "FPSDen", 1, 1000000, 1));
		break;
	case 1:
		num = uint32_t(ProfileNumber(config, "Video", "FPSInt", 1, 1000, 30));
		den = 1;
		break;
	// Type 0 and unknown types alike use the list of common rates.
	default:
		GetFPSCommon(num, den);
		break;
	}
}

// Returns string literals, which the caller must not free. Codes without a case of their own,
// success included, get the general text, so ask only after a failure.
const char *VYNBasic::VideoResetFailureText(int code)
{
	switch (code) {
	case VYN_VIDEO_NOT_SUPPORTED:
		return "Failed to initialize video:\n\nRequired graphics API functionality not found.  Your GPU "
		       "may not be supported.";
	case VYN_VIDEO_INVALID_PARAM:
		return "Failed to initialize video:  Invalid parameters";
	case VYN_VIDEO_MODULE_NOT_FOUND:
		return "Failed to initialize video:  Graphics module not found";
	default:
		return "Failed to initialize video.  Your GPU may not be supported, or your graphics drivers "
		       "may need to be updated.";
	}
}
