/*
 * Checks the two proxy styles: combo boxes ignore the wheel, and disabled icons are tinted from
 * the palette. Hints are queried directly, while the wheel test sends events to a visible widget.
 * The icon tests push tiny pixmaps through the style and compare single pixels. Whatever the
 * styles don't change is compared with the wrapped style, not with fixed values.
 */
#include "shell/proxy-styles.hpp"

#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QStyleOption>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Builds an image one pixel high with one column per colour, so PixelAt can address a colour by
// its index.
QPixmap Pixels(const QList<QRgb> &pixels)
{
	QImage image(int(pixels.size()), 1, QImage::Format_ARGB32);
	for (int x = 0; x < pixels.size(); x++)
		image.setPixel(x, 0, pixels[x]);
	return QPixmap::fromImage(image);
}

QRgb PixelAt(const QPixmap &pixmap, int x)
{
	return pixmap.toImage().convertToFormat(QImage::Format_ARGB32).pixel(x, 0);
}

} // namespace

TEST(ProxyStyles, StyleHintsForComboBoxes)
{
	VYNProxyStyle style;
	EXPECT_EQ(style.styleHint(QStyle::SH_ComboBox_AllowWheelScrolling), 0);
	EXPECT_EQ(style.styleHint(QStyle::SH_ComboBox_UseNativePopup), 1);
	// A hint the style does not handle must come through unchanged from the style it wraps.
	EXPECT_EQ(style.styleHint(QStyle::SH_Slider_AbsoluteSetButtons),
		  style.baseStyle()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons));

	VYNContextBarProxyStyle contextStyle;
	EXPECT_EQ(contextStyle.styleHint(QStyle::SH_ComboBox_AllowWheelScrolling), 0);
}

TEST(ProxyStyles, WheelNeverChangesAComboBoxSelection)
{
	QComboBox combo;
	combo.setStyle(new VYNProxyStyle); // not owned by the widget
	combo.addItems({"a", "b", "c"});
	// The middle entry is chosen so that a step in either direction would show.
	combo.setCurrentIndex(1);
	combo.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));

	// Focus is tested both ways, since a combo box that only ignored the wheel while unfocused
	// would pass the first round.
	for (bool focused : {false, true}) {
		if (focused) {
			combo.activateWindow();
			combo.setFocus();
			ASSERT_TRUE(QTest::qWaitFor([&] { return combo.hasFocus(); }));
		}
		// 120 is one notch of an ordinary wheel, here once in each direction.
		for (int delta : {-120, 120}) {
			const QPointF pos(5, 5);
			QWheelEvent wheel(pos, combo.mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
					  Qt::NoModifier, Qt::NoScrollPhase, false);
			QApplication::sendEvent(&combo, &wheel);
			EXPECT_EQ(combo.currentIndex(), 1);
		}
	}
	delete combo.style();
}

TEST(ProxyStyles, DisabledIconsTakeShadesOfTheDisabledWindowColour)
{
	struct Case {
		QColor window;
		QRgb black, white;
	};
	// Black turns into a darker shade of the window colour and white into a lighter one: 40 gives
	// 26 and 122. For red, white keeps 255 in the red channel and gets 124 in the others.
	const Case cases[] = {
	    {QColor(40, 40, 40), qRgb(26, 26, 26), qRgb(122, 122, 122)},
	    {QColor(240, 240, 240), qRgb(93, 93, 93), qRgb(254, 254, 254)},
	    {QColor(255, 0, 0), qRgb(209, 0, 0), qRgb(255, 124, 124)}, // red dominant: not brightened
	};

	VYNContextBarProxyStyle style;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.window.name().toStdString());
		QStyleOption option;
		option.palette.setColor(QPalette::Disabled, QPalette::Window, c.window);

		// The third pixel is half-transparent black, to show that tinting keeps the alpha.
		const QPixmap source = Pixels({qRgba(0, 0, 0, 255), qRgba(255, 255, 255, 255), qRgba(0, 0, 0, 128)});
		const QPixmap out = style.generatedIconPixmap(QIcon::Disabled, source, &option);
		EXPECT_EQ(PixelAt(out, 0), c.black);
		EXPECT_EQ(PixelAt(out, 1), c.white);
		EXPECT_EQ(qAlpha(PixelAt(out, 2)), 128);
		EXPECT_NEAR(qRed(PixelAt(out, 2)), qRed(c.black), 2); // the pixmap stores premultiplied colour
	}
}

TEST(ProxyStyles, OtherIconModesComeFromTheWrappedStyle)
{
	VYNContextBarProxyStyle style;
	QStyleOption option;
	// The disabled colour is set here too, so tinting in a wrong mode would change the pixel.
	option.palette.setColor(QPalette::Disabled, QPalette::Window, QColor(40, 40, 40));
	const QPixmap source = Pixels({qRgba(10, 200, 30, 255)});
	for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected}) {
		const QPixmap expected = style.baseStyle()->generatedIconPixmap(mode, source, &option);
		EXPECT_EQ(PixelAt(style.generatedIconPixmap(mode, source, &option), 0), PixelAt(expected, 0)) << mode;
	}
}
