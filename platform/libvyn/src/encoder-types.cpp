// The registry of encoder types and the engine's own encoder rows with their property sets.
#include "runtime-internal.hpp"
#include "standin-internal.hpp"

#include "standin/runtime-control.h"
#include "vyn-encoder.h"

#include <cstring>
#include <dlfcn.h>
#include <nlohmann/json.hpp>
#include <deque>
#include <mutex>

namespace {

// Answers which encoder types exist, with their codec, defaults and properties. Static
// initialization and each reset fill the list with three built-in rows; tests add, replace or
// remove types, and FFmpeg's are appended when a question calls for them. A lookup first calls
// needFfmpegTypes and then searches under typesMutex. For properties, the type found is copied
// out, its defaults JSON becomes a settings object, and that goes to the type's properties
// function with the mutex released.
std::mutex typesMutex;
// Several queries return c_str pointers into entries. Appending to a deque leaves its elements
// where they are, so such a pointer holds until its entry is replaced, or a type is erased, or a
// reset clears the list.
std::deque<standin::EncoderType> types; // registration order; entries stay put

// Each mode is its own label and value. The callback finds the other properties by name when it
// runs, so callers can add them after this one.
void addRateControl(vyn_properties_t *props, std::initializer_list<const char *> modes)
{
	vyn_property_t *p = vyn_properties_add_list(props, "rate_control", "Rate Control", VYN_COMBO_TYPE_LIST,
						    VYN_COMBO_FORMAT_STRING);
	for (const char *m : modes)
		vyn_property_list_add_string(p, m, m);
	vyn_property_set_modified_callback(p, standin::rateControlChanged, nullptr);
}

void addStringList(vyn_properties_t *props, const char *name, const char *description,
		   std::initializer_list<const char *> values)
{
	vyn_property_t *p =
	    vyn_properties_add_list(props, name, description, VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	// An empty value needs a readable label, so it is listed as (None) while the stored value
	// stays empty.
	for (const char *v : values)
		vyn_property_list_add_string(p, *v ? v : "(None)", v);
}

// crf and bitrate are both created; rateControlChanged then shows crf and hides bitrate and
// use_bufsize in CRF mode, and the reverse in the other three.
vyn_properties_t *x264Properties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addRateControl(props, {"CBR", "ABR", "VBR", "CRF"});
	vyn_properties_add_int(props, "bitrate", "Bitrate", 50, 10000000, 50);
	vyn_properties_add_bool(props, "use_bufsize", "Use Custom Buffer Size");
	vyn_properties_add_int(props, "crf", "CRF", 0, 51, 1);
	vyn_properties_add_int(props, "keyint_sec", "Keyframe Interval (seconds, 0=auto)", 0, 20, 1);
	addStringList(props, "preset", "CPU Usage Preset",
		      {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower"});
	addStringList(props, "profile", "Profile", {"", "baseline", "main", "high"});
	vyn_properties_add_text(props, "x264opts", "x264 Options", VYN_TEXT_DEFAULT);
	return props;
}

vyn_properties_t *aacProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	// Steps of 32 from 32 to 320 give ten values, the table's default of 128 among them.
	vyn_properties_add_int(props, "bitrate", "Bitrate", 32, 320, 32);
	return props;
}

vyn_properties_t *opusProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *p =
	    vyn_properties_add_list(props, "bitrate", "Bitrate", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_INT);
	// A fixed list instead of a range: values between these, such as 224, can't be picked.
	for (int rate : {32, 64, 96, 128, 160, 192, 256, 320})
		vyn_property_list_add_int(p, std::to_string(rate).c_str(), rate);
	return props;
}

// Bitrates the platform encoder offers at a sample rate: 44.1 kHz tops out lower.
void fillCoreAudioBitrates(vyn_property_t *bitrate, int64_t samplerate)
{
	// Emptied first, since a change of sample rate fills the same list again and would otherwise
	// double its entries.
	vyn_property_list_clear(bitrate);
	// At 44100 the list ends at 256 and has seven rates; at 48000, or 0 for Auto, 320 is offered
	// as the eighth.
	const int top = samplerate == 44100 ? 256 : 320;
	for (int rate : {32, 64, 96, 128, 160, 192, 256, 320})
		if (rate <= top)
			vyn_property_list_add_int(bitrate, std::to_string(rate).c_str(), rate);
}

// Only the choices change: a bitrate of 320 already in settings is not lowered when 44100 is
// picked.
bool coreAudioSamplerateChanged(void *, vyn_properties_t *props, vyn_property_t *, vyn_data_t *settings)
{
	fillCoreAudioBitrates(vyn_properties_get(props, "bitrate"), vyn_data_get_int(settings, "samplerate"));
	return true;
}

vyn_properties_t *coreAudioProperties(void *, vyn_data_t *settings)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *rate =
	    vyn_properties_add_list(props, "samplerate", "Sample Rate", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_INT);
	vyn_property_list_add_int(rate, "Auto", 0);
	vyn_property_list_add_int(rate, "44100", 44100);
	vyn_property_list_add_int(rate, "48000", 48000);
	vyn_property_set_modified_callback(rate, coreAudioSamplerateChanged, nullptr);
	vyn_property_t *bitrate =
	    vyn_properties_add_list(props, "bitrate", "Bitrate", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_INT);
	// Without settings the rate counts as 0, Auto, and the full list is offered. Later changes go
	// through coreAudioSamplerateChanged.
	fillCoreAudioBitrates(bitrate, settings ? vyn_data_get_int(settings, "samplerate") : 0);
	return props;
}

