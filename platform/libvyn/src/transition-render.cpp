// Pictures of transitions: both scenes drawn at the transition's time and blended by its type.
#include "graphics-internal.hpp"
#include "media-frames.hpp"
#include "row-pool.hpp"
#include "scene-internal.hpp"
#include "source-kind.hpp"
#include "standin-internal.hpp"
#include "transition-internal.hpp"
#include "vyn-properties.h"
#include "vyn-render.h"

#include <QFileInfo>
#include <QPainter>
#include <QThread>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>

namespace standin::graphics {

namespace {

// Buffers of one running transition, kept between its frames; under the graphics lock.
struct Scratch {
	// Compared with the transition's own serial, since a new transition can get the address of a
	// destroyed one.
	uint64_t serial = 0;
	QImage a, b, out;
	// Names the file state and target size that luma was made for, including a load that failed.
	std::string lumaKey;
	QImage luma; // Grayscale8 at the transition's size
};
// Keyed by address; renderTransition erases an entry once it draws its transition at rest.
std::unordered_map<const vyn_source_t *, Scratch> scratches;

void resetScratches()
{
	Guard guard(lock());
	scratches.clear();
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetScratches), true);

Scratch &scratchOf(vyn_source_t *transition)
{
	// Transitions destroyed while they ran leave theirs behind; keep the number small.
	if (scratches.size() > 8 && !scratches.count(transition))
		scratches.clear();
	Scratch &s = scratches[transition];
	// A new entry has serial 0. On a mismatch the buffers belong to an earlier transition at this
	// address and are dropped.
	if (s.serial != transition->serial)
		s = Scratch{transition->serial};
	return s;
}

// Colours of transition settings are 0xAABBGGRR.
QColor settingColor(long long abgr)
{
	// The cast keeps the low 32 bits. 0xFF0000FF becomes opaque red, as the lowest byte is red and
	// the highest alpha.
	const auto v = uint32_t(abgr);
	return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24));
}

// Storage is reused while size and format match. The pixels are then stale, or unset in a new
// buffer, so callers must fill or overwrite them all.
void fit(QImage &buffer, uint32_t cx, uint32_t cy)
{
	if (buffer.width() != int(cx) || buffer.height() != int(cy) ||
	    buffer.format() != QImage::Format_ARGB32_Premultiplied)
		buffer = QImage(int(cx), int(cy), QImage::Format_ARGB32_Premultiplied);
}

// The source's picture at the transition's size; transparent for none.
QImage &renderInto(QImage &buffer, vyn_source_t *source, uint32_t cx, uint32_t cy)
{
	fit(buffer, cx, cy);
	buffer.fill(Qt::transparent);
	if (source) {
		// The source draws into the buffer instead of the current target until the matching
		// popTarget.
		pushTarget(&buffer);
		vyn_source_video_render(source);
		popTarget();
	}
	return buffer;
}

// into becomes into x (1 - t) + over x t.
void mix(QImage &into, const QImage &over, float t)
{
	QPainter painter(&into);
	// Source mode with an opacity blends alpha along with colour. The usual SourceOver would leave
	// the old picture visible wherever the new one is transparent, even at t = 1.
	painter.setCompositionMode(QPainter::CompositionMode_Source);
	painter.setOpacity(std::clamp(double(t), 0.0, 1.0));
	painter.drawImage(0, 0, over);
}

// A plain fill would fold the opacity into the colour instead of mixing with it.
void mixColor(QImage &into, QImage &fill, const QColor &color, float t)
{
	// The fill needs a buffer of its own, apart from into, because both are read during the mix.
	fit(fill, uint32_t(into.width()), uint32_t(into.height()));
	fill.fill(color);
	mix(into, fill, t);
}

// Unit vector of a swipe or slide direction: where the new picture moves to.
QPoint motion(vyn_data_t *settings)
{
	// An unknown direction falls through to left, which is also the default set by slideDefaults.
	const std::string direction = vyn_data_get_string(settings, "direction");
	if (direction == "right")
		return {1, 0};
	if (direction == "up")
		return {0, -1};
	if (direction == "down")
		return {0, 1};
	return {-1, 0};
}

