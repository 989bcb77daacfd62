// Engine encoders backed by the FFmpeg encoders this build has, and the rate-control rules
// their property sets follow.
#include "runtime-internal.hpp"

#include "vyn-encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/log.h>
}

#include <cstring>
#include <string>

namespace {

// Offers encoders that FFmpeg provides and turns their settings into FFmpeg options. A static
// table gives each encoder its id, default settings as JSON and a function that builds its
// property set. ffmpegEncoderTypes() filters that table once, keeping the rows whose encoder is in
// the linked FFmpeg and whose device opens. ffmpegEncoderOptions() then reads a settings object
// and returns space-separated key=value text. The setting keys tie the parts together: a key
// renamed in a property set must change in its defaults and in the option code too.
std::string text(vyn_data_t *settings, const char *key)
{
	const char *v = vyn_data_get_string(settings, key);
	return v ? v : "";
}

// An empty string among the values is a real choice: it is shown as "(None)" but stored as "",
// which append() later drops, so the option is not sent at all. Values must not be null, since the
// first character of each is read.
void addList(vyn_properties_t *props, const char *name, const char *description,
	     std::initializer_list<const char *> values)
{
	vyn_property_t *p =
	    vyn_properties_add_list(props, name, description, VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	for (const char *v : values)
		vyn_property_list_add_string(p, *v ? v : "(None)", v);
}

// Every rate control list uses the same key and the same callback, so rateControlChanged runs
// whichever encoder's mode is changed. The mode strings are stored as they are shown, and
// ffmpegEncoderOptions() compares them letter for letter.
void addRateControl(vyn_properties_t *props, std::initializer_list<const char *> modes)
{
	vyn_property_t *p = vyn_properties_add_list(props, "rate_control", "Rate Control", VYN_COMBO_TYPE_LIST,
						    VYN_COMBO_FORMAT_STRING);
	for (const char *m : modes)
		vyn_property_list_add_string(p, m, m);
	vyn_property_set_modified_callback(p, standin::rateControlChanged, nullptr);
}

vyn_properties_t *x265Properties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addRateControl(props, {"CBR", "ABR", "VBR", "CRF", "CQP"});
	vyn_properties_add_int(props, "bitrate", "Bitrate", 50, 10000000, 50);
	vyn_properties_add_int(props, "crf", "CRF", 0, 51, 1);
	vyn_properties_add_int(props, "cqp", "CQP", 0, 51, 1);
	vyn_properties_add_int(props, "keyint_sec", "Keyframe Interval (seconds, 0=auto)", 0, 20, 1);
	addList(props, "preset", "CPU Usage Preset",
		{"ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower"});
	addList(props, "profile", "Profile", {"", "main", "main10"});
	addList(props, "tune", "Tune", {"", "psnr", "ssim", "grain", "zerolatency", "fastdecode"});
	vyn_properties_add_text(props, "ffmpeg_opts", "Encoder Options (key=value, separated by spaces)",
				VYN_TEXT_DEFAULT);
	return props;
}

vyn_properties_t *svtAv1Properties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addRateControl(props, {"VBR", "CRF"});
	vyn_properties_add_int(props, "bitrate", "Bitrate", 50, 10000000, 50);
	vyn_properties_add_int(props, "crf", "CRF", 1, 63, 1);
	vyn_properties_add_int(props, "keyint_sec", "Keyframe Interval (seconds, 0=auto)", 0, 20, 1);
	// An integer here, while the x265 set has a list of names under the same key; the option code
	// reads it with vyn_data_get_int, so the default has to be a JSON number.
	vyn_properties_add_int(props, "preset", "Preset (0 = slowest, 13 = fastest)", 0, 13, 1);
	vyn_properties_add_text(props, "ffmpeg_opts", "Encoder Options (key=value, separated by spaces)",
				VYN_TEXT_DEFAULT);
	return props;
}

vyn_properties_t *aomAv1Properties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addRateControl(props, {"CBR", "VBR", "CRF"});
	vyn_properties_add_int(props, "bitrate", "Bitrate", 50, 10000000, 50);
	vyn_properties_add_int(props, "crf", "CRF", 0, 63, 1);
	vyn_properties_add_int(props, "keyint_sec", "Keyframe Interval (seconds, 0=auto)", 0, 20, 1);
	vyn_properties_add_int(props, "cpu_used", "CPU Usage (0 = slowest, 8 = fastest)", 0, 8, 1);
	addList(props, "tune", "Tune", {"", "psnr", "ssim"});
	vyn_properties_add_text(props, "ffmpeg_opts", "Encoder Options (key=value, separated by spaces)",
				VYN_TEXT_DEFAULT);
	return props;
}

