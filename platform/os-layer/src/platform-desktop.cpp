/*
 * Stands in for the desktop: questions are answered from values set by tests, and requests such as
 * a dock icon or vertical sync change are written down as text lines and not carried out. Answers
 * and lines live in the one PlatformState, guarded by its mutex; the extern "C" functions set the
 * answers, read the lines back or reset everything. A permission check looks for a set answer,
 * then the environment variable, and otherwise counts as granted. Always-on-top also changes the
 * real window, and the tray question goes to Qt when no answer is set.
 */
#include "vyn-platform.hpp"
#include "platform-state.hpp"
#include "standin/platform-control.h"

#include <util/base.h>
#include <util/bmem.h>

#include <QSystemTrayIcon>
#include <QWidget>

#include <cstdlib>
#include <cstring>

PlatformState &PlatformState::Get()
{
	// Created on first use; the language runs this initialisation once even when several threads
	// arrive together.
	static PlatformState state;
	return state;
}

void PlatformState::Record(std::string call)
{
	// Takes the mutex itself, and it is not recursive: callers must not hold it.
	std::lock_guard lock(mutex);
	calls.push_back(std::move(call));
}

namespace {

// The system's name is said only where these permissions are the system's.
#ifdef __APPLE__
#define VYN_PERMISSION_PREFIX "[macOS] "
#else
#define VYN_PERMISSION_PREFIX ""
#endif

const char *PermissionLogLine(MacPermission kind)
{
	switch (kind) {
	case MacPermission::Microphone:
		return VYN_PERMISSION_PREFIX "Permission for audio device access %s.";
	case MacPermission::Camera:
		return VYN_PERMISSION_PREFIX "Permission for video device access %s.";
	case MacPermission::ScreenCapture:
		return VYN_PERMISSION_PREFIX "Permission for screen capture %s.";
	case MacPermission::Accessibility:
		return VYN_PERMISSION_PREFIX "Permission for accessibility %s.";
	}
	// Reached for a number outside the enumeration, which CheckMacPermission then turns away.
	return nullptr;
}

// "$VYN_STANDIN_PERMISSIONS" lets a program run from a test start with chosen answers.
std::optional<int> SettingStatus(MacPermission kind)
{
	// Indexed by MacPermission, so the order must follow its values.
	static const char *const names[] = {"microphone", "camera", "screen", "accessibility"};
	const QByteArray setting = qgetenv("VYN_STANDIN_PERMISSIONS");
	for (const QByteArray &entry : setting.split(',')) {
		const QList<QByteArray> parts = entry.trimmed().split('=');
		// Entries with another name, or without exactly one equals sign, are skipped. In
		// "camera=9,camera=2" the first is out of range, so the second counts.
		if (parts.size() != 2 || parts[0] != names[static_cast<int>(kind)])
			continue;
		bool ok = false;
		const int status = parts[1].toInt(&ok);
		if (ok && status >= 0 && status <= 3)
			return status;
	}
	return std::nullopt;
}

int CurrentStatus(MacPermission kind)
{
	PlatformState &state = PlatformState::Get();
	{
		std::lock_guard lock(state.mutex);
		auto found = state.permissions.find(static_cast<int>(kind));
		if (found != state.permissions.end())
			return found->second;
	}
	return SettingStatus(kind).value_or(static_cast<int>(MacPermissionStatus::Granted));
}

} // namespace

