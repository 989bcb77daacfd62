/*
 * Checks the wizard's start and video pages: which canvas sizes and frame rates are offered, what
 * a choice writes into the AutoConfig object, and the captions. The canvas list test fills a bare
 * combo box with made-up displays, while the other three open the whole wizard. They call Open
 * before W, because W searches the wizard that Open creates. Their expected sizes and rates follow
 * the fixture's canvas.
 */
#include "wizard-fixture.hpp"

#include "shell/vyn-translator.hpp"
#include "wizard/auto-config-video-page.hpp"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>

#include <vector>

namespace {

struct Item {
	QString text;
	int cx;
	int cy;
};

std::vector<Item> Items(QComboBox &combo)
{
	std::vector<Item> items;
	for (int i = 0; i < combo.count(); i++) {
		// The item data packs the size into one int, width in the upper 16 bits and height in the
		// lower: 1920x1080 is 1920 * 65536 + 1080 = 125830200.
		const int data = combo.itemData(i).toInt();
		items.push_back({combo.itemText(i), data >> 16, data & 0xFFFF});
	}
	return items;
}

} // namespace

TEST_F(WizardTest, CanvasListOffersCurrentSizeDisplaysAndTwoFixedSizes)
{
	using Display = AutoConfigVideoPage::Display;
	struct Case {
		const char *name;
		int baseCX, baseCY;
		QList<Display> displays;
		std::vector<QString> texts;
		std::vector<QSize> sizes;
	};
	// The order is the current canvas, the displays, then the two fixed sizes. A display's size is
	// multiplied by its ratio, so 1440x900 at 2.0 reads 2880x1800, and 1001 * 1.5 = 1501.5 becomes
	// 1502. A canvas height of 240 is still offered; at 200 the list begins with Display 1
	// instead.
	const Case cases[] = {
	    {"two displays; no duplicate is dropped",
	     1920,
	     1080,
	     {{QSize(2560, 1440), 1.0}, {QSize(2560, 1440), 1.0}},
	     {"Use Current (1920x1080)", "Display 1 (2560x1440)", "Display 2 (2560x1440)", "1920x1080", "1280x720"},
	     {{1920, 1080}, {2560, 1440}, {2560, 1440}, {1920, 1080}, {1280, 720}}},
	    {"a canvas under 240 high is not offered",
	     320,
	     200,
	     {{QSize(1440, 900), 2.0}},
	     {"Display 1 (2880x1800)", "1920x1080", "1280x720"},
	     {{2880, 1800}, {1920, 1080}, {1280, 720}}},
	    {"fractional ratios round halves away from zero",
	     1280,
	     240,
	     {{QSize(1001, 501), 1.5}},
	     {"Use Current (1280x240)", "Display 1 (1502x752)", "1920x1080", "1280x720"},
	     {{1280, 240}, {1502, 752}, {1920, 1080}, {1280, 720}}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		QComboBox combo;
		AutoConfigVideoPage::FillCanvasResolutions(&combo, c.baseCX, c.baseCY, c.displays);
		const std::vector<Item> items = Items(combo);
		// The loop below indexes texts and sizes by the combo box's rows, so a differing count
		// must end the test here.
		ASSERT_EQ(items.size(), c.texts.size());
		for (size_t i = 0; i < items.size(); i++) {
			EXPECT_EQ(items[i].text, c.texts[i]) << i;
			EXPECT_EQ(QSize(items[i].cx, items[i].cy), c.sizes[i]) << i;
		}
		EXPECT_EQ(combo.currentIndex(), 0);
	}
}

TEST_F(WizardTest, VideoPageListsTheRealScreensAndTheCurrentRate)
{
	// 50/2 is a whole rate yet reads "25.00": only a denominator of 1 drops the decimals.
	const struct {
		uint32_t num, den;
		const char *text;
	} rates[] = {{30000, 1001, "29.97"}, {60, 1, "60"}, {50, 2, "25.00"}, {24, 1, "24"}};
	for (const auto &r : rates)
		EXPECT_EQ(AutoConfigVideoPage::FrameRateText(r.num, r.den), r.text) << r.num << "/" << r.den;

	Open();
	auto *fps = W<QComboBox>("fps");
	ASSERT_EQ(fps->count(), 5);
	EXPECT_EQ(fps->itemText(2), "Use Current (29.97)");
	EXPECT_EQ(fps->itemText(3), "30");
	EXPECT_EQ(fps->itemText(4), "60");
	EXPECT_EQ(fps->currentIndex(), 0);
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(fps->itemData(i).toInt(), i);

	auto *canvas = W<QComboBox>("canvasRes");
	const QList<QScreen *> screens = QGuiApplication::screens();
	// The three besides the screens are the current canvas and the two fixed sizes.
	ASSERT_EQ(canvas->count(), 3 + screens.size());
	EXPECT_EQ(canvas->itemText(0), "Use Current (1920x1080)");
	const QSize first = screens[0]->size() * screens[0]->devicePixelRatio();
	EXPECT_EQ(canvas->itemText(1), QString("Display 1 (%1x%2)").arg(first.width()).arg(first.height()));
}

TEST_F(WizardTest, VideoPageWritesSizeAndRateChoiceIntoTheRecord)
{
	ResetCanvas(1920, 1080, 30000, 1001);
	struct Case {
		int fpsIndex;
		int num, den;
		bool preferHigh;
	};
	// Indexes 0 and 1 both store 0/0 and differ only in preferHigh; index 2 takes over the canvas
	// rate.
	const Case cases[] = {
	    {0, 0, 0, true}, {1, 0, 0, false}, {2, 30000, 1001, false}, {3, 30, 1, false}, {4, 60, 1, false}};
	Open();
	auto *page = qobject_cast<AutoConfigVideoPage *>(wizard->page(AutoConfig::VideoPage));
	auto *canvas = W<QComboBox>("canvasRes");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.fpsIndex);
		// Start from values the page has to replace, so that a field it leaves alone fails the
		// checks.
		wizard->specificFPSNum = wizard->specificFPSDen = -1;
		wizard->preferHighFPS = !c.preferHigh;
		// The last entry is 1280x720, which differs from the current canvas.
		canvas->setCurrentIndex(canvas->count() - 1);
		W<QComboBox>("fps")->setCurrentIndex(c.fpsIndex);
		EXPECT_TRUE(page->validatePage());
		EXPECT_EQ(wizard->baseCX, 1280);
		EXPECT_EQ(wizard->baseCY, 720);
		EXPECT_EQ(int(wizard->fpsType), c.fpsIndex);
		EXPECT_EQ(wizard->specificFPSNum, c.num);
		EXPECT_EQ(wizard->specificFPSDen, c.den);
		EXPECT_EQ(wizard->preferHighFPS, c.preferHigh);
	}
}