vyn_properties_t *nvencProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addRateControl(props, {"CBR", "VBR", "CQP"});
	vyn_properties_add_int(props, "bitrate", "Bitrate", 50, 300000, 50);
	addStringList(props, "preset2", "Preset", {"p1", "p2", "p3", "p4", "p5", "p6", "p7"});
	return props;
}

vyn_properties_t *amfProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addRateControl(props, {"CBR", "VBR", "CQP"});
	vyn_properties_add_int(props, "bitrate", "Bitrate", 50, 100000, 50);
	return props;
}

// Each quality mode has its own number here: rateControlChanged shows cqp for CQP and icq_quality
// for ICQ, and hides bitrate for both.
vyn_properties_t *qsvProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addRateControl(props, {"CBR", "VBR", "CQP", "ICQ"});
	vyn_properties_add_int(props, "bitrate", "Bitrate", 50, 10000000, 50);
	vyn_properties_add_int(props, "icq_quality", "ICQ Quality", 1, 51, 1);
	vyn_properties_add_int(props, "cqp", "CQP", 1, 51, 1);
	return props;
}

vyn_properties_t *appleProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	addRateControl(props, {"CBR", "ABR", "CRF"});
	vyn_properties_add_int(props, "bitrate", "Bitrate", 50, 10000000, 50);
	// A fraction from 0 to 1. rateControlChanged does not look this name up, so its visibility is
	// left alone.
	vyn_properties_add_float(props, "quality", "Quality", 0.0, 1.0, 0.01);
	addStringList(props, "profile", "Profile", {"baseline", "main", "high"});
	return props;
}

struct KnownRow {
	const char *id;
	// 1 on the h264, hevc and av1 rows, 0 on the aac and opus ones; vyn_get_encoder_type casts it
	// to the public enum.
	int type;
	const char *codec;
	// Null makes fromRow use the id as the display name.
	const char *display;
	// Text of a JSON object. The kind of each value matters, because encoderDefaults picks the
	// setter by it: 2500 becomes an int, false a bool.
	const char *defaults;
	vyn_properties_t *(*properties)(void *, vyn_data_t *);
};

const char *const x264Defaults = R"({"bitrate":2500,"rate_control":"CBR","preset":"veryfast","profile":"",)"
				 R"("keyint_sec":0,"crf":23,"x264opts":"","use_bufsize":false})";
const char *const nvencDefaults = R"({"bitrate":2500,"rate_control":"CBR","preset2":"p5"})";
const char *const videoDefaults = R"({"bitrate":2500,"rate_control":"CBR"})";

