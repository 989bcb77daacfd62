// Text laid out once per text and font; the size and the picture come from the same layout.
#include "text-source.hpp"
#include "graphics-internal.hpp"
#include "standin-internal.hpp"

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
#include <sstream>
#include <string>
#include <vector>

namespace standin::graphics {

namespace {

struct Layout {
	uint64_t id = 0; // tells layouts apart in the picture cache
	QFont font;
	bool outline = false;
	double outlineSize = 0.0; // how far the outline reaches out of each glyph
	std::vector<QString> lines;
	std::vector<QPointF> baselines; // start of each line's baseline in the picture
	uint32_t cx = 0, cy = 0;
};

std::mutex mutex;
std::map<std::string, std::shared_ptr<const Layout>> layouts; // under mutex

void resetLayouts()
{
	std::lock_guard guard(mutex);
	layouts.clear();
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetLayouts), true);

// Colours of source settings are 0xAABBGGRR.
QColor settingColor(long long abgr)
{
	const auto v = uint32_t(abgr);
	return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24));
}

std::shared_ptr<const Layout> makeLayout(const std::string &text, const QString &face, long long size, long long flags,
					 bool outline, double outlineSize)
{
	static std::atomic<uint64_t> ids{0};
	auto layout = std::make_shared<Layout>();
	layout->id = ++ids;
	QFont &font = layout->font;
	font = QFont(face.isEmpty() ? QStringLiteral("Sans Serif") : face);
	// Sizes out of any sensible range are clamped rather than overflowing.
	const int pixels = int(std::clamp<long long>(size, 1, 10000));
	font.setPixelSize(pixels);
	font.setBold(flags & 1);
	font.setItalic(flags & 2);
	font.setUnderline(flags & 4);
	font.setStrikeOut(flags & 8);
	layout->outline = outline;
	layout->outlineSize = outlineSize;

	const QFontMetricsF metrics(font);
	const double lineHeight = 1.2 * double(pixels);
	const double pad = outline ? outlineSize : 0.0;
	// Lines sit in rows of lineHeight, each centred on its row; the picture then grows to hold
	// every glyph's ink as well as its advance, so no italic or wide glyph is cut.
	QRectF box;
	std::istringstream in(text);
	int index = 0;
	for (std::string line; std::getline(in, line); index++) {
		const QString string = QString::fromStdString(line);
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
	layout->cx = uint32_t(std::max(0.0, std::ceil(box.right()) - shift.x()));
	layout->cy = uint32_t(std::max(0.0, std::ceil(box.bottom()) - shift.y()));
	return layout;
}

std::shared_ptr<const Layout> layoutOf(vyn_data_t *settings)
{
	const std::string text = vyn_data_get_string(settings, "text");
	if (text.empty())
		return nullptr;
	vyn_data_t *fontData = vyn_data_get_obj(settings, "font");
	const std::string fontJson = fontData ? vyn_data_get_json(fontData) : "";
	const QString face = fontData ? QString::fromUtf8(vyn_data_get_string(fontData, "face")) : QString();
	const long long size = fontData ? vyn_data_get_int(fontData, "size") : 32;
	const long long flags = fontData ? vyn_data_get_int(fontData, "flags") : 0;
	vyn_data_release(fontData);
	const bool outline = vyn_data_get_bool(settings, "outline");
	// Bounded, so that no setting makes a picture of unbounded size.
	const long long outlineSize =
	    std::clamp<long long>(vyn_data_get_int(settings, "outline_size"), 1, maxOutlineSize);
	const std::string key =
	    fontJson + '|' + std::to_string(outline) + '|' + std::to_string(outlineSize) + '|' + text;
	std::lock_guard guard(mutex);
	auto found = layouts.find(key);
	if (found != layouts.end())
		return found->second;
	if (layouts.size() > 256)
		layouts.clear();
	return layouts[key] = makeLayout(text, face, size, flags, outline, double(outlineSize));
}

// The picture has scale device pixels per unit of the text's cx x cy.
QImage draw(const Layout &layout, const QColor &color, const QColor &outlineColor, uint32_t cx, uint32_t cy,
	    float scale)
{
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
