// Text laid out once per text and font; the size and the picture come from the same layout.
#include "text-source.hpp"
#include "graphics-internal.hpp"
#include "data-internal.hpp"
#include "file-readers.hpp"
#include "standin-internal.hpp"

#include <QByteArrayView>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace standin::graphics {

namespace {

// Nothing larger than the largest canvas can be seen: a text is laid out no further than that,
// and never more than maxChars characters of it, whatever its length.
constexpr int maxSide = 16384;
constexpr int maxLineChars = maxSide;
constexpr size_t maxChars = 1 << 20;

struct Layout {
	uint64_t id = 0; // tells layouts apart in the picture cache
	QFont font;
	bool outline = false;
	double outlineSize = 0.0; // how far the outline reaches out of each glyph
	std::vector<QString> lines;
	std::vector<QPointF> baselines; // start of each line's baseline in the picture
	uint32_t cx = 0, cy = 0;
};

// What a layout is made of, copied from the settings when they change.
struct Request {
	std::string text;
	std::string fontJson;
	QString face;
	long long size = 32, flags = 0;
	bool outline = false;
	double outlineSize = 0.0;
};

// A layout on its way, on the readers.
struct LayoutJob : standin::FileJob {
	std::shared_ptr<const Layout> layout; // set before finished
};

// A text source's layouts, by its settings (which stay one object for the source's life): the
// one it shows, and the one being made for its latest settings.
struct TextState {
	std::shared_ptr<const Layout> shown;
	std::shared_ptr<LayoutJob> job;
	size_t fingerprint = 0; // of the settings the latest layout was asked for
};

std::mutex mutex;
// Layouts shared by texts of the same words and font, by a hash of both.
std::map<std::pair<size_t, size_t>, std::shared_ptr<const Layout>> layouts; // under mutex
std::unordered_map<const vyn_data_t *, TextState> states;                   // under mutex

void resetLayouts()
{
	std::lock_guard guard(mutex);
	layouts.clear();
	for (auto &[settings, state] : states)
		if (state.job)
			state.job->cancelled = true;
	states.clear();
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetLayouts), true);

// Colours of source settings are 0xAABBGGRR.
QColor settingColor(long long abgr)
{
	const auto v = uint32_t(abgr);
	return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24));
}

// Null once cancelled.
std::shared_ptr<const Layout> makeLayout(const Request &request, const std::atomic<bool> &cancelled)
{
	static std::atomic<uint64_t> ids{0};
	auto layout = std::make_shared<Layout>();
	layout->id = ++ids;
	QFont &font = layout->font;
	font = QFont(request.face.isEmpty() ? QStringLiteral("Sans Serif") : request.face);
	// Sizes out of any sensible range are clamped rather than overflowing.
	const int pixels = int(std::clamp<long long>(request.size, 1, 10000));
	font.setPixelSize(pixels);
	font.setBold(request.flags & 1);
	font.setItalic(request.flags & 2);
	font.setUnderline(request.flags & 4);
	font.setStrikeOut(request.flags & 8);
	layout->outline = request.outline;
	layout->outlineSize = request.outlineSize;

	const QFontMetricsF metrics(font);
	const double lineHeight = 1.2 * double(pixels);
	const double pad = request.outline ? request.outlineSize : 0.0;
	const int maxLines = int(std::ceil(maxSide / lineHeight));
	// Lines sit in rows of lineHeight, each centred on its row; the picture then grows to hold
	// every glyph's ink as well as its advance, so no italic or wide glyph is cut.
	QRectF box;
	std::string_view rest = request.text;
	size_t chars = 0;
	for (int index = 0; !rest.empty() && index < maxLines && chars < maxChars; index++) {
		if (cancelled)
			return nullptr;
		const size_t end = std::min(rest.find('\n'), rest.size());
		// A character takes at most four bytes; what lies beyond the widest picture is not shown.
		const std::string_view bytes = rest.substr(0, std::min<size_t>(end, size_t(maxLineChars) * 4));
		rest.remove_prefix(std::min(end + 1, rest.size()));
		QString string = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
		string.truncate(int(std::min<size_t>(maxLineChars, maxChars - chars)));
		chars += size_t(string.size());
		const QPointF baseline(0.0,
				       index * lineHeight + (lineHeight + metrics.ascent() - metrics.descent()) / 2);
		QPainterPath path;
		path.addText(baseline, font, string);
		QRectF row(0.0, index * lineHeight, metrics.horizontalAdvance(string), lineHeight);
		if (!path.isEmpty())
			row = row.united(path.boundingRect().adjusted(-pad, -pad, pad, pad));
		box = index ? box.united(row) : row;
		layout->lines.push_back(string);
		layout->baselines.push_back(baseline);
	}
	const QPointF shift(std::floor(box.left()), std::floor(box.top()));
	for (QPointF &baseline : layout->baselines)
		baseline -= shift;
	layout->cx = uint32_t(std::clamp(std::ceil(box.right()) - shift.x(), 0.0, double(maxSide)));
	layout->cy = uint32_t(std::clamp(std::ceil(box.bottom()) - shift.y(), 0.0, double(maxSide)));
	return layout;
}

