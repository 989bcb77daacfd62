#pragma once

#include <QApplication>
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

// The steps of applying a theme, on any application object; VYNApp runs them with its own state.
// The given path when not empty, else themes/<name>.qss in the user's vyn-studio folder, else in
// the bundle; empty after an error box.
QString LocateThemeFile(const QString &name, const QString &path);
// Applies the file's palette blocks over the application's palette.
void ReadThemePaletteInto(QApplication *app, const QString &path);
// The parent's file after putting its palette over the default one; empty when it is missing.
QString ApplyParentThemePalette(QApplication *app, const QPalette &systemPalette, const QString &parent);
// Palette and style sheet of the named theme; false (nothing changed) when no file is found.
// Otherwise dark tells whether the theme is dark.
bool ApplyThemeToApp(QApplication *app, const QPalette &systemPalette, const QString &name, const QString &path,
		     bool &dark);