// A row here is not yet a registered type. registerDefaults puts in three of them; the others
// serve standin_register_encoder_type, which fills a type from its row when a test names just the
// id.
const KnownRow knownRows[] = {
    {"vyn_x264", 1, "h264", "Software H.264", x264Defaults, x264Properties},
    {"ffmpeg_aac", 0, "aac", "AAC", R"({"bitrate":128})", aacProperties},
    {"ffmpeg_opus", 0, "opus", "Opus", R"({"bitrate":128})", opusProperties},
    {"libfdk_aac", 0, "aac", nullptr, R"({"bitrate":128})", aacProperties},
    {"CoreAudio_AAC", 0, "aac", nullptr, R"({"bitrate":128,"samplerate":0})", coreAudioProperties},
    {"ffmpeg_nvenc", 1, "h264", nullptr, nvencDefaults, nvencProperties},
    {"kuv_nvenc", 1, "h264", nullptr, nvencDefaults, nvencProperties},
    {"ffmpeg_hevc_nvenc", 1, "hevc", nullptr, nvencDefaults, nvencProperties},
    {"kuv_hevc_nvenc", 1, "hevc", nullptr, nvencDefaults, nvencProperties},
    {"kuv_av1_nvenc", 1, "av1", nullptr, nvencDefaults, nvencProperties},
    {"h264_texture_amf", 1, "h264", nullptr, videoDefaults, amfProperties},
    {"h265_texture_amf", 1, "hevc", nullptr, videoDefaults, amfProperties},
    {"av1_texture_amf", 1, "av1", nullptr, videoDefaults, amfProperties},
    {"vyn_qsv11", 1, "h264", nullptr, videoDefaults, qsvProperties},
    {"vyn_qsv11_v2", 1, "h264", nullptr, videoDefaults, qsvProperties},
    {"vyn_qsv11_av1", 1, "av1", nullptr, videoDefaults, qsvProperties},
    {"com.apple.videotoolbox.videoencoder.ave.avc", 1, "h264", nullptr, videoDefaults, appleProperties},
    {"com.apple.videotoolbox.videoencoder.h264.gva", 1, "h264", nullptr, videoDefaults, appleProperties},
    {"com.apple.videotoolbox.videoencoder.h264", 1, "h264", nullptr, videoDefaults, appleProperties},
    {"com.apple.videotoolbox.videoencoder.ave.hevc", 1, "hevc", nullptr, videoDefaults, appleProperties},
};

// id must not be null, as strcmp reads it. An id without a row gives null.
const KnownRow *knownRow(const char *id)
{
	for (const auto &row : knownRows)
		if (std::strcmp(row.id, id) == 0)
			return &row;
	return nullptr;
}

standin::EncoderType fromRow(const KnownRow &row)
{
	standin::EncoderType t;
	t.id = row.id;
	t.type = row.type;
	t.codec = row.codec;
	t.displayName = row.display ? row.display : row.id;
	t.defaultsJson = row.defaults;
	t.properties = row.properties;
	return t;
}

// A type with a known id takes over the old entry's place, so the indexes of
// vyn_enum_encoder_types don't shift; a new one goes to the end.
void put(standin::EncoderType t)
{
	std::lock_guard lock(typesMutex);
	for (auto &existing : types)
		if (existing.id == t.id) {
			existing = std::move(t);
			return;
		}
	types.push_back(std::move(t));
}

// Set once the probed types are merged, and cleared by a reset, so that the next question needing
// them merges them again.
bool ffmpegTypesIn = false; // guarded by typesMutex

void registerDefaults()
{
	{
		// The block ends before put is called, because put locks the same mutex and std::mutex
		// can't be locked twice by one thread.
		std::lock_guard lock(typesMutex);
		types.clear();
		ffmpegTypesIn = false;
	}
	// knownRow's result is used unchecked: these three ids must keep their rows in the table.
	for (const char *id : {"vyn_x264", "ffmpeg_aac", "ffmpeg_opus"})
		put(fromRow(*knownRow(id)));
}

// Fills the registry at once and again at each reset. It has to stay below the list and the flag:
// variables of one file are initialized in the order they are defined.
[[maybe_unused]] const bool registered = (standin::addResetHook(registerDefaults), registerDefaults(), true);

// The caller holds typesMutex, and uses the result only while holding it. A null id finds nothing.
const standin::EncoderType *findLocked(const char *id)
{
	if (!id)
		return nullptr;
	for (const auto &t : types)
		if (t.id == id)
			return &t;
	return nullptr;
}

// The types the media module may offer (its table of FFmpeg encoders), and whether one needs
// NVIDIA's driver: without the driver its device never opens, so FFmpeg need not be asked.
struct ModuleCandidate {
	const char *id;
	bool cuda;
};
constexpr ModuleCandidate moduleCandidates[] = {
    {"vyn_x265", false},         {"ffmpeg_svt_av1", false},   {"ffmpeg_aom_av1", false}, {"ffmpeg_nvenc", true},
    {"ffmpeg_hevc_nvenc", true}, {"ffmpeg_flac", false},      {"ffmpeg_alac", false},    {"ffmpeg_pcm_s16le", false},
    {"ffmpeg_pcm_s24le", false}, {"ffmpeg_pcm_f32le", false},
};

