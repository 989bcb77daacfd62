/*
 * Converts between stored settings and what the colour and font rows display. A colour survives
 * the way from setting to QColor and back only when alpha is kept, since reading without alpha
 * forces the top byte to 255. The functions keep no state of their own and work on the widget or
 * font passed in.
 */
#include "property-values.hpp"

#include "shell/vyn-main-window.hpp"
#include "shell/vyn-app.hpp"

#include <QLabel>
#include <QPalette>

#include <algorithm>

QColor ColorFromSetting(int64_t value, bool alpha)
{
	// Red is the lowest byte: 0x800000FF gives red 255, green 0, blue 0 and alpha 128. Going
	// through unsigned drops the upper half, so a negative setting is read by its low bits.
	const auto bits = uint32_t(uint64_t(value) & 0xffffffffu);
	QColor color(int(bits & 0xff), int((bits >> 8) & 0xff), int((bits >> 16) & 0xff), int((bits >> 24) & 0xff));
	if (!alpha)
		color.setAlpha(255);
	return color;
}

int64_t ColorToSetting(const QColor &color)
{
	// The shifts are done unsigned, since alpha 255 moved up by 24 bits does not fit a signed int.
	return int64_t(uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16 |
		       uint32_t(color.alpha()) << 24);
}

void PaintColorSwatch(QLabel *swatch, const QColor &color, bool alpha)
{
	const QColor::NameFormat format = alpha ? QColor::HexArgb : QColor::HexRgb;
	const QPalette palette(color);
	swatch->setText(color.name(format));
	swatch->setPalette(palette);
	swatch->setStyleSheet(
	    QString("background-color :%1; color: %2;")
		.arg(palette.color(QPalette::Window).name(format), palette.color(QPalette::WindowText).name(format)));
	swatch->setAutoFillBackground(true);
	swatch->setAlignment(Qt::AlignCenter);
}

void ApplyFontSetting(QFont &font, vyn_data_t *value, bool limitSize)
{
	const char *face = value ? vyn_data_get_string(value, "face") : "";
	if (value && vyn_data_has_user_value(value, "face")) {
		font.setFamily(QString::fromUtf8(face));
		font.setStyleName(QString::fromUtf8(vyn_data_get_string(value, "style")));
	}

	int64_t size = value ? vyn_data_get_int(value, "size") : 0;
	if (size != 0) {
		// From a 12 point font a stored 72 becomes 28; from a 40 point font it becomes 40.
		if (limitSize)
			size = std::min<int64_t>(size, std::max(font.pointSize(), 28));
		font.setPointSize(int(std::clamp<int64_t>(size, 1, 4096)));
	}

	const int64_t flags = value ? vyn_data_get_int(value, "flags") : 0;
	// Flags only add to the starting font: a clear bit does not remove bold or italic it already
	// has.
	if (flags & 1)
		font.setWeight(QFont::Bold);
	if (flags & 2)
		font.setItalic(true);
	if (flags & 4)
		font.setUnderline(true);
	if (flags & 8)
		font.setStrikeOut(true);
}

QWidget *MainWindowOr(QWidget *fallback)
{
	QWidget *main = App() ? App()->GetMainWindow() : nullptr;
	return main ? main : fallback;
}
