// Video capture devices through V4L2: the cameras under /dev/video*, their formats, sizes and
// frame rates, and frames converted with libswscale.
#include "capture-internal.hpp"

#include "util/base.h"
#include "vyn-properties.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <linux/videodev2.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace capture {

namespace {

// Only capture nodes are opened: a path from a saved collection cannot name another file.
bool isDevicePath(const std::string &path)
{
	// Accepts "/dev/video0" and "/dev/video12"; refuses the bare "/dev/video" and "/dev/video0/x",
	// since nothing but digits may follow the prefix.
	const std::string prefix = "/dev/video";
	if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
		return false;
	return std::all_of(path.begin() + long(prefix.size()), path.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A signal can interrupt an ioctl before it is done; only then is it repeated. Other errors come
// back with errno intact.
int xioctl(int fd, unsigned long request, void *arg)
{
	int r;
	do
		r = ioctl(fd, request, arg);
	while (r < 0 && errno == EINTR);
	return r;
}

// Owns the descriptor for one scope. `fd` stays -1 for a refused path as for a failed open, so
// callers need one check. Copies are forbidden because two owners would close the same descriptor.
class Device {
public:
	explicit Device(const std::string &path)
	{
		if (isDevicePath(path))
			fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
	}
	~Device()
	{
		if (fd >= 0)
			close(fd);
	}
	Device(const Device &) = delete;
	Device &operator=(const Device &) = delete;
	int fd = -1;
};

bool capturesVideo(int fd, std::string &card)
{
	v4l2_capability cap{};
	if (xioctl(fd, VIDIOC_QUERYCAP, &cap) < 0)
		return false;
	// A driver can serve several nodes; device_caps describes the opened one, while capabilities
	// covers the whole device and is the fallback.
	const uint32_t caps = cap.capabilities & V4L2_CAP_DEVICE_CAPS ? cap.device_caps : cap.capabilities;
	card = reinterpret_cast<const char *>(cap.card);
	return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

// The formats convert() can lay out as planes; AV_PIX_FMT_NONE makes callers skip or refuse the
// rest.
AVPixelFormat avFormat(uint32_t fourcc)
{
	switch (fourcc) {
	case V4L2_PIX_FMT_YUYV:
		return AV_PIX_FMT_YUYV422;
	case V4L2_PIX_FMT_UYVY:
		return AV_PIX_FMT_UYVY422;
	case V4L2_PIX_FMT_NV12:
		return AV_PIX_FMT_NV12;
	case V4L2_PIX_FMT_YUV420:
		return AV_PIX_FMT_YUV420P;
	case V4L2_PIX_FMT_RGB24:
		return AV_PIX_FMT_RGB24;
	case V4L2_PIX_FMT_BGR24:
		return AV_PIX_FMT_BGR24;
	default:
		return AV_PIX_FMT_NONE;
	}
}

// Two 16-bit halves in one integer, so that a list entry can hold a pair: 1280x720 becomes
// 83886800. read() splits it again.
uint32_t pack(uint32_t high, uint32_t low)
{
	return (high & 0xFFFF) << 16 | (low & 0xFFFF);
}

// A zero, in either half of a pair, leaves that choice to the device: stream() then keeps the
// format, size or rate it finds.
struct DeviceSettings {
	std::string path;
	uint32_t fourcc = 0, width = 0, height = 0, intervalNum = 0, intervalDen = 0;
};

DeviceSettings read(vyn_data_t *data)
{
	DeviceSettings s;
	s.path = vyn_data_get_string(data, "device");
	s.fourcc = uint32_t(vyn_data_get_int(data, "pixelformat"));
	const auto resolution = uint32_t(vyn_data_get_int(data, "resolution"));
	s.width = resolution >> 16;
	s.height = resolution & 0xFFFF;
	const auto interval = uint32_t(vyn_data_get_int(data, "frame_interval"));
	s.intervalNum = interval >> 16;
	s.intervalDen = interval & 0xFFFF;
	return s;
}

// run() loops over stream(), and these two have `scaler` and `reported` to themselves while the
// capture runs; update() reaches them only through `settings` and `generation`, under the mutex.
class VideoDeviceCapture final : public Capture {
public:
	using Capture::Capture;
	~VideoDeviceCapture() override
	{
		// run() uses `scaler`, so it has to be over before the scaler is freed.
		stop();
		sws_freeContext(scaler);
	}

	void update(vyn_data_t *data) override
	{
		{
			std::lock_guard lock(mutex);
			settings = read(data);
			// The new number tells stream() that its settings are out of date; it looks before
			// each poll, so a silent device delays this by about 100 ms.
			generation++;
		}
		wake();
	}

private:
	struct Buffer {
		void *start = MAP_FAILED;
		size_t length = 0;
	};

	void report(const std::string &path, const char *why)
	{
		// The addresses are compared, not the text, so retries that fail at the same place log
		// once. An empty reason logs nothing and lets the next failure be logged.
		if (why == reported)
			return;
		reported = why;
		if (*why)
			blog(LOG_WARNING, "[video capture device] '%s': %s; the source shows nothing", path.c_str(),
			     why);
	}

	// Streams from the device until it fails, the settings change or the capture stops.
	void stream(const DeviceSettings &s, uint64_t gen)
	{
		if (s.path.empty())
			return report(s.path, "no device chosen");
		Device device(s.path);
		if (device.fd < 0)
			return report(s.path, "the device cannot be opened");
		v4l2_format format{};
		format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		// Starting from the current format keeps the device's values where the settings name none.
		if (xioctl(device.fd, VIDIOC_G_FMT, &format) < 0)
			return report(s.path, "the device gives no format");
		if (s.fourcc && avFormat(s.fourcc) != AV_PIX_FMT_NONE)
			format.fmt.pix.pixelformat = s.fourcc;
		if (s.width && s.height) {
			format.fmt.pix.width = s.width;
			format.fmt.pix.height = s.height;
		}
		// The driver may alter the request and writes back what it set, so the code below reads
		// the size and pixel format from `format`, not from the settings.
		if (xioctl(device.fd, VIDIOC_S_FMT, &format) < 0 ||
		    avFormat(format.fmt.pix.pixelformat) == AV_PIX_FMT_NONE)
			return report(s.path, "the device offers no format that can be converted");
		if (s.intervalNum && s.intervalDen) {
			v4l2_streamparm parm{};
			parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
			// Seconds per frame: {1, 30} asks for 30 fps. The result is not checked, as streaming
			// works at another rate too.
			parm.parm.capture.timeperframe = {s.intervalNum, s.intervalDen};
			xioctl(device.fd, VIDIOC_S_PARM, &parm);
		}

		v4l2_requestbuffers request{};
		request.count = 4;
		request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		request.memory = V4L2_MEMORY_MMAP;
		if (xioctl(device.fd, VIDIOC_REQBUFS, &request) < 0 || request.count == 0)
			return report(s.path, "the device gives no buffers");
		std::vector<Buffer> buffers(request.count);
		auto unmap = [&] {
			for (Buffer &b : buffers)
				if (b.start != MAP_FAILED)
					munmap(b.start, b.length);
		};
		for (uint32_t i = 0; i < request.count; i++) {
			v4l2_buffer buf{};
			buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
			buf.memory = V4L2_MEMORY_MMAP;
			buf.index = i;
			if (xioctl(device.fd, VIDIOC_QUERYBUF, &buf) < 0)
				return unmap(), report(s.path, "the device gives no buffers");
			buffers[i].length = buf.length;
			buffers[i].start =
			    mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, device.fd, buf.m.offset);
			// Queuing hands the buffer to the driver for filling; without queued buffers no frames
			// arrive.
			if (buffers[i].start == MAP_FAILED || xioctl(device.fd, VIDIOC_QBUF, &buf) < 0)
				return unmap(), report(s.path, "the device gives no buffers");
		}
		v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
		if (xioctl(device.fd, VIDIOC_STREAMON, &type) < 0)
			return unmap(), report(s.path, "the device does not stream");
		report(s.path, "");

		const uint32_t width = format.fmt.pix.width, height = format.fmt.pix.height;
		const AVPixelFormat from = avFormat(format.fmt.pix.pixelformat);
		// Input and output sizes match, so only the pixel format changes. The cached call reuses
		// the old scaler if nothing differs; a null result skips the loop and still reaches the
		// cleanup.
		scaler = sws_getCachedContext(scaler, int(width), int(height), from, int(width), int(height),
					      AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
		while (!stopping() && scaler) {
			{
				std::lock_guard lock(mutex);
				if (generation != gen)
					break;
			}
			pollfd p{device.fd, POLLIN, 0};
			// The timeout bounds how long a silent device delays a stop or a change of settings.
			const int ready = poll(&p, 1, 100);
			if (ready < 0 && errno != EINTR)
				break;
			if (ready <= 0)
				continue;
			v4l2_buffer buf{};
			buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
			buf.memory = V4L2_MEMORY_MMAP;
			if (xioctl(device.fd, VIDIOC_DQBUF, &buf) < 0) {
				if (errno == EAGAIN)
					continue;
				report(s.path, "the device stopped");
				break;
			}
			// Converted before the buffer is queued again, since the driver may then overwrite it.
			convert(static_cast<const uint8_t *>(buffers[buf.index].start), from, width, height,
				format.fmt.pix.bytesperline);
			xioctl(device.fd, VIDIOC_QBUF, &buf);
		}
		// Streaming ends before the mappings go; `device` closes the descriptor last.
		xioctl(device.fd, VIDIOC_STREAMOFF, &type);
		unmap();
	}

	void convert(const uint8_t *frame, AVPixelFormat from, uint32_t width, uint32_t height, uint32_t bytesPerLine)
	{
		const uint8_t *planes[4] = {frame, nullptr, nullptr, nullptr};
		int strides[4] = {int(bytesPerLine), 0, 0, 0};
		// The planes follow each other in one buffer. At 640x480 with 640 bytes per line, chroma
		// starts at 307200; for YUV420 the second chroma plane starts 320 * 240 = 76800 further,
		// at 384000.
		if (from == AV_PIX_FMT_NV12) {
			planes[1] = frame + size_t(bytesPerLine) * height;
			strides[1] = int(bytesPerLine);
		} else if (from == AV_PIX_FMT_YUV420P) {
			planes[1] = frame + size_t(bytesPerLine) * height;
			planes[2] = planes[1] + size_t(bytesPerLine / 2) * (height / 2);
			strides[1] = strides[2] = int(bytesPerLine / 2);
		}
		QImage &target = picture.beginWrite(width, height);
		uint8_t *out[4] = {target.bits(), nullptr, nullptr, nullptr};
		const int outStrides[4] = {int(target.bytesPerLine()), 0, 0, 0};
		sws_scale(scaler, planes, strides, 0, int(height), out, outStrides);
		picture.endWrite();
	}

	void run() override
	{
		while (!stopping()) {
			DeviceSettings s;
			uint64_t gen;
			{
				std::lock_guard lock(mutex);
				s = settings;
				gen = generation;
			}
			stream(s, gen);
			picture.clear();
			bool changed;
			{
				std::lock_guard lock(mutex);
				changed = generation != gen;
			}
			// Changed settings are tried at once. Otherwise the same settings are tried again
			// after a pause, so a device plugged in later is picked up.
			if (!changed)
				pause(1000);
		}
	}

	DeviceSettings settings;
	const char *reported = "";
	SwsContext *scaler = nullptr;
};

} // namespace

List v4l2Devices()
{
	List list;
	DIR *dir = opendir("/dev");
	if (!dir)
		return list;
	std::vector<std::string> paths;
	while (dirent *entry = readdir(dir)) {
		const std::string path = std::string("/dev/") + entry->d_name;
		if (isDevicePath(path))
			paths.push_back(path);
	}
	closedir(dir);
	// readdir() promises no order. Sorting is by text, so video10 comes before video2.
	std::sort(paths.begin(), paths.end());
	for (const std::string &path : paths) {
		Device device(path);
		std::string card;
		if (device.fd >= 0 && capturesVideo(device.fd, card))
			list.push_back({card + " (" + path + ")", path});
	}
	return list;
}

void addVideoDeviceProperties(vyn_properties_t *props, vyn_data_t *settings)
{
	const DeviceSettings s = read(settings);
	vyn_property_t *formats =
	    vyn_properties_add_list(props, "pixelformat", "Video Format", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_INT);
	vyn_property_t *sizes =
	    vyn_properties_add_list(props, "resolution", "Resolution", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_INT);
	vyn_property_t *rates =
	    vyn_properties_add_list(props, "frame_interval", "Frame Rate", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_INT);
	Device device(s.path);
	std::string card;
	// The three lists exist by now, so without a usable device they are there but empty.
	if (device.fd < 0 || !capturesVideo(device.fd, card))
		return;
	v4l2_fmtdesc desc{};
	desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
	for (desc.index = 0; xioctl(device.fd, VIDIOC_ENUM_FMT, &desc) == 0; desc.index++)
		if (avFormat(desc.pixelformat) != AV_PIX_FMT_NONE)
			vyn_property_list_add_int(formats, reinterpret_cast<const char *>(desc.description),
						  desc.pixelformat);
	// Sizes depend on the pixel format; with none chosen, those of YUYV are listed.
	const uint32_t fourcc = s.fourcc ? s.fourcc : V4L2_PIX_FMT_YUYV;
	v4l2_frmsizeenum size{};
	size.pixel_format = fourcc;
	for (size.index = 0; xioctl(device.fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; size.index++) {
		if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
			break;
		const std::string name =
		    std::to_string(size.discrete.width) + "x" + std::to_string(size.discrete.height);
		vyn_property_list_add_int(sizes, name.c_str(), pack(size.discrete.width, size.discrete.height));
	}
	// Rates depend on format and size, so they wait for a chosen size.
	if (!s.width || !s.height)
		return;
	v4l2_frmivalenum interval{};
	interval.pixel_format = fourcc;
	interval.width = s.width;
	interval.height = s.height;
	for (interval.index = 0; xioctl(device.fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; interval.index++) {
		// A zero numerator would divide by zero below. An interval of 1001/30000 s gives 29.97
		// fps, and 1/30 is stored as 65566.
		if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE || !interval.discrete.numerator)
			break;
		const double fps = double(interval.discrete.denominator) / interval.discrete.numerator;
		char name[32];
		std::snprintf(name, sizeof name, "%.2f fps", fps);
		vyn_property_list_add_int(rates, name,
					  pack(interval.discrete.numerator, interval.discrete.denominator));
	}
}

std::unique_ptr<Capture> makeVideoDeviceCapture(vyn_source_t *source)
{
	return std::make_unique<VideoDeviceCapture>(source);
}

} // namespace capture
