/*
 * Turns profile settings and typed names into usable file names and paths. For an output,
 * MakeOutputFilePath checks the folder, expands the format, keeps the result below that folder,
 * creates the sub-folders and looks for a free number. For a scene collection, MakeFileSafeName
 * reduces the name and FindClosestUnusedFileName adds a number when needed. The file itself is
 * left for the caller to create. Warnings about a bad folder go through one shared target, which
 * SetOutputPathWarningTarget fills.
 */
#include "output-file-naming.hpp"

#include "shell/vyn-main-window.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"

#include <vyn.h>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <cwctype>
#include <memory>

namespace {

struct WarningTarget {
	// QPointer turns null when the window is destroyed, so a later warning falls back to
	// VYNMainWindow::Current() instead of following a dead pointer.
	QPointer<QWidget> window;
	std::function<void(const QString &)> trayNotify;
};

WarningTarget &warningTarget()
{
	static WarningTarget target;
	return target;
}

void WarnBadOutputPath()
{
	const WarningTarget &target = warningTarget();
	QWidget *window = target.window ? target.window.data() : VYNMainWindow::Current();
	const QString text = LocaleText("Output.BadPath.Text");

	if (window && window->isVisible())
		WarningBox(window, LocaleText("Output.BadPath.Title"), text, false);
	else if (window && target.trayNotify)
		target.trayNotify(text);
	else
		blog(LOG_WARNING, "%s", text.toUtf8().constData());
}

void ReplaceAll(std::string &text, char from, char to)
{
	for (char &c : text)
		if (c == from)
			c = to;
}

// Sub-folders of the format stay below the recording folder, whatever the profile holds.
std::string NameInsideFolder(const std::string &name)
{
	char *inside = os_name_inside_folder(name.c_str());
	// The text is copied out before bfree releases the buffer.
	std::string result = inside;
	bfree(inside);
	return result;
}

bool IsFolder(const char *path)
{
	// Opening the folder proves more than existence: a plain file at this path, or a folder the
	// user may not read, gives false.
	os_dir_t *dir = os_opendir(path);
	if (!dir)
		return false;
	os_closedir(dir);
	return true;
}

} // namespace

std::string BuildFilenameFormat(const char *format, const char *prefix, const char *suffix)
{
	std::string result = format ? format : "";

	if (prefix && *prefix) {
		std::string text = prefix;
		if (text.back() != ' ')
			text += ' ';

		// The prefix belongs to the file name, not to a sub-folder: "day/clip" with the prefix
		// "Replay" becomes "day/Replay clip". A slash at index 0 does not count, so "/clip"
		// becomes "Replay /clip".
		size_t insertAt = 0;
		const size_t slash = result.rfind('/');
		if (slash != std::string::npos && slash != 0)
			insertAt = slash + 1;
		const size_t backslash = result.rfind('\\');
		if (backslash != std::string::npos && backslash > insertAt)
			insertAt = backslash + 1;
		result.insert(insertAt, text);
	}

	if (suffix && *suffix) {
		if (suffix[0] != ' ')
			result += ' ';
		result += suffix;
	}

	// This runs last so that the prefix and suffix are cleaned too: a suffix "a:b" ends up as
	// "a_b", and a backslash in either one starts a sub-folder.
	ReplaceAll(result, '\\', '/');
	for (char c : {'*', '?', '"', '|', ':', '>', '<'})
		ReplaceAll(result, c, '_');
	return result;
}

std::string ContainerFileExtension(const char *container)
{
	const std::string name = container ? container : "";
	if (name == "fragmented_mp4")
		return "mp4";
	if (name == "fragmented_mov")
		return "mov";
	if (name == "hls")
		return "m3u8";
	if (name == "mpegts")
		return "ts";
	return name;
}

std::string FormattedFileName(const char *extension, bool noBlank, const char *format)
{
	char *name = os_generate_formatted_filename(extension, !noBlank, format);
	std::string result = name ? name : "";
	bfree(name);
	return result;
}

