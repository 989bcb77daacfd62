#pragma once

/* What the front end asks of the desktop platform. Every function runs on the UI thread. */
#include <string>
#include <utility>
#include <vector>

class QWidget;
class QWindow;

enum class MacPermission : int {
	Microphone = 0,
	Camera = 1,
	ScreenCapture = 2,
	Accessibility = 3,
};

enum class MacPermissionStatus : int {
	NotDetermined = 0,
	Restricted = 1,
	Denied = 2,
	Granted = 3,
};

/* The application bundle: "$VYN_BUNDLE_PATH" when set, else the folder holding
 * Contents/MacOS/<program>; empty when the program does not run from one. */
std::string GetBundlePath();
/* CFBundleIdentifier of the bundle's Contents/Info.plist; empty when there is none. */
std::string GetBundleIdentifier();

/* Fills path with <bundle>/Contents/Resources/<name> and answers whether it is readable. */
bool FindBundleDataFile(const char *name, std::string &path);
bool IsRunningFromBundle();
/* found is set when another instance with this bundle identifier runs for the same user
 * configuration folder. */
void DetectRunningInstance(bool &found);
/* The user's videos folder (created when missing), else $HOME. */
std::string GetMoviesFolderPath();
/* The user's preferred languages matched to the given (code, display name) locales: a locale
 * whose code starts the tag, else the first one with the same two first letters; no repeats. */
std::vector<std::string> MatchPreferredLocales(const std::vector<std::pair<std::string, std::string>> &locales);

bool IsAlwaysOnTop(QWidget *window);
void ApplyAlwaysOnTop(QWidget *window, bool enable);
void UseSRGBWindowColorSpace(QWidget *window);
bool CanHideWindowsFromCapture();
void SetDisplayAffinity(QWindow *window);
void SetWindowServerVSync(bool enable);
void SetDockIconVisible(bool visible);
/* Logs "[macOS] Permission for ... granted." or "denied." at INFO. */
MacPermissionStatus CheckMacPermission(MacPermission kind, bool prompt);
/* name is "ScreenCapture", "Camera", "Microphone" or "Accessibility". */
void OpenPrivacyPreferencePane(const char *name);
void SetAppAppearanceDark(bool dark);
/* 1 active, 2 paused, anything else none. */
void SetDockTileIcon(int state);
void InstallApplicationClass();
void EnsureMultithreaded();
void PlatformWindowHook(QWidget *window);
bool IsMacOSVersionAtLeast(int major);
bool IsSystemTrayAvailable();
