#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

typedef struct config_data config_t;
typedef struct text_lookup text_lookup_t;

// (code, display name) of every language of the bundle's locale.ini, in file order.
// Throws "Could not find locale.ini path" or "Could not open locale.ini".
std::vector<std::pair<std::string, std::string>> ListLocales();

// The loaded locale texts of the run: English first, the user's language on top, and the
// translation hooks of plug-ins. The application object owns the one instance; while it lives,
// LocaleText and the installed translator read it.
class AppLocale {
public:
	// A plug-in hook (also known as translateFunc): sets *out and returns true when it knows the text.
	using TranslateFunc = bool (*)(const char *text, const char **out);

	AppLocale();
	~AppLocale();
	AppLocale(const AppLocale &) = delete;
	AppLocale &operator=(const AppLocale &) = delete;

	// Loads the locale files by the global configuration's language. False after an error box.
	bool InitLocale(config_t *globalConfig);

	text_lookup_t *Texts() const { return texts; }
	const std::string &Code() const { return code; }

	bool Find(const char *key, const char **text) const;
	// The text of the key, or the key itself when the locale has none.
	const char *Lookup(const char *key) const;

	// Newest first.
	void PushTranslationHook(TranslateFunc hook);
	void PopTranslationHook();
	const std::deque<TranslateFunc> &TranslationHooks() const { return hooks; }

	// The instance in use, null before the application object has one.
	static AppLocale *Current();

private:
	text_lookup_t *texts = nullptr;  // also known as localeTexts
	std::string code;                // also known as localeCode
	std::deque<TranslateFunc> hooks; // also known as translationHooks
};