// The text as the settings hold it, without a copy.
std::string_view textOf(vyn_data_t *settings)
{
	const vyndata::Entry *entry = settings->entries.find("text");
	if (!entry)
		return {};
	const vyndata::Value &value = vyndata::present(entry->user) ? entry->user : entry->def();
	const auto *text = std::get_if<std::string>(&value);
	return text ? std::string_view(*text) : std::string_view();
}

// Tells settings changed without an update apart, at a cost that does not grow with the text: a
// long text is sampled, where it lies and how long it is; updates lay it out anew anyway.
size_t fingerprintOf(vyn_data_t *settings)
{
	constexpr size_t whole = 64 << 10, sample = 256, samples = 32;
	const std::string_view text = textOf(settings);
	size_t seed = qHashMulti(0, quintptr(text.data()), text.size(), vyn_data_get_bool(settings, "outline"),
				 vyn_data_get_int(settings, "outline_size"));
	if (vyn_data_t *font = vyn_data_get_obj(settings, "font")) {
		seed = qHashMulti(seed, QByteArrayView(vyn_data_get_json(font)));
		vyn_data_release(font);
	}
	if (text.size() <= whole)
		return qHash(QByteArrayView(text.data(), qsizetype(text.size())), seed);
	for (size_t i = 0; i < samples; i++) {
		const size_t at = (text.size() - sample) / (samples - 1) * i;
		seed = qHash(QByteArrayView(text.data() + at, qsizetype(sample)), seed);
	}
	return seed;
}

Request requestOf(vyn_data_t *settings)
{
	Request request;
	const char *text = vyn_data_get_string(settings, "text");
	request.text = text ? text : "";
	vyn_data_t *fontData = vyn_data_get_obj(settings, "font");
	if (fontData) {
		request.fontJson = vyn_data_get_json(fontData);
		request.face = QString::fromUtf8(vyn_data_get_string(fontData, "face"));
		request.size = vyn_data_get_int(fontData, "size");
		request.flags = vyn_data_get_int(fontData, "flags");
	}
	vyn_data_release(fontData);
	request.outline = vyn_data_get_bool(settings, "outline");
	// Bounded, so that no setting makes a picture of unbounded size.
	request.outlineSize =
	    double(std::clamp<long long>(vyn_data_get_int(settings, "outline_size"), 1, maxOutlineSize));
	return request;
}

// Starts the layout of the settings as they are now; the one shown stays until it is done. Under
// mutex.
void startLayout(TextState &state, vyn_data_t *settings)
{
	if (state.job)
		state.job->cancelled = true;
	state.job.reset();
	state.fingerprint = fingerprintOf(settings);
	Request request = requestOf(settings);
	if (request.text.empty()) {
		state.shown.reset();
		return;
	}
	auto job = std::make_shared<LayoutJob>();
	state.job = job;
	standin::readInBackground(job, [job, request = std::move(request)] {
		const std::pair<size_t, size_t> key{
		    qHashMulti(0, QByteArrayView(request.text), QByteArrayView(request.fontJson), request.outline,
			       request.outlineSize),
		    qHashMulti(0x9E3779B97F4A7C15ull, QByteArrayView(request.text), request.text.size(),
			       QByteArrayView(request.fontJson), request.outline, request.outlineSize)};
		{
			std::lock_guard guard(mutex);
			if (auto found = layouts.find(key); found != layouts.end())
				job->layout = found->second;
		}
		if (!job->layout) {
			job->layout = makeLayout(request, job->cancelled);
			std::lock_guard guard(mutex);
			if (layouts.size() > 256)
				layouts.clear();
			if (job->layout)
				layouts[key] = job->layout;
		}
		job->finished.store(true, std::memory_order_release);
	});
}

// The layout a text source shows now; never waits for one being made.
std::shared_ptr<const Layout> layoutOf(vyn_data_t *settings)
{
	std::lock_guard guard(mutex);
	auto found = states.find(settings);
	if (found == states.end()) {
		// Settings of a type registered without the update hook, or of a state let go.
		if (states.size() > 4096)
			states.clear();
		found = states.emplace(settings, TextState{}).first;
		startLayout(found->second, settings);
	}
	TextState &state = found->second;
	if (fingerprintOf(settings) != state.fingerprint)
		startLayout(state, settings);
	if (state.job && state.job->finished.load(std::memory_order_acquire)) {
		state.shown = state.job->layout;
		state.job.reset();
	}
	return state.shown;
}

