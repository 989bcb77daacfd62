// Not part of the suite: run by hand under a real display to look at the generated forms, e.g.
//   VYN_SHOWCASE_SECONDS=12 xvfb-shot -w 4 -n 2 -k "H i" out -- build/bin/test-source-dialogs
//       --gtest_also_run_disabled_tests --gtest_filter='*Showcase*'
// Keys typed into the window land in the text source's text, which is logged when the window closes.
#include "source-dialogs/vyn-properties-view.hpp"

#include "harness/english-locale.hpp"
#include "harness/temp-root.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

TEST(PropertiesShowcase, DISABLED_TextImageAndMediaSources)
{
	TempRoot root;
	EnglishLocale english(root.home());
	standin_reset();
	{
		const char *types[] = {"text_ft2_source_v2", "image_source", "ffmpeg_source"};
		std::vector<VYNSource> sources;
		QWidget window;
		window.setWindowTitle("Properties");
		auto *layout = new QHBoxLayout(&window);
		for (const char *type : types) {
			sources.emplace_back(Adopt(vyn_source_create(type, type, nullptr, nullptr)));
			VYNData settings = Adopt(vyn_source_get_settings(sources.back()));
			auto *view = new VYNPropertiesView(settings, sources.back(), vyn_source_properties, nullptr,
							   vyn_source_update);
			view->setParent(&window);
			layout->addWidget(view);
		}
		window.resize(1300, 420);
		window.show();
		QApplication::processEvents();
		if (auto *edit = window.findChild<QPlainTextEdit *>()) {
			window.activateWindow();
			edit->setFocus();
		}

		const int seconds = qEnvironmentVariableIntValue("VYN_SHOWCASE_SECONDS");
		QTimer::singleShot(std::max(seconds, 1) * 1000, &window, &QWidget::close);
		while (window.isVisible())
			QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);

		VYNData text = Adopt(vyn_source_get_settings(sources.front()));
		std::printf("text source's text: \"%s\"\n", vyn_data_get_string(text, "text"));
	}
	standin_reset();
	vyn_wait_for_destroy_queue();
}
