/*
 * Loads the interface texts from .ini files and settles which language is in use. InitLocale
 * builds a new table from English, then lays one more language over it: the one the user chose or,
 * without a choice, the first preferred one that loads. Lookups go through Find and fall back to
 * the key itself. The constructor publishes the instance in an atomic pointer, which Current()
 * hands out.
 */
#include "shell/app-locale.hpp"

#include "shell/message-boxes.hpp"

#include <vyn-platform.hpp>
#include <vyn.h>

#include <QLocale>
#include <QString>

#include <atomic>

namespace {

std::atomic<AppLocale *> currentLocale = nullptr;

void SetDefaultQtLocale(const std::string &code)
{
	// "pt-BR" is passed on as "pt_BR", the language_territory form of QLocale names.
	QLocale::setDefault(QLocale(QString::fromStdString(code).replace('-', '_')));
}

// A language code from the configuration names one file of the locale folder, never a path.
bool IsPlainLocaleCode(const std::string &code)
{
	// "de-DE" passes; "../de", "a/b" and an empty code do not.
	return !code.empty() && code.find_first_of("/\\") == std::string::npos && code.find("..") == std::string::npos;
}

bool FindLocaleFile(const std::string &code, std::string &path)
{
	return IsPlainLocaleCode(code) && FindBundleDataFile(("locale/" + code + ".ini").c_str(), path);
}

} // namespace

std::vector<std::pair<std::string, std::string>> ListLocales()
{
	std::string path;
	// Both throws carry a string literal, so a handler has to catch const char *.
	if (!FindBundleDataFile("locale.ini", path))
		throw "Could not find locale.ini path";

	config_t *config = nullptr;
	if (config_open(&config, path.c_str(), CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS) {
		config_close(config);
		throw "Could not open locale.ini";
	}

	std::vector<std::pair<std::string, std::string>> locales;
	size_t count = config_num_sections(config);
	for (size_t i = 0; i < count; i++) {
		const char *section = config_get_section(config, i);
		const char *name = config_get_string(config, section, "Name");
		// The strings are copied before config_close frees the configuration. A missing name
		// becomes "", because a std::string must not be built from null.
		locales.emplace_back(section, name ? name : "");
	}
	config_close(config);
	return locales;
}

AppLocale::AppLocale()
{
	currentLocale = this;
}

AppLocale::~AppLocale()
{
	AppLocale *self = this;
	// Clears the pointer only if it still names this instance, so a newer one stays published.
	currentLocale.compare_exchange_strong(self, nullptr);
	text_lookup_destroy(texts);
}

AppLocale *AppLocale::Current()
{
	return currentLocale;
}

bool AppLocale::InitLocale(config_t *globalConfig)
{
	profile_start("VYNApp::InitLocale");
	// A local destructor closes the profiler section on whichever return is taken.
	struct EndSection {
		~EndSection() { profile_end("VYNApp::InitLocale"); }
	} endSection;

	const char *language = config_get_string(globalConfig, "General", "Language");
	bool userLanguage = config_has_user_value(globalConfig, "General", "Language");
	// An empty user value also gives en-US, and it still counts as a choice, so the preferred
	// locales are not tried.
	code = userLanguage && language && *language ? language : "en-US";
	SetDefaultQtLocale(code);

	std::string englishPath;
	if (!FindBundleDataFile("locale/en-US.ini", englishPath)) {
		ErrorBox(nullptr, "Failed to find locale/en-US.ini");
		return false;
	}

	text_lookup_t *english = text_lookup_create(englishPath.c_str());
	if (!english) {
		ErrorBox(nullptr, "Failed to create locale from file '%s'", englishPath.c_str());
		return false;
	}
	// The old table goes only after the new one exists; an early return leaves it in place.
	text_lookup_destroy(texts);
	texts = english;

	// A chosen language that cannot be loaded is logged and leaves the English texts; it does not
	// fail the start.
	if (userLanguage) {
		if (astrcmpi(code.c_str(), "en-US") == 0)
			return true;

		std::string path;
		if (!FindLocaleFile(code, path))
			blog(LOG_ERROR, "Could not find locale file '%s'", ("locale/" + code + ".ini").c_str());
		else if (!text_lookup_add(texts, path.c_str()))
			blog(LOG_ERROR, "Failed to add locale file '%s'", path.c_str());
		return true;
	}

	// The first match that loads wins: if de-DE has no file and fr-FR has one, code becomes fr-FR.
	// Reaching en-US ends the search, as it is already loaded. ListLocales may throw out of here.
	for (const std::string &preferred : MatchPreferredLocales(ListLocales())) {
		if (preferred == "en-US")
			break;

		std::string path;
		if (!FindLocaleFile(preferred, path) || !text_lookup_add(texts, path.c_str()))
			continue;

		blog(LOG_INFO, "Using preferred locale '%s'", preferred.c_str());
		code = preferred;
		SetDefaultQtLocale(code);
		break;
	}
	return true;
}

bool AppLocale::Find(const char *key, const char **text) const
{
	// Before InitLocale has succeeded there is no table, so every lookup fails and Lookup returns
	// its key.
	return texts && text_lookup_getstr(texts, key, text);
}

const char *AppLocale::Lookup(const char *key) const
{
	const char *text = nullptr;
	return Find(key, &text) ? text : key;
}

void AppLocale::PushTranslationHook(TranslateFunc hook)
{
	hooks.push_front(hook);
}

// Removes the newest hook, whoever pushed it, so hooks must be popped in reverse order.
void AppLocale::PopTranslationHook()
{
	if (!hooks.empty())
		hooks.pop_front();
}