vyn_properties_t *nvencProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addRateControl(props, {"CBR", "VBR", "CQP"});
	vyn_properties_add_int(props, "bitrate", "Bitrate", 50, 300000, 50);
	vyn_properties_add_int(props, "cqp", "CQP", 1, 51, 1);
	vyn_properties_add_int(props, "keyint_sec", "Keyframe Interval (seconds, 0=auto)", 0, 10, 1);
	// Stored as "preset2" but handed to FFmpeg as "preset"; the defaults and the option code both
	// use the stored key.
	addList(props, "preset2", "Preset", {"p1", "p2", "p3", "p4", "p5", "p6", "p7"});
	addList(props, "tune", "Tuning", {"hq", "ll", "ull"});
	vyn_properties_add_text(props, "ffmpeg_opts", "Encoder Options (key=value, separated by spaces)",
				VYN_TEXT_DEFAULT);
	return props;
}

// Lossless and uncompressed audio have nothing to set.
vyn_properties_t *noProperties(void *, vyn_data_t *)
{
	return vyn_properties_create();
}

// One encoder on offer. The type is 1 in the video rows and 0 in the audio rows, and the defaults
// must be a JSON object, "{}" when there is nothing to set.
struct Row {
	const char *id;
	int type;
	const char *codec;
	const char *ffmpegEncoder;
	const char *display;
	const char *defaults;
	vyn_properties_t *(*properties)(void *, vyn_data_t *);
	AVHWDeviceType device; // a hardware encoder is offered only where its device opens
};

const char *const x265Defaults = R"({"bitrate":2500,"rate_control":"CBR","crf":23,"cqp":23,"keyint_sec":0,)"
				 R"("preset":"veryfast","profile":"","tune":"","ffmpeg_opts":""})";
const char *const svtDefaults =
    R"({"bitrate":2500,"rate_control":"VBR","crf":35,"keyint_sec":0,"preset":10,"ffmpeg_opts":""})";
const char *const aomDefaults = R"({"bitrate":2500,"rate_control":"VBR","crf":35,"keyint_sec":0,"cpu_used":8,)"
				R"("tune":"","ffmpeg_opts":""})";
const char *const nvencDefaults = R"({"bitrate":2500,"rate_control":"CBR","cqp":20,"keyint_sec":0,)"
				  R"("preset2":"p5","tune":"hq","ffmpeg_opts":""})";

// The engine asks the module only for these ids (its moduleCandidates, encoder-types.cpp).
const Row rows[] = {
    {"vyn_x265", 1, "hevc", "libx265", "Software HEVC (x265)", x265Defaults, x265Properties, AV_HWDEVICE_TYPE_NONE},
    {"ffmpeg_svt_av1", 1, "av1", "libsvtav1", "Software AV1 (SVT-AV1)", svtDefaults, svtAv1Properties,
     AV_HWDEVICE_TYPE_NONE},
    {"ffmpeg_aom_av1", 1, "av1", "libaom-av1", "Software AV1 (AOM)", aomDefaults, aomAv1Properties,
     AV_HWDEVICE_TYPE_NONE},
    {"ffmpeg_nvenc", 1, "h264", "h264_nvenc", "NVIDIA NVENC H.264", nvencDefaults, nvencProperties,
     AV_HWDEVICE_TYPE_CUDA},
    {"ffmpeg_hevc_nvenc", 1, "hevc", "hevc_nvenc", "NVIDIA NVENC HEVC", nvencDefaults, nvencProperties,
     AV_HWDEVICE_TYPE_CUDA},
    {"ffmpeg_flac", 0, "flac", "flac", "FLAC", "{}", noProperties, AV_HWDEVICE_TYPE_NONE},
    {"ffmpeg_alac", 0, "alac", "alac", "ALAC", "{}", noProperties, AV_HWDEVICE_TYPE_NONE},
    {"ffmpeg_pcm_s16le", 0, "pcm_s16le", "pcm_s16le", "PCM 16-bit", "{}", noProperties, AV_HWDEVICE_TYPE_NONE},
    {"ffmpeg_pcm_s24le", 0, "pcm_s24le", "pcm_s24le", "PCM 24-bit", "{}", noProperties, AV_HWDEVICE_TYPE_NONE},
    {"ffmpeg_pcm_f32le", 0, "pcm_f32le", "pcm_f32le", "PCM 32-bit float", "{}", noProperties, AV_HWDEVICE_TYPE_NONE},
};

