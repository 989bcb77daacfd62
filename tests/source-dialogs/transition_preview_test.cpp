/*
 * Plays transitions in the preview of the properties dialog and judges them by the pixels drawn.
 * The fixture turns the frame pump off and the test moves time and draws frames itself, so it can
 * look at chosen points of the transition. ColourShares reduces a frame to the share of pixels
 * near each scene's colour, and the test compares those shares before the click, half way and past
 * the end.
 */
#include "harness/english-locale.hpp"
#include "harness/eventually.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/vyn-qt-display.hpp"
#include "source-dialogs/vyn-basic-properties.hpp"
#include "source-dialogs/vyn-properties-view.hpp"

#include <standin-control.h>
#include <standin/graphics-control.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TransitionPreviewTest : TempRootTest {
	TransitionPreviewTest()
	{
		standin_reset();
		// Set after the reset, so that the reset can't undo it.
		standin_set_frame_pump(0);
		main = std::make_unique<VYNBasic>();
		main->SetSaveHoldCount(0);
		VYNBasic::SetStandaloneInstance(main.get(), nullptr);
	}
	~TransitionPreviewTest() override
	{
		// A test stopped by an assertion leaves its dialog open; it has to go before the window
		// that is its parent.
		delete main->PropertiesDialog();
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		vyn_frontend_set_callbacks_internal(nullptr);
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	// Initialised before the constructor body creates the window, so the texts are English from
	// the start; the test finds its button by such a text.
	EnglishLocale english{root.home()};
	std::unique_ptr<VYNBasic> main;
};

// Shares of the preview's pixels near the two test scenes' colours (0xAABBGGRR 0xFFB26F52 and
// 0xFF6FB252).
struct Shares {
	// Fractions from 0 to 1. Pixels near neither colour count for neither share, and both stay 0
	// when there is no frame.
	double a = 0.0, b = 0.0;
};

Shares ColourShares(vyn_display_t *display)
{
	uint32_t cx = 0, cy = 0;
	// The call without a buffer asks for the size, from which the buffer for the second call is
	// made.
	if (!standin_display_frame(display, nullptr, 0, &cx, &cy) || !cx || !cy)
		return {};
	std::vector<uint8_t> pixels(size_t(cx) * cy * 4);
	standin_display_frame(display, pixels.data(), cx * 4, &cx, &cy);
	auto near = [](const uint8_t *p, int r, int g, int b) {
		// Each channel may be off by up to 23. The two colours lie 67 apart in green and in blue
		// (0xB2 - 0x6F), so no pixel can count for both.
		return std::abs(p[0] - r) < 24 && std::abs(p[1] - g) < 24 && std::abs(p[2] - b) < 24;
	};
	size_t a = 0, b = 0;
	for (size_t i = 0; i < size_t(cx) * cy; i++) {
		a += near(&pixels[i * 4], 0x52, 0x6F, 0xB2);
		b += near(&pixels[i * 4], 0x52, 0xB2, 0x6F);
	}
	const double total = double(cx) * cy;
	return {double(a) / total, double(b) / total};
}

} // namespace

// Half way through, the preview shows both test pictures side by side, as the program would.
TEST_F(TransitionPreviewTest, PreviewTransitionPlaysBetweenTwoPictures)
{
	struct Case {
		const char *type;
		std::function<void(vyn_data_t *)> settings;
	};
	const std::vector<Case> cases = {
	    {"standin_swipe_transition", [](vyn_data_t *s) { vyn_data_set_string(s, "direction", "left"); }},
	    {"standin_luma_wipe_transition", [](vyn_data_t *) {}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		VYNData settings = Adopt(vyn_data_create());
		c.settings(settings);
		VYNSource transition = Adopt(vyn_source_create_private(c.type, "Transition", settings));
		ASSERT_TRUE(transition);
		auto *dialog = new VYNBasicProperties(main.get(), transition);
		main->SetPropertiesDialog(dialog);
		dialog->setAttribute(Qt::WA_DeleteOnClose, true);
		dialog->resize(720, 580);
		dialog->ShowWindow();
		auto *preview = dialog->findChild<VYNQTDisplay *>("preview");
		ASSERT_NE(preview, nullptr);
		ASSERT_EVENTUALLY(preview->GetDisplay() != nullptr, 5000);
		QPushButton *play = nullptr;
		// The search is repeated until the button appears. The cast gives both returns of the
		// lambda the same type.
		ASSERT_EVENTUALLY((play =
				       [&] {
					       for (auto *button : dialog->findChildren<QPushButton *>())
						       if (button->text() == "Preview Transition")
							       return button;
					       return static_cast<QPushButton *>(nullptr);
				       }()) != nullptr,
				  5000);
		QCoreApplication::processEvents();
		vyn_display_t *display = preview->GetDisplay();

		standin_render_frame(display, 0, 0);
		const Shares before = ColourShares(display);
		EXPECT_GT(before.a, 0.3) << "the first picture fills the preview";
		EXPECT_LT(before.b, 0.01);

		auto *spin = main->findChild<QSpinBox *>(QStringLiteral("transitionDuration"));
		const int duration = spin ? spin->value() : 300;
		play->click();
		// Half the duration, turned from milliseconds into seconds: 300 gives 0.15.
		standin_tick(float(duration) / 2000.0f);
		standin_render_frame(display, 0, 0);
		const Shares half = ColourShares(display);
		EXPECT_GT(half.a, 0.1) << "half way, both pictures show";
		EXPECT_GT(half.b, 0.1) << "half way, both pictures show";

		// Adds a full duration to the half already played, so 300 ends at 0.45 seconds, well past
		// the end.
		standin_tick(float(duration) / 1000.0f);
		standin_render_frame(display, 0, 0);
		const Shares after = ColourShares(display);
		EXPECT_GT(after.b, 0.3) << "the second picture fills the preview at the end";
		EXPECT_LT(after.a, 0.01);
		dialog->close();
		QCoreApplication::processEvents();
	}
}