std::string MakeOutputFilePath(const char *folder, const char *container, bool noBlank, bool overwrite,
			       const char *format)
{
	if (!folder || !*folder || !IsFolder(folder)) {
		WarnBadOutputPath();
		return {};
	}

	std::string path = folder;
	if (path.back() != '/' && path.back() != '\\')
		path += '/';
	// Only the generated name is confined; folder is used as it was given.
	path += NameInsideFolder(FormattedFileName(ContainerFileExtension(container).c_str(), noBlank, format));
	ReplaceAll(path, '\\', '/');

	// The format may have added slashes, so the directory part can be deeper than folder:
	// "/rec/day/clip.mkv" creates "/rec/day".
	const size_t lastSlash = path.rfind('/');
	if (lastSlash != std::string::npos && lastSlash > 0)
		os_mkdirs(path.substr(0, lastSlash).c_str());

	if (!overwrite && os_file_exists(path.c_str())) {
		const size_t dot = path.rfind('.');
		if (dot != std::string::npos) {
			// The number goes before the extension: when "clip.mkv" is taken, the first candidate
			// is "clip (2).mkv", or "clip_2.mkv" with noBlank. Each candidate is built from the
			// unchanged path, so numbers do not pile up.
			for (int n = 2;; n++) {
				const std::string number = std::to_string(n);
				const std::string candidate = path.substr(0, dot) +
							      (noBlank ? "_" + number : " (" + number + ")") +
							      path.substr(dot);
				if (!os_file_exists(candidate.c_str())) {
					path = candidate;
					break;
				}
			}
		}
	}
	return path;
}

void SetOutputPathWarningTarget(QWidget *mainWindow, std::function<void(const QString &text)> trayNotify)
{
	warningTarget() = {mainWindow, std::move(trayNotify)};
}

bool MakeFileSafeName(const char *name, std::string &file)
{
	// The first call only measures. The buffer gets one more character for the terminator, which
	// the resize then cuts off again.
	const size_t length = os_utf8_to_wcs(name, 0, nullptr, 0);
	if (!length)
		return false;

	std::wstring wide(length + 1, L'\0');
	os_utf8_to_wcs(name, 0, wide.data(), wide.size());
	wide.resize(length);

	// Going backwards, an erase does not shift the characters still to be checked. "My Scene: 1"
	// becomes "My_Scene_1".
	for (size_t i = wide.size(); i > 0; i--) {
		const wint_t c = wint_t(wide[i - 1]);
		if (std::iswspace(c))
			wide[i - 1] = L'_';
		else if (c != L'_' && !std::iswalnum(c))
			wide.erase(i - 1, 1);
	}

	// A name made only of dropped characters, such as "!!!", would otherwise leave no base name.
	if (wide.empty())
		wide = L"characters_only";

	const size_t utf8Length = os_wcs_to_utf8(wide.c_str(), 0, nullptr, 0);
	if (!utf8Length)
		return false;
	std::string utf8(utf8Length + 1, '\0');
	os_wcs_to_utf8(wide.c_str(), 0, utf8.data(), utf8.size());
	utf8.resize(utf8Length);

	file = std::move(utf8);
	return true;
}

bool FindClosestUnusedFileName(std::string &path, const char *extension)
{
	// Each round cuts path back to this length, so "a.json" is followed by "a2.json" and
	// "a3.json", without remains of the previous try.
	const size_t baseLength = path.size();
	const auto withExtension = [&]() {
		if (extension) {
			path += '.';
			path += extension;
		}
	};

	withExtension();
	if (!os_file_exists(path.c_str()))
		return true;

	for (int n = 2;; n++) {
		path.resize(baseLength);
		path += std::to_string(n);
		withExtension();
		if (!os_file_exists(path.c_str()))
			return true;
	}
}

bool GetUnusedSceneCollectionFile(const std::string &name, std::string &file)
{
	std::string safeName;
	if (!MakeFileSafeName(name.c_str(), safeName)) {
		blog(LOG_WARNING, "Failed to create safe file name for '%s'", name.c_str());
		return false;
	}

	char folder[512];
	if (os_get_config_path(folder, sizeof(folder), "vyn-studio/basic/scenes/") <= 0) {
		blog(LOG_WARNING, "Failed to get scene collection config path");
		return false;
	}

	std::string path = folder;
	const size_t folderLength = path.size();
	path += safeName;
	FindClosestUnusedFileName(path, "json");

	// path ends in the extension just added, so cutting five characters and then the folder turns
	// ".../scenes/Main2.json" into "Main2".
	path.resize(path.size() - 5); // ".json"
	file = path.substr(folderLength);
	return true;
}

bool WindowPositionValid(QRect rect)
{
	// Any overlap is enough, so a window mostly off the screen still counts. A null rectangle
	// intersects nothing and gives false.
	for (QScreen *screen : QGuiApplication::screens())
		if (screen->availableGeometry().intersects(rect))
			return true;
	return false;
}