bool IsAlwaysOnTop(QWidget *window)
{
	return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void ApplyAlwaysOnTop(QWidget *window, bool enable)
{
	if (!window)
		return;
	PlatformState::Get().Record(std::string("always_on_top ") + (enable ? "1" : "0"));
	Qt::WindowFlags flags = window->windowFlags();
	flags.setFlag(Qt::WindowStaysOnTopHint, enable);
	// Changing the flags hides the window.
	window->setWindowFlags(flags);
	window->show();
}

void UseSRGBWindowColorSpace(QWidget *window)
{
	if (window)
		PlatformState::Get().Record("srgb");
}

bool CanHideWindowsFromCapture()
{
	return false;
}

void SetDisplayAffinity(QWindow *) {}

void SetWindowServerVSync(bool enable)
{
	PlatformState::Get().Record(std::string("vsync ") + (enable ? "1" : "0"));
}

void SetDockIconVisible(bool visible)
{
	PlatformState::Get().Record(std::string("dock_icon ") + (visible ? "1" : "0"));
}

MacPermissionStatus CheckMacPermission(MacPermission kind, bool prompt)
{
	const char *line = PermissionLogLine(kind);
	// Leaves before CurrentStatus, since SettingStatus would index past its four names with an
	// unknown kind.
	if (!line)
		return MacPermissionStatus::NotDetermined;

	int status = CurrentStatus(kind);
	// Screen capture and accessibility have two outcomes here: a status of 0 or 1 becomes 2,
	// denied.
	const bool onlyGrantedOrDenied = kind == MacPermission::ScreenCapture || kind == MacPermission::Accessibility;
	if (onlyGrantedOrDenied && status != static_cast<int>(MacPermissionStatus::Granted))
		status = static_cast<int>(MacPermissionStatus::Denied);

	// Only an undecided device permission, or a denied screen or accessibility one, asks the user;
	// here nobody answers, so the status stays what the test set.
	const bool asks = onlyGrantedOrDenied ? status == static_cast<int>(MacPermissionStatus::Denied)
					      : status == static_cast<int>(MacPermissionStatus::NotDetermined);
	// A denied camera records no prompt, while a denied screen capture records "permission_prompt
	// 2".
	if (prompt && asks)
		PlatformState::Get().Record("permission_prompt " + std::to_string(static_cast<int>(kind)));

	// line holds one %s for this word. An undecided status is logged as denied but returned as it
	// is.
	blog(LOG_INFO, line, status == static_cast<int>(MacPermissionStatus::Granted) ? "granted" : "denied");
	return static_cast<MacPermissionStatus>(status);
}

void OpenPrivacyPreferencePane(const char *name)
{
	PlatformState::Get().Record(std::string("privacy_pane ") + (name ? name : ""));
}

void SetAppAppearanceDark(bool dark)
{
	PlatformState::Get().Record(std::string("appearance ") + (dark ? "dark" : "light"));
}

void SetDockTileIcon(int state)
{
	// States other than 1 and 2 are recorded as 0, so 7 gives "dock_tile 0".
	PlatformState::Get().Record("dock_tile " + std::to_string(state == 1 || state == 2 ? state : 0));
}

void InstallApplicationClass() {}

void EnsureMultithreaded() {}

void PlatformWindowHook(QWidget *) {}

bool IsMacOSVersionAtLeast(int major)
{
	// Versions below 13 count as reached; from 13 up the one flag answers for every number.
	if (major < 13)
		return true;
	PlatformState &state = PlatformState::Get();
	std::lock_guard lock(state.mutex);
	return state.macosAtLeast13;
}

bool IsSystemTrayAvailable()
{
	{
		PlatformState &state = PlatformState::Get();
		std::lock_guard lock(state.mutex);
		// Being optional, a set false differs from no answer, which goes to Qt after the lock is
		// released.
		if (state.trayAvailable)
			return *state.trayAvailable;
	}
	return QSystemTrayIcon::isSystemTrayAvailable();
}

extern "C" {

void standin_platform_reset(void)
{
	PlatformState &state = PlatformState::Get();
	std::lock_guard lock(state.mutex);
	// The optionals become empty, and not false, so that the real checks answer again;
	// macosAtLeast13 has no real check behind it and becomes false.
	state.runningInstance.reset();
	state.preferredLanguages.reset();
	state.moviesFolder.reset();
	state.permissions.clear();
	state.macosAtLeast13 = false;
	state.trayAvailable.reset();
	state.calls.clear();
}

void standin_platform_set_running_instance(bool running)
{
	PlatformState &state = PlatformState::Get();
	std::lock_guard lock(state.mutex);
	state.runningInstance = running;
}

void standin_platform_set_preferred_languages(const char *const *tags)
{
	PlatformState &state = PlatformState::Get();
	std::lock_guard lock(state.mutex);
	if (!tags) {
		state.preferredLanguages.reset();
		return;
	}
	// Copied up to the null entry, so the caller's array need not last.
	std::vector<std::string> list;
	for (; *tags; tags++)
		list.emplace_back(*tags);
	state.preferredLanguages = std::move(list);
}

void standin_platform_set_movies_folder(const char *path)
{
	PlatformState &state = PlatformState::Get();
	std::lock_guard lock(state.mutex);
	if (path)
		state.moviesFolder = path;
	else
		state.moviesFolder.reset();
}

void standin_platform_set_permission(int kind, int status)
{
	PlatformState &state = PlatformState::Get();
	std::lock_guard lock(state.mutex);
	// Comes before the environment variable, as CurrentStatus looks here first; setting a kind
	// again replaces its status.
	state.permissions[kind] = status;
}

void standin_platform_set_macos_at_least_13(bool at_least)
{
	PlatformState &state = PlatformState::Get();
	std::lock_guard lock(state.mutex);
	state.macosAtLeast13 = at_least;
}

void standin_platform_set_tray_available(bool available)
{
	PlatformState &state = PlatformState::Get();
	std::lock_guard lock(state.mutex);
	state.trayAvailable = available;
}

char *standin_platform_calls(void)
{
	PlatformState &state = PlatformState::Get();
	std::lock_guard lock(state.mutex);
	std::string text;
	// A newline ends each call, the last one too; with no calls the text is empty.
	for (const std::string &call : state.calls)
		text += call + "\n";
	return bstrdup(text.c_str());
}

} // extern "C"