// Rounds to whole pixels, so pictures move without being resampled. Left at fraction 0.25 of a
// width of 1920 gives x = -480.
QPoint offset(QPoint unit, double fraction, uint32_t cx, uint32_t cy)
{
	return {int(std::lround(unit.x() * fraction * cx)), int(std::lround(unit.y() * fraction * cy))};
}

// Rows split over a pool of this file's own, so that a caller running on a shared pool never
// waits for work queued behind itself.
void parallelRows(int rows, const std::function<void(int, int)> &work)
{
	static RowPool pool(std::max(QThread::idealThreadCount(), 1) - 1);
	// Splitting starts at 128 rows, so small pictures stay in one part: 100 rows give 1 part, 1080
	// rows at most 16, fewer if the pool is smaller.
	const int parts = std::clamp(rows / 64, 1, pool.threads() + 1);
	// Each part ends where the next begins, so no row is missed or done twice. 200 rows in 3 parts
	// give 0-66, 66-133 and 133-200.
	pool.run(parts, [&](int i) { work(rows * i / parts, rows * (i + 1) / parts); });
}

// The wipe pictures of the bundle, by file name.
struct LumaWipe {
	const char *file;
	const char *name;
};
// The file name is the value stored in the settings, the other name is shown in the list. The
// first entry is the default, so reordering changes it.
constexpr LumaWipe lumaWipes[] = {
    {"linear.png", "Linear"},   {"radial.png", "Radial"}, {"clock.png", "Clock"},
    {"diamond.png", "Diamond"}, {"blinds.png", "Blinds"},
};

// The bundle keeps them beside the engine's library: Frameworks/../Resources/luma-wipes.
std::string lumaWipeDirectory()
{
	static const std::string directory = [] {
		Dl_info info{};
		// Looks up the loaded library that contains this very function, which gives the path the
		// directory is built from.
		if (!dladdr(reinterpret_cast<void *>(&lumaWipeDirectory), &info) || !info.dli_fname)
			return std::string();
		const std::string self = info.dli_fname;
		const size_t slash = self.rfind('/');
		return slash == std::string::npos ? std::string()
						  : self.substr(0, slash + 1) + "../Resources/luma-wipes/";
	}();
	return directory;
}

// The picture chosen: one of the bundle's by name (no other name reaches a file), or the
// user's own file when "luma_wipe" is empty.
std::string lumaPath(vyn_data_t *settings)
{
	const std::string wipe = vyn_data_get_string(settings, "luma_wipe");
	if (wipe.empty())
		return vyn_data_get_string(settings, "luma_image");
	for (const LumaWipe &each : lumaWipes)
		if (wipe == each.file)
			return lumaWipeDirectory() + each.file;
	// An unlisted name gives no path; lumaImage then returns null and crossBlend falls back to a
	// plain mix.
	return {};
}