// The picture has scale device pixels per unit of the text's cx x cy.
QImage draw(const Layout &layout, const QColor &color, const QColor &outlineColor, uint32_t cx, uint32_t cy,
	    float scale)
{
	// No sharper than the largest picture allows.
	scale = std::min({scale, float(maxSide) / float(std::max(cx, 1u)), float(maxSide) / float(std::max(cy, 1u))});
	QImage image(int(std::lround(float(cx) * scale)), int(std::lround(float(cy) * scale)),
		     QImage::Format_ARGB32_Premultiplied);
	image.fill(Qt::transparent);
	QPainter painter(&image);
	painter.scale(scale, scale);
	painter.setRenderHint(QPainter::TextAntialiasing);
	painter.setFont(layout.font);
	for (size_t i = 0; i < layout.lines.size(); i++) {
		if (layout.outline) {
			QPainterPath path;
			path.addText(layout.baselines[i], layout.font, layout.lines[i]);
			// The outline goes under the fill, so small text keeps its letters.
			painter.setRenderHint(QPainter::Antialiasing);
			// Twice as wide as it reaches out: the inner half lies under the fill.
			painter.strokePath(path, QPen(outlineColor, 2.0 * layout.outlineSize, Qt::SolidLine,
						      Qt::RoundCap, Qt::RoundJoin));
			painter.fillPath(path, color);
		} else {
			painter.setPen(color);
			painter.drawText(layout.baselines[i], layout.lines[i]);
		}
	}
	return image;
}

struct Cached {
	std::string key;
	QImage image;
};
// Texts draw on the render workers, several at once. By source and by the scale drawn for, so
// views of different sizes each keep theirs.
std::mutex picturesMutex;
std::map<std::pair<const vyn_source_t *, int>, Cached> pictures; // under picturesMutex

void resetPictures()
{
	std::lock_guard guard(picturesMutex);
	pictures.clear();
}

[[maybe_unused]] const bool picturesRegistered = (standin::addResetHook(resetPictures), true);

} // namespace

void textUpdated(void *, vyn_source_t *, vyn_data_t *settings)
{
	std::lock_guard guard(mutex);
	startLayout(states[settings], settings);
}

uint64_t textKey(vyn_data_t *settings)
{
	const auto layout = layoutOf(settings);
	return layout ? layout->id : 0;
}

void textSize(void *, vyn_data_t *settings, uint32_t *cx, uint32_t *cy)
{
	*cx = *cy = 0;
	if (const auto layout = layoutOf(settings)) {
		*cx = layout->cx;
		*cy = layout->cy;
	}
}

void renderText(vyn_source_t *source, vyn_data_t *settings, uint32_t cx, uint32_t cy)
{
	const auto layout = layoutOf(settings);
	if (!layout || !cx || !cy)
		return;
	const long long color = vyn_data_get_int(settings, "color1");
	QColor outlineColor = settingColor(vyn_data_get_int(settings, "outline_color"));
	outlineColor.setAlphaF(float(std::clamp<long long>(vyn_data_get_int(settings, "outline_opacity"), 0, 100)) /
			       100.0f);
	// The layout is shared per text and font; the picture is this source's own.
	const std::string key = std::to_string(layout->id) + '|' + std::to_string(color) + '|' +
				std::to_string(outlineColor.rgba()) + '|' + std::to_string(cx) + 'x' +
				std::to_string(cy);
	// Laid out at the size it reaches the screen (in quarter steps, never below its own size), so
	// a view that enlarges it, or a display of a higher pixel ratio, shows sharp letters.
	const int quarters = std::clamp(int(std::lround(deviceScale() * 4.0f)), 4, 32);
	QImage image;
	{
		std::lock_guard guard(picturesMutex);
		auto found = pictures.find({source, quarters});
		if (found != pictures.end() && found->second.key == key && !found->second.image.isNull())
			image = found->second.image;
	}
	if (image.isNull()) {
		// Drawn outside the lock, so that other texts go on meanwhile.
		image = draw(*layout, settingColor(color), outlineColor, cx, cy, float(quarters) / 4.0f);
		std::lock_guard guard(picturesMutex);
		if (pictures.size() > 256)
			pictures.clear();
		pictures[{source, quarters}] = {key, image};
	}
	drawKeptImage(image, float(cx), float(cy));
}

} // namespace standin::graphics