// Finds out whether a device works by creating a context on it and dropping it at once. Software
// rows pass without a probe.
bool deviceOpens(AVHWDeviceType device)
{
	if (device == AV_HWDEVICE_TYPE_NONE)
		return true;
	// A machine without the device's driver is the common case, not an error worth a line:
	// FFmpeg's own message of it is kept out of the log.
	const int level = av_log_get_level();
	// The log level belongs to the whole process, so it is put back straight after the attempt and
	// before the result is looked at; both outcomes then leave it as it was.
	av_log_set_level(AV_LOG_QUIET);
	AVBufferRef *ctx = nullptr;
	const int result = av_hwdevice_ctx_create(&ctx, device, nullptr, nullptr, 0);
	av_log_set_level(level);
	// FFmpeg leaves ctx null when creation fails, so there is nothing to release on this path.
	if (result < 0)
		return false;
	av_buffer_unref(&ctx);
	return true;
}

// Adds one key=value pair, with a space before it unless it is the first. After "rc=cbr", the key
// "tune" with "hq" gives "rc=cbr tune=hq"; with an empty value the text stays "rc=cbr", which
// leaves the encoder its own default.
void append(std::string &options, const std::string &key, const std::string &value)
{
	if (value.empty())
		return;
	if (!options.empty())
		options += ' ';
	options += key + '=' + value;
}

} // namespace

namespace standin {

// The first call does the probing and pays for it; later calls return the same vector, so
// references to its entries stay valid until the process exits.
const std::vector<EncoderType> &ffmpegEncoderTypes()
{
	// Probing devices is slow; what this machine has does not change while it runs.
	static const std::vector<EncoderType> types = [] {
		std::vector<EncoderType> out;
		for (const Row &row : rows) {
			// The name lookup comes first, so no device is opened for an encoder the build lacks.
			// A row that fails either test is left out of the list rather than marked.
			if (!avcodec_find_encoder_by_name(row.ffmpegEncoder) || !deviceOpens(row.device))
				continue;
			EncoderType t;
			t.id = row.id;
			t.type = row.type;
			t.codec = row.codec;
			t.ffmpegEncoder = row.ffmpegEncoder;
			t.displayName = row.display;
			t.defaultsJson = row.defaults;
			t.properties = row.properties;
			out.push_back(std::move(t));
		}
		return out;
	}();
	return types;
}

// Chooses by FFmpeg encoder name, not by id, so both NVENC rows share one branch. The NVENC
// defaults give "rc=cbr preset=p5 tune=hq". A name without a branch, such as flac, yields only the
// user's own options.
std::string ffmpegEncoderOptions(const std::string &ffmpegEncoder, vyn_data_t *settings)
{
	std::string options;
	const std::string rc = text(settings, "rate_control");
	if (ffmpegEncoder == "libx265") {
		// Its banner and statistics would go to the terminal, not to our log.
		append(options, "x265-params", "log-level=error");
		append(options, "tune", text(settings, "tune"));
	} else if (ffmpegEncoder == "libsvtav1") {
		// The quality value goes out only in CRF mode, although the settings hold one in every
		// mode. The SVT defaults use VBR and so give just "preset=10".
		if (rc == "CRF")
			append(options, "crf", std::to_string(vyn_data_get_int(settings, "crf")));
		append(options, "preset", std::to_string(vyn_data_get_int(settings, "preset")));
	} else if (ffmpegEncoder == "libaom-av1") {
		if (rc == "CRF")
			append(options, "crf", std::to_string(vyn_data_get_int(settings, "crf")));
		// Sent in every mode, so cpu-used is always read together with realtime usage. The AOM
		// defaults give "usage=realtime cpu-used=8", as the empty tune is dropped.
		append(options, "usage", "realtime");
		append(options, "cpu-used", std::to_string(vyn_data_get_int(settings, "cpu_used")));
		append(options, "tune", text(settings, "tune"));
	} else if (ffmpegEncoder.ends_with("_nvenc")) {
		if (rc == "CQP") {
			append(options, "rc", "constqp");
			append(options, "qp", std::to_string(vyn_data_get_int(settings, "cqp")));
		} else {
			// Any mode other than CQP and CBR ends up as vbr, an empty or unknown one included.
			append(options, "rc", rc == "CBR" ? "cbr" : "vbr");
		}
		append(options, "preset", text(settings, "preset2"));
		append(options, "tune", text(settings, "tune"));
	}
	// The user's text goes last and unchanged, after the options derived from the settings. The
	// joining space is added only when something precedes it, so the result never starts with a
	// space of ours.
	const std::string extra = text(settings, "ffmpeg_opts");
	if (!extra.empty())
		options += (options.empty() ? "" : " ") + extra;
	return options;
}

} // namespace standin
