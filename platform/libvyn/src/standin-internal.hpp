#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct signal_handler;
struct calldata;

// Shared pieces of the stand-in's own machinery (not part of the C interface).
namespace standin {

// Called by standin_reset(); areas register their reset from a static initialiser.
void addResetHook(void (*hook)());

// Runs fn on the thread named by an enum standin_thread value; waits for it unless
// STANDIN_ASYNC is set.
void runOn(int thread, std::function<void()> fn);
// Returns once every engine thread is idle and every worker run by runOn has ended.
void waitAsync();

// Gives `to` every signal declared on `from` (parsed once there), as signal_handler_add would.
void copySignalDeclarations(struct signal_handler *from, struct signal_handler *to);
// Emits name with a copy of cd on sh when called, on whatever thread calls it, holding sh until
// then; called once.
std::function<void()> queuedSignal(::signal_handler *sh, const char *name, ::calldata *cd);

} // namespace standin

// Base areas: safe writes, video values of file names, os_dlsym, log capture.
namespace standin {

// Writes path.tempExt (".tmp" when empty), keeps the previous file as path.backupExt when
// backupExt is given, then renames the new file over path. Nothing existing changes when
// it fails. Logs nothing. Writes of one path are serialised inside the process; the second
// form builds the data while the path is held, so that the last save always writes the
// latest state.
bool writeFileSafe(const std::string &path, std::string_view data, const char *tempExt, const char *backupExt);
// The whole file's bytes, unchanged; none when it cannot be read.
std::optional<std::string> readFile(const char *path);
// The steady clock in nanoseconds; never the test clock of os_gettime_ns.
uint64_t steadyNs();
// One UTF-8 sequence at p, well formed (no overlong forms, surrogates or values above
// U+10FFFF); p moves past it.
bool decodeUtf8(const unsigned char *&p, const unsigned char *end, char32_t &out);
// The code point's UTF-8 bytes into out (room for four); their count.
size_t encodeUtf8(char32_t c, char *out);
bool writeFileSafe(const std::string &path, const std::function<std::string()> &produce, const char *tempExt,
		   const char *backupExt);

// Video values of the file-name specifiers, supplied by the video layer once it exists.
struct VideoNameInfo {
	uint32_t fpsNum = 30;
	uint32_t fpsDen = 1;
	uint32_t baseWidth = 1920;
	uint32_t baseHeight = 1080;
	uint32_t outputWidth = 1280;
	uint32_t outputHeight = 720;
	std::string format = "NV12";
};
void setVideoNameInfoProvider(std::function<VideoNameInfo()> provider);

// Symbol resolver of os_dlsym (null: the dynamic linker's).
void setDlsymResolver(void *(*resolver)(void *module, const char *name));
uint64_t dlsymLookups();

// Log capture of blog: called with every formatted line before the handler runs.
bool logCaptureWants(int level);
void logCaptureAdd(int level, std::string text);

} // namespace standin

namespace standin {

// Root of os_get_config_path: the control, else $VYN_STANDIN_CONFIG_ROOT, else
// $XDG_CONFIG_HOME, else $HOME/.config. Empty when none is known.
std::string configRoot();

} // namespace standin

namespace standin {

VideoNameInfo currentVideoNameInfo();
// The injected wall clock; false when the real one is in use.
bool wallTime(time_t &t, int &utcOffset);

} // namespace standin

namespace standin {

// Per-area parts of the base's reset.
void resetMemory();
void resetLog();
void resetPlatform();
void resetProfiler();

} // namespace standin

namespace standin {

// Run by vyn_shutdown, last registered first, before the modules unload: areas with threads
// or objects of their own (graphics, scenes) stop and release them here.
void addShutdownHook(void (*hook)());

} // namespace standin