// Returns a pointer into the scratch, good until the luma is replaced or the scratch dropped, or
// null when there is no usable picture.
const QImage *lumaImage(Scratch &scratch, vyn_data_t *settings, uint32_t cx, uint32_t cy)
{
	const std::string path = lumaPath(settings);
	if (path.empty())
		return nullptr;
	const QFileInfo info(QString::fromStdString(path));
	// Modification time and file size make an edited file load again, and the target size makes a
	// resized transition scale it anew.
	const std::string key = path + '|' + std::to_string(info.lastModified().toMSecsSinceEpoch()) + '|' +
				std::to_string(info.size()) + '|' + std::to_string(cx) + 'x' + std::to_string(cy);
	if (scratch.lumaKey != key) {
		// Stored before loading, so an unreadable file is not decoded again on each frame, only
		// after something in the key changes.
		scratch.lumaKey = key;
		const QImage file(QString::fromStdString(path));
		// Stretching to the exact target size gives every pixel a level at its own coordinates,
		// and Grayscale8 makes that level one byte.
		scratch.luma = file.isNull()
				   ? QImage()
				   : file.scaled(int(cx), int(cy), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
					 .convertToFormat(QImage::Format_Grayscale8);
	}
	return scratch.luma.isNull() ? nullptr : &scratch.luma;
}

// Each pixel turns to the new picture when the time passes its brightness, over a soft edge.
void lumaWipe(QImage &a, const QImage &b, const QImage &luma, float t, vyn_data_t *settings)
{
	// The lower bound, one brightness step, keeps the division below from dividing by zero when
	// the slider is at 0.
	const double softness = std::clamp(vyn_data_get_double(settings, "luma_softness"), 1.0 / 255.0, 1.0);
	const bool invert = vyn_data_get_bool(settings, "luma_invert");
	// Weights of the new picture in 256ths, worked out once per brightness so that the pixel loop
	// needs no floating point.
	std::array<uint32_t, 256> weight{};
	for (int l = 0; l < 256; l++) {
		const double level = (invert ? 255 - l : l) / 255.0;
		// Stretching the time by 1 + softness lets the brightest level finish at t = 1, while at t
		// = 0 nothing has begun. With softness 0.5 and brightness 51 (level 0.2), t = 0.2 gives
		// (0.3 - 0.2) / 0.5 = 0.2, a weight of 51; t = 0.5 gives 1.1, clamped to 256.
		const double f = std::clamp((t * (1.0 + softness) - level) / softness, 0.0, 1.0);
		weight[size_t(l)] = uint32_t(std::lround(f * 256.0));
	}
	const int width = a.width();
	// Parts write separate rows of a and only read b, luma and the weights, so they need no lock.
	parallelRows(a.height(), [&](int from, int to) {
		for (int y = from; y < to; y++) {
			auto *out = reinterpret_cast<uint32_t *>(a.scanLine(y));
			const auto *in = reinterpret_cast<const uint32_t *>(b.constScanLine(y));
			const uchar *level = luma.constScanLine(y);
			for (int x = 0; x < width; x++) {
				const uint32_t w = weight[level[x]];
				// Weights 0 and 256 skip the arithmetic: the pixel is left alone or copied whole.
				if (w == 0)
					continue;
				if (w == 256) {
					out[x] = in[x];
					continue;
				}
				const uint32_t p = out[x], q = in[x];
				// Blends two channels per multiplication, each in a 16-bit lane. The weights add
				// up to 256, so a lane reaches at most 255 * 256 = 65280 and cannot carry into its
				// neighbour. Values 200 and 100 at w = 64 give 44800 >> 8 = 175.
				const uint32_t rb = ((p & 0xFF00FF) * (256 - w) + (q & 0xFF00FF) * w) >> 8;
				// Alpha and green are shifted down into the same lanes and moved back when the
				// pixel is put together. The pixels are premultiplied, so alpha blends just like
				// the colours.
				const uint32_t ag =
				    (((p >> 8) & 0xFF00FF) * (256 - w) + ((q >> 8) & 0xFF00FF) * w) >> 8;
				out[x] = (rb & 0xFF00FF) | ((ag & 0xFF00FF) << 8);
			}
		}
	});
}

// The stinger's file over the old picture until its transition point, over the new one after.
void renderStinger(Scratch &scratch, const scenegraph::TransitionFrame &frame, vyn_data_t *settings, uint32_t cx,
		   uint32_t cy)
{
	const double ms = double(frame.time) * frame.durationMs;
	// The point is in milliseconds and belongs to the new picture: with a duration of 1000 and a
	// point of 500, time 0.5 already shows the destination.
	const bool switched = ms >= double(vyn_data_get_int(settings, "transition_point"));
	QImage &picture = renderInto(scratch.a, switched ? frame.dest : frame.active, cx, cy);
	if (frame.media) {
		{
			// The media's position comes from the transition's time on each frame, which keeps the
			// two in step. The graph lock covers just these writes and is released before drawing.
			scenegraph::Guard guard(scenegraph::graphLock());
			frame.media->mediaState = VYN_MEDIA_STATE_PAUSED;
			frame.media->mediaTime = int64_t(ms);
		}
		pushTarget(&picture);
		renderMedia(frame.media, float(cx), float(cy));
		popTarget();
	}
	drawImage(picture, float(cx), float(cy));
}

// --- the blends of the built-in kinds; a kind without one (a cut) shows the old picture until
// it ends ---

void blendStinger(vyn_source_t *transition, const scenegraph::TransitionFrame &frame, uint32_t cx, uint32_t cy)
{
	renderStinger(scratchOf(transition), frame, transition->settings, cx, cy);
}

void blendFadeToColor(vyn_source_t *transition, const scenegraph::TransitionFrame &frame, uint32_t cx, uint32_t cy)
{
	Scratch &scratch = scratchOf(transition);
	vyn_data_t *settings = transition->settings;
	const float t = frame.time;
	const double point = std::clamp(double(vyn_data_get_int(settings, "switch_point")) / 100.0, 0.0, 1.0);
	const QColor color = settingColor(vyn_data_get_int(settings, "color"));
	// The old picture turns into the colour up to the point, then the colour gives way to the new
	// one. With a point of 50, time 0.25 mixes in half the colour, and so does 0.75. A point of 0
	// never enters this branch, so t / point cannot divide by zero.
	if (t < point) {
		mixColor(renderInto(scratch.a, frame.active, cx, cy), scratch.b, color, float(t / point));
	} else {
		// A point of 100 leaves no second half; f = 1 then shows the destination without any
		// colour and avoids a zero divisor.
		const double f = point >= 1.0 ? 1.0 : (t - point) / (1.0 - point);
		mixColor(renderInto(scratch.a, frame.dest, cx, cy), scratch.b, color, float(1.0 - f));
	}
	drawImage(scratch.a, float(cx), float(cy));
}

void blendSwipe(vyn_source_t *transition, const scenegraph::TransitionFrame &frame, uint32_t cx, uint32_t cy)
{
	Scratch &scratch = scratchOf(transition);
	vyn_data_t *settings = transition->settings;
	const float t = frame.time;
	if (!frame.dest) {
		// Swiping to nothing (a hide): the old picture leaves instead.
		const QImage &a = renderInto(scratch.a, frame.active, cx, cy);
		fit(scratch.out, cx, cy);
		scratch.out.fill(Qt::transparent);
		QPainter painter(&scratch.out);
		painter.drawImage(offset(motion(settings), t, cx, cy), a);
		// Painting must end before the image is drawn elsewhere; the other blends here keep the
		// same order.
		painter.end();
		drawImage(scratch.out, float(cx), float(cy));
		return;
	}
	QImage &a = renderInto(scratch.a, frame.active, cx, cy);
	const QImage &b = renderInto(scratch.b, frame.dest, cx, cy);
	QPainter painter(&a);
	// The new picture enters from the side opposite to its motion and covers the resting old one.
	// Moving left at t = 0.25 over a width of 1920, it sits at x = 1440 and reaches 0 at t = 1.
	painter.drawImage(offset(-motion(settings), 1.0 - t, cx, cy), b);
	painter.end();
	drawImage(a, float(cx), float(cy));
}

void blendSlide(vyn_source_t *transition, const scenegraph::TransitionFrame &frame, uint32_t cx, uint32_t cy)
{
	Scratch &scratch = scratchOf(transition);
	const float t = frame.time;
	const QPoint unit = motion(transition->settings);
	const QImage &a = renderInto(scratch.a, frame.active, cx, cy);
	const QImage &b = renderInto(scratch.b, frame.dest, cx, cy);
	// Both pictures move, so neither buffer can double as the result as it does in blendSwipe.
	fit(scratch.out, cx, cy);
	scratch.out.fill(Qt::transparent);
	QPainter painter(&scratch.out);
	painter.drawImage(offset(unit, t, cx, cy), a);
	// The two stay edge to edge: going left at t = 0.25 and width 1920, the old one spans -480 to
	// 1440, where the new one begins.
	painter.drawImage(offset(-unit, 1.0 - t, cx, cy), b);
	painter.end();
	drawImage(scratch.out, float(cx), float(cy));
}

void crossBlend(vyn_source_t *transition, const scenegraph::TransitionFrame &frame, uint32_t cx, uint32_t cy, bool wipe)
{
	Scratch &scratch = scratchOf(transition);
	vyn_data_t *settings = transition->settings;
	const float t = frame.time;
	// This buffer is the old picture and also the result, so it is rendered afresh for each frame.
	QImage &a = renderInto(scratch.a, frame.active, cx, cy);
	const QImage &b = renderInto(scratch.b, frame.dest, cx, cy);
	// Without a readable image the wipe is a cross-fade.
	const QImage *luma = wipe ? lumaImage(scratch, settings, cx, cy) : nullptr;
	if (luma)
		lumaWipe(a, b, *luma, t, settings);
	else
		mix(a, b, t);
	drawImage(a, float(cx), float(cy));
}

void blendFade(vyn_source_t *transition, const scenegraph::TransitionFrame &frame, uint32_t cx, uint32_t cy)
{
	crossBlend(transition, frame, cx, cy, false);
}

void blendLumaWipe(vyn_source_t *transition, const scenegraph::TransitionFrame &frame, uint32_t cx, uint32_t cy)
{
	crossBlend(transition, frame, cx, cy, true);
}

// Ties type ids to the blends that renderTransition calls through transition->kind. The ids of the
// types registered further down must match the ones here, or their blends are not found.
const scenegraph::SourceKind transitionKinds[] = {
    {"vyn_stinger_transition", nullptr, nullptr, false, blendStinger},
    {"standin_fade_to_color_transition", nullptr, nullptr, false, blendFadeToColor},
    {"standin_swipe_transition", nullptr, nullptr, false, blendSwipe},
    {"standin_slide_transition", nullptr, nullptr, false, blendSlide},
    {"standin_luma_wipe_transition", nullptr, nullptr, false, blendLumaWipe},
    {"fade_transition", nullptr, nullptr, false, blendFade},
};

// Runs during static initialisation, before any call to registerTransitionTypes from main onwards,
// and has to stay below the table it reads.
[[maybe_unused]] const bool kindsRegistered = [] {
	for (const scenegraph::SourceKind &kind : transitionKinds)
		scenegraph::registerSourceKind(kind);
	return true;
}();

void fadeToColorDefaults(vyn_data_t *settings)
{
	// Opaque black, with the peak halfway through; blendFadeToColor reads switch_point as a
	// percentage.
	vyn_data_set_default_int(settings, "color", 0xFF000000);
	vyn_data_set_default_int(settings, "switch_point", 50);
}

vyn_properties_t *fadeToColorProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_properties_add_color(props, "color", "Color");
	vyn_property_t *p = vyn_properties_add_int_slider(props, "switch_point", "Peak Color Point", 0, 100, 1);
	vyn_property_int_set_suffix(p, "%");
	return props;
}

void slideDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_string(settings, "direction", "left");
}

vyn_properties_t *slideProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *p =
	    vyn_properties_add_list(props, "direction", "Direction", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	// The stored values are the words that motion compares, so they must change together.
	vyn_property_list_add_string(p, "Left", "left");
	vyn_property_list_add_string(p, "Right", "right");
	vyn_property_list_add_string(p, "Up", "up");
	vyn_property_list_add_string(p, "Down", "down");
	return props;
}

void lumaWipeDefaults(vyn_data_t *settings)
{
	vyn_data_set_default_string(settings, "luma_wipe", lumaWipes[0].file);
	vyn_data_set_default_string(settings, "luma_image", "");
	vyn_data_set_default_double(settings, "luma_softness", 0.03);
	vyn_data_set_default_bool(settings, "luma_invert", false);
}

// Wipes saved before the bundle had pictures of its own name only a file: they keep it.
void lumaWipeCreated(void *, vyn_source_t *source)
{
	vyn_data_t *settings = source->settings;
	// Only values set by the user count here. Without the explicit empty string, the default wipe
	// would win in lumaPath and the user's image would be ignored.
	if (vyn_data_has_user_value(settings, "luma_image") && !vyn_data_has_user_value(settings, "luma_wipe"))
		vyn_data_set_string(settings, "luma_wipe", "");
}

