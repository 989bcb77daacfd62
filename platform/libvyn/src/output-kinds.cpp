// Which outputs write what, and the loopback device a virtual camera writes to.
#include "camera-writer.hpp"
#include "media-writer.hpp"
#include "stream-sender.hpp"

#include <linux/videodev2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace standin {

namespace {

constexpr char loopbackDriver[] = "v4l2loopback";

// The driver name tells a loopback device from a real capture device; a node that cannot answer
// the query counts as not loopback.
bool isLoopback(int fd)
{
	v4l2_capability caps{};
	if (ioctl(fd, VIDIOC_QUERYCAP, &caps) != 0)
		return false;
	return std::strncmp(reinterpret_cast<const char *>(caps.driver), loopbackDriver, sizeof(caps.driver)) == 0;
}

} // namespace

std::string findLoopbackDevice()
{
	// Paired with the device number so that sorting is numeric: video2 comes before video10, which
	// a sort by path would reverse.
	std::vector<std::pair<int, std::string>> found;
	std::error_code ec;
	for (const auto &entry : std::filesystem::directory_iterator("/dev", ec)) {
		const std::string name = entry.path().filename().string();
		// Accepts "video" followed by digits alone. A size of 5 is the bare word without a number.
		if (name.rfind("video", 0) != 0 || name.size() == 5 ||
		    !std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
			continue;
		found.emplace_back(std::atoi(name.c_str() + 5), entry.path().string());
	}
	std::sort(found.begin(), found.end());
	for (const auto &[number, path] : found) {
		// Opened for writing, as the camera output will need it; a device that cannot be opened is
		// passed over for the next.
		const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
		if (fd < 0)
			continue;
		const bool loopback = isLoopback(fd);
		::close(fd);
		if (loopback)
			return path;
	}
	// An empty path means that no loopback device was found.
	return {};
}

bool writesCamera(const std::string &outputType)
{
	return outputType == "virtualcam_output";
}

bool sendsStream(const std::string &outputType)
{
	return outputType == "rtmp_output";
}

bool writesFiles(const std::string &outputType)
{
	return outputType == "ffmpeg_muxer" || outputType == "ffmpeg_output" || outputType == "replay_buffer";
}

} // namespace standin
