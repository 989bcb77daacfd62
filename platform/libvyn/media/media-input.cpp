// Opening media inputs: local files checked first, network inputs bounded and stoppable.
#include "media-input.hpp"
#include "media-frames.hpp"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace standin::media {

namespace {

// A network peer that says nothing for this long is taken as gone.
constexpr auto networkWait = std::chrono::seconds(10);

int64_t steadyNow()
{
	return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
	    .count();
}

} // namespace

std::string avErrorText(int code)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = {};
	// A code without a known description is reported by its number.
	if (av_strerror(code, text, sizeof text) < 0)
		return "error " + std::to_string(code);
	return text;
}

std::string refuseLocalPath(const std::string &path)
{
	struct stat st {};
	// stat follows symbolic links, so a link is judged by its target.
	if (::stat(path.c_str(), &st) != 0)
		return std::strerror(errno);
	if (S_ISDIR(st.st_mode))
		return "it is a folder";
	if (!S_ISREG(st.st_mode))
		return "it is not a regular file";
	return {};
}

void InputInterrupt::arm(std::chrono::milliseconds within)
{
	// Arming again replaces the earlier deadline: 10 s armed at 5 s on the clock gives
	// 15,000,000,000 ns.
	deadlineNs = steadyNow() + std::chrono::duration_cast<std::chrono::nanoseconds>(within).count();
}

int InputInterrupt::callback(void *self)
{
	const auto *interrupt = static_cast<const InputInterrupt *>(self);
	// Stop is honoured even when no deadline is armed.
	if (interrupt->stop && interrupt->stop->load())
		return 1;
	// Loaded once, so a disarm in between cannot turn the zero test and the comparison against
	// each other.
	const int64_t deadline = interrupt->deadlineNs.load();
	return deadline && steadyNow() > deadline ? 1 : 0;
}

bool openInput(AVFormatContext *&format, const std::string &input, bool local, InputInterrupt &interrupt,
	       std::string &error)
{
	if (local) {
		// A refusal returns before format is assigned, so the caller's pointer keeps its old
		// value.
		error = refuseLocalPath(input);
		if (!error.empty())
			return false;
	}
	countMediaOpen(input);
	format = avformat_alloc_context();
	if (!format) {
		error = avErrorText(AVERROR(ENOMEM));
		return false;
	}
	format->interrupt_callback = {InputInterrupt::callback, &interrupt};
	AVDictionary *options = nullptr;
	if (!local) {
		// Reads and writes that stall end in an error instead of holding the reader.
		av_dict_set_int(&options, "rw_timeout",
				std::chrono::duration_cast<std::chrono::microseconds>(networkWait).count(), 0);
		// Unlike rw_timeout, this single deadline spans the opening and the probing together.
		interrupt.arm(std::chrono::duration_cast<std::chrono::milliseconds>(networkWait));
	}
	// On failure this frees the context and sets format to null.
	int result = avformat_open_input(&format, input.c_str(), nullptr, &options);
	av_dict_free(&options);
	if (result >= 0)
		result = avformat_find_stream_info(format, nullptr);
	// Left armed, the old deadline would abort later reads of an input that opened well.
	interrupt.disarm();
	if (result < 0) {
		error = interrupt.stop && interrupt.stop->load() ? "stopped" : avErrorText(result);
		// Closes after failed probing and does nothing after a failed open; format ends up null
		// either way.
		avformat_close_input(&format);
		return false;
	}
	return true;
}

} // namespace standin::media