// The file field is for a picture of the user's own only.
bool lumaWipeModified(void *, vyn_properties_t *props, vyn_property_t *, vyn_data_t *settings)
{
	const std::string wipe = vyn_data_get_string(settings, "luma_wipe");
	vyn_property_set_visible(vyn_properties_get(props, "luma_image"), wipe.empty());
	return true;
}

vyn_properties_t *lumaWipeProperties(void *, vyn_data_t *)
{
	vyn_properties_t *props = vyn_properties_create();
	vyn_property_t *wipe =
	    vyn_properties_add_list(props, "luma_wipe", "Image", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
	for (const LumaWipe &each : lumaWipes)
		vyn_property_list_add_string(wipe, each.name, each.file);
	// The empty value is what lumaPath takes as the sign to use "luma_image", and what makes
	// lumaWipeModified show the file field.
	vyn_property_list_add_string(wipe, "Custom Image", "");
	vyn_property_set_modified_callback(wipe, lumaWipeModified, nullptr);
	vyn_properties_add_path(props, "luma_image", "Image File", VYN_PATH_FILE,
				"Image Files (*.bmp *.png *.jpeg *.jpg *.gif *.webp);;All Files (*.*)", "");
	vyn_properties_add_float_slider(props, "luma_softness", "Softness", 0.0, 1.0, 0.01);
	vyn_properties_add_bool(props, "luma_invert", "Invert");
	return props;
}

void registerTransition(const char *id, const char *name, void (*defaults)(vyn_data_t *),
			vyn_properties_t *(*properties)(void *, vyn_data_t *),
			void (*created)(void *, vyn_source_t *) = nullptr)
{
	// Zeroed first, so that members not set below stay null or 0.
	standin_source_type def{};
	def.id = id;
	def.kind = VYN_SOURCE_TYPE_TRANSITION;
	def.display_name = name;
	def.output_flags = VYN_SOURCE_VIDEO;
	def.icon_type = VYN_ICON_TYPE_UNKNOWN;
	def.get_defaults = defaults;
	def.get_properties = properties;
	def.created = created;
	standin_register_source_type(&def);
}

} // namespace