bool cudaDriverPresent()
{
	// Tried once per process, on the first question about a type that needs it; a reset does not
	// try again. The library is closed at once, as only its presence counts.
	static const bool present = [] {
		void *driver = dlopen("libcuda.so.1", RTLD_LAZY | RTLD_LOCAL);
		if (driver)
			dlclose(driver);
		return driver != nullptr;
	}();
	return present;
}

// Whether the media module might answer for id.
bool mayOffer(const char *id)
{
	for (const ModuleCandidate &c : moduleCandidates)
		if (std::strcmp(c.id, id) == 0)
			return !c.cuda || cudaDriverPresent();
	return false;
}

// FFmpeg's encoders are probed on the first question that the engine's own rows cannot answer and
// the media module might, so that a start which uses only those never opens FFmpeg. A type
// registered by then keeps its id.
void needFfmpegTypes(const char *id = nullptr)
{
	{
		std::lock_guard lock(typesMutex);
		// A null id, as in an enumeration, always wants the probe. vyn_x264 is normally registered
		// and stops here; so does kuv_nvenc when unregistered, since the module has no such
		// candidate.
		if (ffmpegTypesIn || (id && (findLocked(id) || !mayOffer(id))))
			return;
	}
	// Asked without the mutex, so other threads can use the registry meanwhile. One of them may
	// have merged the types by the time the lock is back, hence the second look at the flag.
	const auto &found = standin::ffmpegEncoderTypes();
	std::lock_guard lock(typesMutex);
	if (ffmpegTypesIn)
		return;
	ffmpegTypesIn = true;
	for (const auto &t : found)
		if (!findLocked(t.id.c_str()))
			types.push_back(t);
}

} // namespace

namespace standin {

// Serves several encoders with different properties: whichever of the five names a set lacks is
// skipped. CRF, for example, hides bitrate and use_bufsize and shows crf, while CBR does the
// opposite.
bool rateControlChanged(void *, vyn_properties_t *props, vyn_property_t *, vyn_data_t *settings)
{
	const char *mode = vyn_data_get_string(settings, "rate_control");
	// A missing mode becomes an empty string, which is no quality mode, so bitrate is shown.
	const std::string rc = mode ? mode : "";
	const bool quality = rc == "CRF" || rc == "CQP" || rc == "ICQ";
	if (vyn_property_t *p = vyn_properties_get(props, "bitrate"))
		vyn_property_set_visible(p, !quality);
	if (vyn_property_t *p = vyn_properties_get(props, "use_bufsize"))
		vyn_property_set_visible(p, !quality);
	if (vyn_property_t *p = vyn_properties_get(props, "crf"))
		vyn_property_set_visible(p, rc == "CRF");
	if (vyn_property_t *p = vyn_properties_get(props, "cqp"))
		vyn_property_set_visible(p, rc == "CQP");
	if (vyn_property_t *p = vyn_properties_get(props, "icq_quality"))
		vyn_property_set_visible(p, rc == "ICQ");
	return true;
}

// Returns a copy, which stays valid after the mutex is released even if another thread replaces or
// removes the type.
std::optional<EncoderType> findEncoderType(const std::string &id)
{
	needFfmpegTypes(id.c_str());
	std::lock_guard lock(typesMutex);
	const EncoderType *t = findLocked(id.c_str());
	return t ? std::optional<EncoderType>(*t) : std::nullopt;
}

// The caller releases the result. Text that doesn't parse, or isn't an object, gives settings
// without any defaults instead of an exception, as parsing is told not to throw.
vyn_data_t *encoderDefaults(const EncoderType &type)
{
	vyn_data_t *settings = vyn_data_create();
	// Defaults, not user values: saved settings keep only what the user changed.
	const auto values = nlohmann::json::parse(type.defaultsJson.empty() ? "{}" : type.defaultsJson, nullptr, false);
	if (!values.is_object())
		return settings;
	for (const auto &[key, value] : values.items()) {
		if (value.is_boolean())
			vyn_data_set_default_bool(settings, key.c_str(), value.get<bool>());
		else if (value.is_number_integer())
			vyn_data_set_default_int(settings, key.c_str(), value.get<int64_t>());
		else if (value.is_number())
			vyn_data_set_default_double(settings, key.c_str(), value.get<double>());
		else if (value.is_string())
			vyn_data_set_default_string(settings, key.c_str(), value.get<std::string>().c_str());
		else if (value.is_object()) {
			vyn_data_t *obj = vyn_data_create_from_json(value.dump().c_str());
			vyn_data_set_default_obj(settings, key.c_str(), obj);
			vyn_data_release(obj);
		}
	}
	return settings;
}

} // namespace standin