TEST_F(WizardTest, StartAndVideoPagesCarryTheirTexts)
{
	// Form captions go through the application's translator.
	VYNTranslator translator;
	// Installed before Open, since the forms take their captions while they are built.
	QCoreApplication::installTranslator(&translator);
	Open();
	QWizardPage *start = wizard->page(AutoConfig::StartPage);
	EXPECT_EQ(start->objectName(), "AutoConfigStartPage");
	EXPECT_EQ(start->title(), "Usage Information");
	EXPECT_EQ(start->subTitle(), "Specify what you want to use the program for");
	EXPECT_EQ(W<QRadioButton>("prioritizeStreaming")->text(), "Optimize for streaming, recording is secondary");
	EXPECT_TRUE(W<QRadioButton>("prioritizeStreaming")->isChecked());
	EXPECT_EQ(W<QRadioButton>("prioritizeRecording")->text(),
		  "Optimize just for recording, I will not be streaming");
	QWizardPage *video = wizard->page(AutoConfig::VideoPage);
	EXPECT_EQ(video->objectName(), "AutoConfigVideoPage");
	EXPECT_EQ(video->title(), "Video Settings");
	// Searched within the page, as W would return the first "label" found anywhere in the wizard.
	EXPECT_EQ(video->findChild<QLabel *>("label")->text(), "Base (Canvas) Resolution");
	EXPECT_EQ(W<QLabel>("label_3")->text(), "FPS");
	EXPECT_EQ(W<QLabel>("label_3")->buddy(), W<QComboBox>("fps"));
	EXPECT_TRUE(W<QLabel>("warningLabel")->text().startsWith("Note: The canvas (base) resolution"));
	QCoreApplication::removeTranslator(&translator);
}
