/*
 * Checks how the app picks its language and looks up texts, using a temporary bundle copy. The
 * fixture adds a small German file, lists it in locale.ini and opens an empty global config. Where
 * the choice matters, a test stores a language or sets the platform's preferred ones before
 * InitLocale, which reads both. Results are then read through AppLocale, LocaleText, the
 * translator, the log and real dialogs, which a ModalAnswerer closes.
 */
#include "harness/log-capture.hpp"
#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "shell/app-locale.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/name-dialog.hpp"
#include "shell/vyn-translator.hpp"

#include <standin-control.h>
#include <standin/platform-control.h>
#include <vyn.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// A second language that exists only in the test's bundle copy: a few keys, the rest falls back.
const QByteArray kTestLocale = "; Test-only language\n"
			       "Yes=\"Jawohl\"\n"
			       "No=\"Nein\"\n"
			       "OK=\"Gut\"\n"
			       "Untitled=\"Unbenannt\"\n"
			       "Test.Two.Words=\"Zwei Woerter\"\n";

class LocaleTest : public TempRootTest {
protected:
	void SetUp() override
	{
		// InitLocale changes the process-wide default QLocale, so the old one is kept for TearDown
		// to put back.
		previousLocale = QLocale();
		ASSERT_TRUE(TempRoot::writeFile(root.bundleResource("locale/de-DE.ini"), kTestLocale));
		QByteArray list = TempRoot::readFile(root.bundleResource("locale.ini"));
		// The section is appended to the existing list, so en-US stays first and de-DE comes
		// second; the list test relies on that order.
		ASSERT_TRUE(TempRoot::writeFile(root.bundleResource("locale.ini"), list + "\n[de-DE]\nName=Deutsch\n"));
		ASSERT_TRUE(TempRoot::writeFile(root.home() + "/global.ini", ""));
		// The file is empty, so no language is stored until a test calls SetLanguage.
		ASSERT_EQ(config_open(&global, (root.home() + "/global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS),
			  CONFIG_SUCCESS);
	}

	void TearDown() override
	{
		config_close(global);
		// The preferred languages outlive the fixture, so a list left here would steer the next
		// test.
		standin_platform_set_preferred_languages(nullptr);
		QLocale::setDefault(previousLocale);
	}

	void SetLanguage(const char *code) { config_set_string(global, "General", "Language", code); }

	void Prefer(std::vector<const char *> tags)
	{
		// The list is handed over as a bare pointer without a length, so a null entry has to mark
		// its end.
		tags.push_back(nullptr);
		standin_platform_set_preferred_languages(tags.data());
	}

	config_t *global = nullptr;
	QLocale previousLocale;
};

} // namespace

TEST_F(LocaleTest, EnglishTextsAndTheKeyForMissingEntries)
{
	Prefer({"en-US"});
	AppLocale locale;
	ASSERT_TRUE(locale.InitLocale(global));
	EXPECT_EQ(locale.Code(), "en-US");
	EXPECT_EQ(LocaleText("Untitled"), "Untitled");
	// A key with no entry in any language comes back unchanged.
	EXPECT_EQ(LocaleText("No.Such.Key"), "No.Such.Key");
	EXPECT_STREQ(locale.Lookup("Cancel"), "Cancel");
}

TEST_F(LocaleTest, SecondLocaleWinsAndMissingKeysFallBackToEnglish)
{
	SetLanguage("de-DE");
	// The platform prefers English here, yet the stored de-DE must win.
	Prefer({"en-US"});
	AppLocale locale;
	ASSERT_TRUE(locale.InitLocale(global));
	EXPECT_EQ(locale.Code(), "de-DE");
	EXPECT_EQ(QLocale().name(), "de_DE");
	EXPECT_EQ(LocaleText("Yes"), "Jawohl");
	EXPECT_EQ(LocaleText("Cancel"), "Cancel");
	EXPECT_EQ(LocaleText("No.Such.Key"), "No.Such.Key");

	// The boxes and the name prompt show the language's button texts, English where it has none.
	ModalAnswerer answerer;
	QStringList questionButtons, okButtons, promptButtons;
	// The steps are used in the order the dialogs open: question, information, name prompt. Each
	// has to close its dialog, since the call that opened it blocks until then.
	answerer.then([&](QWidget *w) {
		auto *box = qobject_cast<QMessageBox *>(w);
		for (QAbstractButton *b : box->buttons())
			questionButtons << b->text();
		box->button(QMessageBox::No)->click();
	});
	answerer.then([&](QWidget *w) {
		auto *box = qobject_cast<QMessageBox *>(w);
		okButtons << box->buttons()[0]->text();
		box->buttons()[0]->click();
	});
	answerer.then([&](QWidget *w) {
		// A button text may hold an ampersand that marks its shortcut letter; it is removed so
		// only the words are compared.
		for (QAbstractButton *b : w->findChild<QDialogButtonBox *>()->buttons())
			promptButtons << b->text().remove('&');
		qobject_cast<QDialog *>(w)->reject();
	});

	// Installed before the dialogs are built, so that Qt can ask it for texts while they are made.
	VYNTranslator translator;
	QCoreApplication::installTranslator(&translator);
	EXPECT_EQ(QuestionBox(nullptr, "T", "Q", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel),
		  QMessageBox::No);
	InformationBox(nullptr, "T", "I");
	std::string name;
	NameDialog::PromptForName(nullptr, "T", "P", name);
	QCoreApplication::removeTranslator(&translator);

	// Sorting makes the comparison independent of the order in which a box lists its buttons.
	questionButtons.sort();
	EXPECT_EQ(questionButtons, (QStringList{"Cancel", "Jawohl", "Nein"}));
	EXPECT_EQ(okButtons, QStringList{"Gut"});
	promptButtons.sort();
	EXPECT_EQ(promptButtons, (QStringList{"Cancel", "Gut"}));
}

TEST_F(LocaleTest, MissingLanguageFileLogsAndKeepsEnglish)
{
	// A stored language without a file is no failure: the code and Qt's default locale still
	// become French, while the texts stay English.
	SetLanguage("fr-FR");
	LogCapture log;
	AppLocale locale;
	ASSERT_TRUE(locale.InitLocale(global));
	EXPECT_TRUE(log.contains("Could not find locale file 'locale/fr-FR.ini'", LOG_ERROR));
	EXPECT_EQ(locale.Code(), "fr-FR");
	EXPECT_EQ(QLocale().name(), "fr_FR");
	EXPECT_EQ(LocaleText("Yes"), "Yes");

	// A language that names a path is never looked for outside the locale folder.
	TempRoot::writeFile(root.bundleResource("evil.ini"), "Yes=\"Evil\"\n");
	// This path would lead to the evil.ini just written beside the locale folder. It gives the
	// same error as a missing file, and Yes keeps its English text.
	SetLanguage("../evil");
	AppLocale other;
	ASSERT_TRUE(other.InitLocale(global));
	EXPECT_TRUE(log.contains("Could not find locale file 'locale/../evil.ini'", LOG_ERROR));
	EXPECT_EQ(LocaleText("Yes"), "Yes");
}

TEST_F(LocaleTest, PreferredLanguagesAreUsedOnlyWithoutAStoredLanguage)
{
	{
		// The list has no de-AT, so the match with de-DE rests on the language part alone.
		Prefer({"de-AT", "en-US"});
		LogCapture log;
		AppLocale locale;
		ASSERT_TRUE(locale.InitLocale(global));
		EXPECT_TRUE(log.contains("Using preferred locale 'de-DE'", LOG_INFO));
		EXPECT_EQ(locale.Code(), "de-DE");
		EXPECT_EQ(LocaleText("No"), "Nein");
	}
	{
		// English preferred first: the walk ends there.
		Prefer({"en-GB", "de-DE"});
		AppLocale locale;
		ASSERT_TRUE(locale.InitLocale(global));
		EXPECT_EQ(locale.Code(), "en-US");
		EXPECT_EQ(LocaleText("No"), "No");
	}
	{
		// A listed language whose file is missing is skipped.
		QFile::remove(root.bundleResource("locale/de-DE.ini"));
		Prefer({"de-DE", "en-US"});
		LogCapture log;
		AppLocale locale;
		ASSERT_TRUE(locale.InitLocale(global));
		EXPECT_EQ(locale.Code(), "en-US");
		// Ending on English logs no preferred locale, unlike the de-DE case above.
		EXPECT_FALSE(log.contains("Using preferred locale"));
	}
	{
		// Puts back the file the block above removed, so de-DE is available again and only the
		// stored en-US keeps it from being chosen.
		TempRoot::writeFile(root.bundleResource("locale/de-DE.ini"), kTestLocale);
		SetLanguage("en-US");
		Prefer({"de-DE"});
		AppLocale locale;
		ASSERT_TRUE(locale.InitLocale(global));
		EXPECT_EQ(locale.Code(), "en-US");
		EXPECT_EQ(LocaleText("No"), "No");
	}
}

TEST_F(LocaleTest, MissingEnglishFileFailsWithABox)
{
	// English is the fallback for other languages, so InitLocale returns false without it.
	QFile::remove(root.bundleResource("locale/en-US.ini"));
	ModalAnswerer answerer;
	answerer.press(QMessageBox::Ok);
	AppLocale locale;
	EXPECT_FALSE(locale.InitLocale(global));
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].text, "Failed to find locale/en-US.ini");
}

