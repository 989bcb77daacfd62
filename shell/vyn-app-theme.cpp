/*
 * Finds theme files and applies them to the application. Applying starts from the saved default
 * palette, lays the parent theme's colours and then the theme's own over it, and loads one style
 * sheet. The free functions get the application and the default palette as arguments, and the
 * members pass in their own. LoadInitialTheme has to save that default palette before the first
 * theme changes it.
 */
#include "shell/vyn-app.hpp"

#include "shell/message-boxes.hpp"
#include "shell/proxy-styles.hpp"
#include "shell/theme-meta.hpp"

#include <util/bmem.h>
#include <util/config-file.h>
#include <util/platform.h>
#include <vyn-platform.hpp>

#include <QFileInfo>

#include <string>

namespace {

constexpr size_t kConfigPathSize = 512;

struct RoleName {
	const char *name;
	QPalette::ColorRole role;
};

// Looked up without regard to case, first match wins.
constexpr RoleName kRoleNames[] = {
    {"alternateBase", QPalette::AlternateBase},
    {"base", QPalette::Base},
    {"brightText", QPalette::BrightText},
    {"button", QPalette::Button},
    {"buttonText", QPalette::ButtonText},
    {"dark", QPalette::Dark},
    {"highlight", QPalette::Highlight},
    {"highlightedText", QPalette::HighlightedText},
    {"light", QPalette::Light},
    {"link", QPalette::Link},
    {"linkVisited", QPalette::LinkVisited},
    {"mid", QPalette::Mid},
    {"midlight", QPalette::Midlight},
    {"shadow", QPalette::Shadow},
    {"text", QPalette::Text},
    {"foreground", QPalette::Text},
    {"toolTipBase", QPalette::ToolTipBase},
    {"toolTipText", QPalette::ToolTipText},
    {"windowText", QPalette::WindowText},
    {"window", QPalette::Window},
    {"background", QPalette::Window},
};

} // namespace

void VYNApp::AddExtraThemeColor(QPalette &palette, int group, const char *name, uint32_t color)
{
	const RoleName *match = nullptr;
	for (const RoleName &entry : kRoleNames) {
		if (astrcmpi(entry.name, name) == 0) {
			match = &entry;
			break;
		}
	}
	// An unknown name leaves the palette as it is.
	if (!match)
		return;

	// The top byte is replaced by full opacity: 0x80112233 becomes 0xFF112233.
	const QBrush brush(QColor::fromRgb(QRgb(0xFF000000u | (color & 0xFFFFFFu))));
	// These are QPalette's own values: 0 is Active, 1 Disabled, 2 Inactive. Any other number, such
	// as -1, sets all three.
	if (group >= 0 && group <= 2) {
		palette.setBrush(QPalette::ColorGroup(group), match->role, brush);
		return;
	}
	palette.setBrush(QPalette::Disabled, match->role, brush);
	palette.setBrush(QPalette::Active, match->role, brush);
	palette.setBrush(QPalette::Inactive, match->role, brush);
}

QString LocateThemeFile(const QString &name, const QString &path)
{
	// A given path is returned without checking that the file exists.
	if (!path.isEmpty())
		return path;

	const std::string file = "themes/" + name.toStdString() + ".qss";
	const std::string userFile = "vyn-studio/" + file;

	char userPath[kConfigPathSize];
	if (os_get_config_path(userPath, sizeof(userPath), userFile.c_str()) > 0) {
		const QString found = QString::fromUtf8(userPath);
		// A folder of that name does not count, and the search goes on in the bundle.
		if (QFileInfo(found).isFile())
			return found;
	}

	std::string bundlePath;
	if (FindBundleDataFile(file.c_str(), bundlePath))
		return QString::fromStdString(bundlePath);

	ErrorBox(nullptr, "Failed to find %s.", file.c_str());
	return QString();
}

void ReadThemePaletteInto(QApplication *app, const QString &path)
{
	const QByteArray text = ReadThemeText(path);
	// The parser works on a copy, so the application's palette changes only when it reports
	// success.
	QPalette palette = app->palette();
	if (ParseThemePalette(text.constData(), palette))
		app->setPalette(palette);
}

QString ApplyParentThemePalette(QApplication *app, const QPalette &systemPalette, const QString &parent)
{
	const QString path = LocateThemeFile(parent, QString());
	// The palette is still untouched here; the empty result tells ApplyThemeToApp to set the
	// default one itself.
	if (path.isEmpty())
		return path;

	app->setPalette(systemPalette);
	ReadThemePaletteInto(app, path);
	return path;
}

bool ApplyThemeToApp(QApplication *app, const QPalette &systemPalette, const QString &name, const QString &path,
		     bool &dark)
{
	const QString themePath = LocateThemeFile(name, path);
	if (themePath.isEmpty())
		return false;

	// The old rules go first, so that they are not shown with the new palette.
	app->setStyleSheet(QString());

	std::unique_ptr<ThemeMeta> meta = ReadThemeMeta(themePath);
	QString parentPath;
	if (meta && !meta->parent.empty())
		parentPath = ApplyParentThemePalette(app, systemPalette, QString::fromStdString(meta->parent));

	// A parent gives its palette and its style rules; this theme adds its own palette on top.
	if (parentPath.isEmpty())
		app->setPalette(systemPalette);
	// If theme B names parent A, A's rules are loaded with B's colours on top. If A's file is not
	// found, B's own rules are used.
	const QString styleSheetPath = parentPath.isEmpty() ? themePath : parentPath;

	ReadThemePaletteInto(app, themePath);
	app->setStyleSheet(QStringLiteral("file:///") + styleSheetPath);

	// Without metadata the text colour decides: white text has red 1.0 and means dark, black has
	// 0.0 and means light.
	dark = meta ? meta->dark : !(app->palette().color(QPalette::Text).redF() < 0.5);
	return true;
}

QString VYNApp::FindThemeFile(const QString &name, const QString &path) const
{
	return LocateThemeFile(name, path);
}

void VYNApp::ReadThemePalette(const QString &path)
{
	ReadThemePaletteInto(this, path);
}

QString VYNApp::ApplyParentTheme(const QString &parent)
{
	return ApplyParentThemePalette(this, systemPalette, parent);
}

bool VYNApp::ApplyTheme(const QString &name, const QString &path)
{
	themeId = name.toStdString();

	// Works on a local value, so a theme that is not found leaves darkTheme unchanged.
	bool dark = darkTheme;
	if (!ApplyThemeToApp(this, systemPalette, name, path, dark))
		return false;

	darkTheme = dark;
	SetAppAppearanceDark(darkTheme);
	emit StyleChanged();
	return true;
}

bool VYNApp::LoadInitialTheme()
{
	systemPalette = palette();

	// The application owns the style it is given.
	setStyle(new VYNProxyStyle());

	const char *stored = config_get_string(globalConfig.Get(), "General", "CurrentTheme3");
	QString name = stored ? QString::fromUtf8(stored) : QStringLiteral("Yami");
	if (name == QLatin1String("Default"))
		name = QStringLiteral("System");

	// "System" is left to the last line, so it is not tried twice when it fails.
	if (name != QLatin1String("System") && ApplyTheme(name))
		return true;

	return ApplyTheme(QStringLiteral("System"));
}