void registerTransitionTypes()
{
	registerTransition("standin_fade_to_color_transition", "Fade to Color", fadeToColorDefaults,
			   fadeToColorProperties);
	registerTransition("standin_slide_transition", "Slide", slideDefaults, slideProperties);
	registerTransition("standin_luma_wipe_transition", "Luma Wipe", lumaWipeDefaults, lumaWipeProperties,
			   lumaWipeCreated);
}

void renderTransition(vyn_source_t *transition, uint32_t cx, uint32_t cy)
{
	// Held from here to the end, because the scratches and their buffers are used throughout the
	// drawing.
	Guard guard(lock());
	scenegraph::TransitionFrame frame;
	if (!scenegraph::transitionFrame(transition, frame))
		return;
	if (frame.running && cx && cy) {
		if (transition->kind && transition->kind->blend)
			transition->kind->blend(transition, frame, cx, cy);
		else if (frame.active)
			vyn_source_video_render(frame.active);
	} else {
		// At rest, or with an empty target, the buffers are given up; the next run builds them
		// again.
		scratches.erase(transition);
		if (frame.active)
			vyn_source_video_render(frame.active);
	}
	// Both branches come through here, since the frame's sources are references of its own that
	// must last until drawing is done.
	scenegraph::releaseFrame(frame);
}

} // namespace standin::graphics
