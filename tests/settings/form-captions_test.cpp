#include "settings-fixture.hpp"

#include "shell/vyn-translator.hpp"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <cstring>

namespace {

// Notes every request the form makes before answering it as the application would.
class RecordingTranslator : public VYNTranslator {
public:
	mutable QStringList contexts;
	mutable QStringList keys;
	mutable int withExtras = 0; // requests with a disambiguation or a plural number

	QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
	{
		// Qt's own widgets ask for their texts in their class's context.
		if (context && context[0] == 'Q')
			return VYNTranslator::translate(context, sourceText, disambiguation, n);
		contexts << QString::fromUtf8(context);
		keys << QString::fromUtf8(sourceText);
		if ((disambiguation && *disambiguation) || n != -1)
			withExtras++;
		return VYNTranslator::translate(context, sourceText, disambiguation, n);
	}
};

bool AnswerBlankFreeRate(const char *text, const char **out)
{
	if (strcmp(text, "48kHz") != 0)
		return false;
	*out = "forty-eight kilohertz";
	return true;
}

bool AnswerLanguage(const char *text, const char **out)
{
	if (strcmp(text, "Basic.Settings.General.Language") != 0)
		return false;
	*out = "Sprache";
	return true;
}

} // namespace

// An empty locale: only a hook knows one text, so every other caption shows its key.
TEST(SettingsCaptionsTest, EveryCaptionIsAskedForInTheDialogsContextAndFallsBackToItsKey)
{
	AppLocale empty;
	empty.PushTranslationHook(AnswerBlankFreeRate);
	RecordingTranslator translator;
	QCoreApplication::installTranslator(&translator);
	QDialog dialog;
	Ui::VYNBasicSettings ui;
	ui.setupUi(&dialog);
	QCoreApplication::removeTranslator(&translator);

	ASSERT_FALSE(translator.keys.isEmpty());
	EXPECT_EQ(translator.contexts.count("VYNBasicSettings"), translator.contexts.size());
	EXPECT_EQ(translator.withExtras, 0);
	// One of each kind: title, list item, label, group, combo item, tab, suffix, tool tip, style value.
	for (const char *key : {"Settings", "Basic.Settings.Hotkeys", "Basic.Settings.General.Language",
				"Basic.Settings.Advanced.Network", "Basic.Settings.Output.Mode.Simple", "44.1 kHz",
				"ReplayBuffer", " min", "Clear", "revertIcon", "warning"})
		EXPECT_TRUE(translator.keys.contains(key)) << key;
	// The single-track buttons of both recording pages are captioned "1" to "6".
	EXPECT_EQ(translator.keys.count("6"), 2);

	EXPECT_EQ(dialog.windowTitle(), "Settings");
	EXPECT_EQ(ui.outputMode->itemText(0), "Basic.Settings.Output.Mode.Simple");
	EXPECT_EQ(ui.sampleRate->itemText(0), "44.1 kHz");
	EXPECT_EQ(ui.sampleRate->itemText(1), "forty-eight kilohertz");
	EXPECT_EQ(ui.advOutSplitFileTime->suffix(), " min");
	EXPECT_EQ(ui.simpleFlvTrack6->text(), "6");
	EXPECT_EQ(ui.flvTrack1->text(), "1");
	EXPECT_EQ(ui.advOutTabs->tabText(3), "ReplayBuffer");
	EXPECT_EQ(ui.hotkeyFilterReset->property("themeID").toString(), "revertIcon");
	empty.PopTranslationHook();
}

TEST_F(SettingsTest, CaptionsStayWhenTheLanguageChangesWhileOpen)
{
	Open();
	QLabel *language = Form().label;
	const QString before = language->text();
	const QString title = dialog->windowTitle();
	ASSERT_NE(before, "Sprache");

	locale->PushTranslationHook(AnswerLanguage);
	VYNTranslator translator;
	QCoreApplication::installTranslator(&translator);
	Settle();
	EXPECT_EQ(language->text(), before);
	EXPECT_EQ(dialog->windowTitle(), title);
	QCoreApplication::removeTranslator(&translator);
	locale->PopTranslationHook();
}