TEST_F(LocaleTest, ListLocalesInFileOrder)
{
	auto locales = ListLocales();
	ASSERT_EQ(locales.size(), 2u);
	EXPECT_EQ(locales[0], (std::pair<std::string, std::string>{"en-US", "English"}));
	EXPECT_EQ(locales[1], (std::pair<std::string, std::string>{"de-DE", "Deutsch"}));

	QFile::remove(root.bundleResource("locale.ini"));
	// The failure is thrown as a plain C string, so a handler for std::exception would not catch
	// it.
	try {
		ListLocales();
		ADD_FAILURE() << "no failure thrown";
	} catch (const char *text) {
		EXPECT_STREQ(text, "Could not find locale.ini path");
	}
}

TEST_F(LocaleTest, TranslatorAsksHooksNewestFirstThenTheLocale)
{
	SetLanguage("de-DE");
	AppLocale locale;
	ASSERT_TRUE(locale.InitLocale(global));
	VYNTranslator translator;
	EXPECT_FALSE(translator.isEmpty());

	// Blanks are removed for the lookup and kept when nothing answers.
	EXPECT_EQ(translator.translate("Form", "Test.Two. Words"), "Zwei Woerter");
	EXPECT_EQ(translator.translate("QPlatformTheme", "Open File"), "Open File");
	EXPECT_EQ(translator.translate("Form", "Cancel"), "Cancel");

	// Both hooks set the text even when they return false. "OK" is refused by both and still gives
	// "Gut", so only a true result makes the text count.
	static auto older = [](const char *text, const char **out) {
		*out = "older";
		return strcmp(text, "Yes") == 0 || strcmp(text, "No") == 0;
	};
	static auto newer = [](const char *text, const char **out) {
		*out = "newer";
		return strcmp(text, "Yes") == 0;
	};
	locale.PushTranslationHook(older);
	locale.PushTranslationHook(newer);
	EXPECT_EQ(translator.translate("Form", "Yes"), "newer");
	EXPECT_EQ(translator.translate("Form", "No"), "older");
	EXPECT_EQ(translator.translate("Form", "OK"), "Gut");
	// Popping takes off the newest hook: "Yes" falls back to the older one, and after the second
	// pop to the German file.
	locale.PopTranslationHook();
	EXPECT_EQ(translator.translate("Form", "Yes"), "older");
	locale.PopTranslationHook();
	EXPECT_EQ(translator.translate("Form", "Yes"), "Jawohl");
}
