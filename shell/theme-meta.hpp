#pragma once

#include <QPalette>
#include <QString>

#include <memory>
#include <string>

// What a theme file's VYNThemeMeta block says about it.
struct ThemeMeta {
	bool dark = false;
	std::string parent;
	std::string author;
};

// The VYNThemeMeta block of a theme file; none when the file cannot be read or tokenised, or has no
// complete block.
std::unique_ptr<ThemeMeta> ReadThemeMeta(const QString &path);
std::unique_ptr<ThemeMeta> ParseThemeMeta(const char *text);

// Applies the VYNTheme blocks of a style sheet's text to the palette. A text that cannot be
// tokenised, or that ends inside a block, leaves the palette as it was (false).
bool ParseThemePalette(const char *text, QPalette &palette);

// The whole text of a theme file; empty when it cannot be read.
QByteArray ReadThemeText(const QString &path);
