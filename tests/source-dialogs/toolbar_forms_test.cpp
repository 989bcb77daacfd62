/*
 * Builds source toolbars against a loaded English locale and checks their buttons, which are
 * looked up by object name. The fixture opens a fresh configuration, initialises the locale from
 * it and then installs the translator, so that order is complete before a test body constructs a
 * toolbar. One test walks a table of source types and compares each button with the text of its
 * locale key; the other checks the look of the browser toolbar's refresh button.
 */
#include "harness/temp-root.hpp"
#include "shell/app-locale.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-refs.hpp"
#include "shell/vyn-translator.hpp"
#include "source-dialogs/browser-toolbar.hpp"
#include "source-dialogs/color-source-toolbar.hpp"
#include "source-dialogs/image-source-toolbar.hpp"
#include "source-dialogs/text-source-toolbar.hpp"

#include <util/config-file.h>
#include <vyn.h>

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The toolbars as the running program shows them: the English locale behind the form translator.
struct ToolbarFormsTest : TempRootTest {
	// Declared before the locale and so destroyed after it, because the locale is initialised from
	// this configuration.
	ConfigHandle global;
	std::unique_ptr<AppLocale> locale;
	VYNTranslator translator;

	void SetUp() override
	{
		// The directory must exist before global.ini can be created in it.
		QDir().mkpath(root.userPath());
		global.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		locale = std::make_unique<AppLocale>();
		ASSERT_TRUE(locale->InitLocale(global));
		QCoreApplication::installTranslator(&translator);
	}
	// The application outlives the fixture, so the translator is taken out before this member is
	// destroyed.
	void TearDown() override { QCoreApplication::removeTranslator(&translator); }
};

} // namespace

TEST_F(ToolbarFormsTest, ButtonsShowTheTextsOfTheirLocaleKeys)
{
	using Make = std::function<QWidget *(VYNSource)>;
	struct Case {
		const char *type;
		// The toolbars have different classes, so each row brings its own factory.
		Make make;
		const char *button;
		const char *key;
	};
	const Case cases[] = {
	    {"color_source", [](VYNSource s) { return new ColorSourceToolbar(nullptr, s); }, "choose",
	     "Basic.PropertiesWindow.SelectColor"},
	    {"text_ft2_source", [](VYNSource s) { return new TextSourceToolbar(nullptr, s); }, "selectFont",
	     "Basic.PropertiesWindow.SelectFont"},
	    {"text_ft2_source", [](VYNSource s) { return new TextSourceToolbar(nullptr, s); }, "selectColor",
	     "Basic.PropertiesWindow.SelectColor"},
	    {"image_source", [](VYNSource s) { return new ImageSourceToolbar(nullptr, s); }, "browse", "Browse"},
	    {"browser_source", [](VYNSource s) { return new BrowserToolbar(nullptr, s); }, "refresh", "RefreshBrowser"},
	};
	for (const Case &c : cases) {
		VYNSource source = Adopt(vyn_source_create(c.type, c.type, nullptr, nullptr));
		ASSERT_TRUE(source) << c.type;
		// Built without a parent, so this pointer owns the toolbar; declared after source, it is
		// destroyed before that reference is dropped.
		std::unique_ptr<QWidget> toolbar(c.make(source));
		auto *button = toolbar->findChild<QPushButton *>(c.button);
		ASSERT_TRUE(button) << c.type << " " << c.button;
		// A key without an English text would show the key itself.
		const char *english = nullptr;
		ASSERT_TRUE(locale->Find(c.key, &english)) << c.key;
		EXPECT_EQ(button->text(), LocaleText(c.key)) << c.type << " " << c.button;
	}
}

TEST_F(ToolbarFormsTest, TheRefreshButtonIsAFlatContextBarButtonWithItsIcon)
{
	VYNSource source = Adopt(vyn_source_create("browser_source", "page", nullptr, nullptr));
	ASSERT_TRUE(source);
	BrowserToolbar toolbar(nullptr, source);
	auto *refresh = toolbar.findChild<QPushButton *>("refresh");
	ASSERT_TRUE(refresh);
	EXPECT_TRUE(refresh->isFlat());
	// An icon without a usable image gives a null pixmap, so this checks more than that an icon
	// was set.
	EXPECT_FALSE(refresh->icon().pixmap(16, 16).isNull());
	EXPECT_EQ(refresh->property("themeID").toString(), "refreshIconSmall");
	EXPECT_EQ(refresh->property("themeID2").toString(), "contextBarButton");
}
