/*
 * Adjusts Qt's drawing through two proxy styles. The first answers two combo box hints itself and
 * passes the others on; the second builds on it and recolours disabled icons, leaving other icon
 * modes to its base.
 */
#include "proxy-styles.hpp"

#include <QImage>
#include <QStyleOption>

#include <algorithm>
#include <array>

VYNProxyStyle::~VYNProxyStyle() = default;

int VYNProxyStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
			     QStyleHintReturn *returnData) const
{
	if (hint == SH_ComboBox_AllowWheelScrolling)
		return 0;
	if (hint == SH_ComboBox_UseNativePopup)
		return 1;
	return QProxyStyle::styleHint(hint, option, widget, returnData);
}

VYNContextBarProxyStyle::~VYNContextBarProxyStyle() = default;

namespace {

// From black up to the channel's value at 128, then on towards white.
std::array<int, 256> ChannelTable(int c)
{
	std::array<int, 256> table{};
	for (int i = 0; i < 128; i++) {
		table[i] = (c * (2 * i)) >> 8;
		table[128 + i] = std::min(c + 2 * i, 255);
	}
	return table;
}

// True when c exceeds both others by more than 191, as 255 does with others up to 63.
bool Dominant(int c, int other1, int other2)
{
	return c - 191 > other1 && c - 191 > other2;
}

} // namespace

QPixmap VYNContextBarProxyStyle::generatedIconPixmap(QIcon::Mode iconMode, const QPixmap &pixmap,
						     const QStyleOption *option) const
{
	if (iconMode != QIcon::Disabled)
		return VYNProxyStyle::generatedIconPixmap(iconMode, pixmap, option);

	// Gives every pixel a plain 32-bit value, as the QRgb access below requires, with colours not
	// multiplied by alpha.
	QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);

	const QColor bg = option ? option->palette.color(QPalette::Disabled, QPalette::Window)
				 : QPalette().color(QPalette::Disabled, QPalette::Window);
	const int r = bg.red(), g = bg.green(), b = bg.blue();
	const std::array<int, 256> redTable = ChannelTable(r);
	const std::array<int, 256> greenTable = ChannelTable(g);
	const std::array<int, 256> blueTable = ChannelTable(b);

	const int sum = 77 * r + 150 * g + 28 * b;
	int intensity = sum / 255;
	const bool dominant = Dominant(r, g, b) || Dominant(g, r, b) || Dominant(b, r, g);
	// 32895 is 129 * 255, so this catches backgrounds of intensity 128 or less. The added 100
	// lowers the index and darkens the icon: for a grey of 40, a white pixel gets index 85 + 130 -
	// 46 = 169 and becomes 122.
	if (!dominant && sum < 32895)
		intensity += 100;

	for (int y = 0; y < image.height(); y++) {
		auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
		for (int x = 0; x < image.width(); x++) {
			const QRgb px = line[x];
			const int gray = (11 * qRed(px) + 16 * qGreen(px) + 5 * qBlue(px)) / 32;
			const int index = gray / 3 + 130 - intensity / 3; // 45 to 215
			line[x] = qRgba(redTable[index], greenTable[index], blueTable[index], qAlpha(px));
		}
	}
	return QPixmap::fromImage(image);
}
