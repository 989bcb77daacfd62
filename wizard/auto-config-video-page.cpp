/*
 * Offers the canvas sizes and frame rates and turns the user's choice into the wizard's shared
 * record. The constructor fills both lists, with each entry carrying its value as item data, and
 * validatePage reads that data back when the page is left. Canvas sizes travel as one packed
 * integer, so EncodeResolution and the unpacking in validatePage must keep the same layout.
 */
#include "wizard/auto-config-video-page.hpp"

#include "shell/locale-text.hpp"
#include "ui_AutoConfigVideoPage.h"
#include "wizard/auto-config.hpp"

#include <vyn.h>

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

AutoConfigVideoPage::AutoConfigVideoPage(QWidget *parent) : QWizardPage(parent), ui(new Ui::AutoConfigVideoPage)
{
	ui->setupUi(this);
	setObjectName("AutoConfigVideoPage");
	setTitle(LocaleText("Basic.AutoConfig.VideoPage"));
	setSubTitle(LocaleText("Basic.AutoConfig.VideoPage.SubTitle"));

	vyn_video_info ovi{};
	vyn_get_video_info(&ovi);

	using FPSType = AutoConfig::FPSType;
	ui->fps->addItem(LocaleText("Basic.AutoConfig.VideoPage.FPS.PreferHighFPS"), int(FPSType::PreferHighFPS));
	ui->fps->addItem(LocaleText("Basic.AutoConfig.VideoPage.FPS.PreferHighRes"), int(FPSType::PreferHighRes));
	ui->fps->addItem(
	    LocaleText("Basic.AutoConfig.VideoPage.FPS.UseCurrent").arg(FrameRateText(ovi.fps_num, ovi.fps_den)),
	    int(FPSType::UseCurrent));
	ui->fps->addItem(QStringLiteral("30"), int(FPSType::Fps30));
	ui->fps->addItem(QStringLiteral("60"), int(FPSType::Fps60));
	ui->fps->setCurrentIndex(0);

	QList<Display> displays;
	for (QScreen *screen : QGuiApplication::screens())
		displays.append({screen->size(), screen->devicePixelRatio()});
	FillCanvasResolutions(ui->canvasRes, int(ovi.base_width), int(ovi.base_height), displays);
}

AutoConfigVideoPage::~AutoConfigVideoPage() = default;

QString AutoConfigVideoPage::FrameRateText(uint32_t num, uint32_t den)
{
	// Without a denominator there is nothing to divide by, so the numerator is shown alone.
	if (den == 0)
		return QString::number(num);
	const double fps = double(num) / double(den);
	// A denominator above 1 gives two decimals: 30000/1001 shows 29.97 and 50/2 shows 25.00, while
	// 60/1 shows 60.
	return den > 1 ? QString::number(fps, 'f', 2) : QString::number(fps, 'g', 6);
}

// 1920x1080 becomes 1920 * 65536 + 1080 = 125830200. The mask keeps a height above 65535 from
// spilling into the width.
int AutoConfigVideoPage::EncodeResolution(int cx, int cy)
{
	// Computed unsigned: a width beyond 32767 wraps instead of overflowing.
	return int((uint32_t(cx) << 16) | (uint32_t(cy) & 0xFFFFu));
}

void AutoConfigVideoPage::FillCanvasResolutions(QComboBox *combo, int baseCX, int baseCY,
						const QList<Display> &displays)
{
	if (baseCY >= 240)
		combo->addItem(LocaleText("Basic.AutoConfig.VideoPage.BaseResolution.UseCurrent")
				   .arg(QString::number(baseCX), QString::number(baseCY)),
			       EncodeResolution(baseCX, baseCY));

	int number = 1;
	for (const Display &display : displays) {
		// Logical points times the ratio give device pixels: 1536x864 at 1.25 is listed as
		// 1920x1080. Rounding absorbs the small errors of fractional ratios.
		const int cx = int(std::lround(display.logical.width() * display.ratio));
		const int cy = int(std::lround(display.logical.height() * display.ratio));
		combo->addItem(LocaleText("Basic.AutoConfig.VideoPage.BaseResolution.Display")
				   .arg(QString::number(number++), QString::number(cx), QString::number(cy)),
			       EncodeResolution(cx, cy));
	}

	for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)})
		combo->addItem(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
			       EncodeResolution(size.width(), size.height()));
	// The first entry is the current canvas if it was added, otherwise the first display, or
	// 1920x1080 when no display is reported.
	combo->setCurrentIndex(0);
}

int AutoConfigVideoPage::nextId() const
{
	const auto *config = qobject_cast<AutoConfig *>(wizard());
	// Recording needs no service or key, so it goes straight to the test; any other type passes
	// through the stream page.
	return config && config->type == AutoConfig::Type::Recording ? AutoConfig::TestPage : AutoConfig::StreamPage;
}

bool AutoConfigVideoPage::validatePage()
{
	auto *config = qobject_cast<AutoConfig *>(wizard());
	if (!config)
		return true;

	const int encoded = ui->canvasRes->currentData().toInt();
	// Reverses EncodeResolution: 125830200 >> 16 is 1920, and the low 16 bits are 1080.
	config->baseCX = encoded >> 16;
	config->baseCY = encoded & 0xFFFF;
	config->fpsType = AutoConfig::FPSType(ui->fps->currentData().toInt());

	vyn_video_info ovi{};
	vyn_get_video_info(&ovi);

	using FPSType = AutoConfig::FPSType;
	// The two preferences leave the specific rate at 0/0 and differ only in preferHighFPS. The
	// other choices store an exact fraction; UseCurrent takes it from the engine now, not from the
	// list's rounded text.
	switch (config->fpsType) {
	case FPSType::PreferHighFPS:
		config->specificFPSNum = 0;
		config->specificFPSDen = 0;
		config->preferHighFPS = true;
		break;
	case FPSType::PreferHighRes:
		config->specificFPSNum = 0;
		config->specificFPSDen = 0;
		config->preferHighFPS = false;
		break;
	case FPSType::UseCurrent:
		config->specificFPSNum = int(ovi.fps_num);
		config->specificFPSDen = int(ovi.fps_den);
		config->preferHighFPS = false;
		break;
	case FPSType::Fps30:
		config->specificFPSNum = 30;
		config->specificFPSDen = 1;
		config->preferHighFPS = false;
		break;
	case FPSType::Fps60:
		config->specificFPSNum = 60;
		config->specificFPSDen = 1;
		config->preferHighFPS = false;
		break;
	}
	return true;
}
