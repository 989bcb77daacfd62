#pragma once

#include "shell/app-locale.hpp"

#include <QString>

#include <memory>

typedef struct config_data config_t;

// The English locale for one test, loaded through a global configuration of its own in the given
// folder, so the texts a user reads can be checked. Everything is put back when it goes.
class EnglishLocale {
public:
	explicit EnglishLocale(const QString &folder);
	~EnglishLocale();
	EnglishLocale(const EnglishLocale &) = delete;
	EnglishLocale &operator=(const EnglishLocale &) = delete;

	bool loaded() const { return ok; }

private:
	config_t *global = nullptr;
	std::unique_ptr<AppLocale> locale;
	bool ok = false;
};