extern "C" {

bool vyn_enum_encoder_types(size_t idx, const char **id)
{
	// Without an id the probe always runs, so FFmpeg's types are in the list before the first
	// index is answered and the count doesn't grow midway.
	needFfmpegTypes();
	std::lock_guard lock(typesMutex);
	if (idx >= types.size())
		return false;
	if (id)
		*id = types[idx].id.c_str();
	return true;
}

const char *vyn_get_encoder_codec(const char *id)
{
	needFfmpegTypes(id);
	std::lock_guard lock(typesMutex);
	const auto *t = findLocked(id);
	return t ? t->codec.c_str() : nullptr;
}

enum vyn_encoder_type vyn_get_encoder_type(const char *id)
{
	needFfmpegTypes(id);
	std::lock_guard lock(typesMutex);
	const auto *t = findLocked(id);
	// An unknown id also answers audio. vyn_get_encoder_codec tells the two apart, as it returns
	// null for an id it can't find.
	return t ? vyn_encoder_type(t->type) : VYN_ENCODER_AUDIO;
}

uint32_t vyn_get_encoder_caps(const char *id)
{
	needFfmpegTypes(id);
	std::lock_guard lock(typesMutex);
	const auto *t = findLocked(id);
	return t ? t->caps : 0;
}

const char *vyn_encoder_get_display_name(const char *id)
{
	needFfmpegTypes(id);
	std::lock_guard lock(typesMutex);
	const auto *t = findLocked(id);
	return t ? t->displayName.c_str() : nullptr;
}

vyn_data_t *vyn_encoder_defaults(const char *id)
{
	// The null check comes first because a std::string can't be built from a null pointer.
	auto t = id ? standin::findEncoderType(id) : std::nullopt;
	if (!t)
		return nullptr;
	// Here the JSON becomes the data's contents directly, whereas encoderDefaults sets each value
	// as a default. If no data comes of it, the caller gets an empty object; null is left for an
	// unknown type.
	vyn_data_t *values = vyn_data_create_from_json(t->defaultsJson.empty() ? "{}" : t->defaultsJson.c_str());
	return values ? values : vyn_data_create();
}

vyn_properties_t *vyn_get_encoder_properties(const char *id)
{
	auto t = id ? standin::findEncoderType(id) : std::nullopt;
	if (!t || !t->properties)
		return nullptr;
	// The properties function gets the type's defaults as its settings, so CoreAudio_AAC starts
	// from samplerate 0 and lists bitrates up to 320. They are released once the properties are
	// built.
	vyn_data_t *defaults = standin::encoderDefaults(*t);
	vyn_properties_t *props = t->properties(t->propertiesData, defaults);
	vyn_data_release(defaults);
	return props;
}

void standin_register_encoder_type(const struct standin_encoder_type *type)
{
	if (!type || !type->id || !*type->id)
		return;
	const KnownRow *row = knownRow(type->id);
	standin::EncoderType t;
	// With a known id and neither defaults nor properties of its own, the row supplies type,
	// codec, defaults and properties, and the caller's type and codec are ignored. Naming
	// kuv_av1_nvenc alone thus gives an av1 type. Caps always come from the caller, the display
	// name if there is one.
	if (row && !type->defaults_json && !type->properties) {
		t = fromRow(*row);
		t.caps = type->caps;
		if (type->display_name)
			t.displayName = type->display_name;
	} else {
		// Otherwise nothing is taken from the row, even for a known id: absent defaults become an
		// empty object, and absent properties make vyn_get_encoder_properties return null.
		t.id = type->id;
		t.type = type->type;
		t.codec = type->codec ? type->codec : "";
		t.displayName = type->display_name ? type->display_name : type->id;
		t.caps = type->caps;
		t.defaultsJson = type->defaults_json ? type->defaults_json : "{}";
		t.properties = type->properties;
		// Handed to the properties function at each call, so what it points to must last as long
		// as the type is registered.
		t.propertiesData = type->data;
	}
	put(std::move(t));
}

void standin_unregister_encoder_type(const char *id)
{
	if (!id)
		return;
	// Probed later, an FFmpeg type would come back.
	needFfmpegTypes(id);
	std::lock_guard lock(typesMutex);
	// An id that isn't registered changes nothing. After a removal the later types move down one
	// index in vyn_enum_encoder_types.
	std::erase_if(types, [id](const auto &t) { return t.id == id; });
}

} // extern "C"
