#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <string>

class QWidget;

// File-name format of the profile with an optional prefix and suffix, forbidden characters
// replaced; "\" becomes "/", so a format may name sub-folders.
std::string BuildFilenameFormat(const char *format, const char *prefix, const char *suffix);

// File extension of a container format name ("hls" -> "m3u8"; unknown names stay as they are).
std::string ContainerFileExtension(const char *container);

// The engine's expansion of a file-name format, ending in "." and the extension.
std::string FormattedFileName(const char *extension, bool noBlank, const char *format);

// Absolute path of a new output file in folder, with the sub-folders of the format created. With
// overwrite off an existing file is never reused: a number is added instead. An unusable folder
// is reported to the user and gives empty text.
std::string MakeOutputFilePath(const char *folder, const char *container, bool noBlank, bool overwrite,
			       const char *format);

// How MakeOutputFilePath reaches the main window: the window (for a warning box while it is
// visible; VYNBasic::Get() when none is set) and its tray notification (while only the tray icon
// shows). Without a window, or hidden without a notification, the warning goes to the log.
void SetOutputPathWarningTarget(QWidget *mainWindow, std::function<void(const QString &text)> trayNotify);

// A name reduced to letters, digits and "_" (blanks become "_"); false when it is not UTF-8.
bool MakeFileSafeName(const char *name, std::string &file);

// path becomes the first of path, path2, path3 ... (each with "." extension when given) at which
// nothing exists. Always true.
bool FindClosestUnusedFileName(std::string &path, const char *extension);

// A file name (without folder and ".json") not yet taken below vyn-studio/basic/scenes/.
bool GetUnusedSceneCollectionFile(const std::string &name, std::string &file);

// Whether a stored window rectangle still touches the available area of some screen.
bool WindowPositionValid(QRect rect);
