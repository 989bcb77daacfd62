// The virtual camera: frames of the clock converted to YUYV and written to the device on a
// thread of its own, the latest frame winning when the reader is slow.
#include "camera-writer.hpp"

#include "graphics-internal.hpp"
#include "pixel-convert.hpp"
#include "util/base.h"
#include "vyn-data.h"
#include "vyn-render.h"
#include "vyn-source.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixfmt.h>
}

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace standin {

namespace {

// Built once on first use; run() blocks this set and writeFrame() takes a pending signal out of
// it.
const sigset_t *pipeSignal()
{
	static const sigset_t set = [] {
		sigset_t s;
		sigemptyset(&s);
		sigaddset(&s, SIGPIPE);
		return s;
	}();
	return &set;
}

// A device takes the canvas as YUYV frames; anything else (a file or pipe standing in for it)
// takes the bytes as they are.
bool setFormat(int fd, int width, int height, uint32_t fpsNum, uint32_t fpsDen, std::string &error)
{
	v4l2_capability caps{};
	if (ioctl(fd, VIDIOC_QUERYCAP, &caps) != 0)
		return true;
	v4l2_format format{};
	format.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
	format.fmt.pix.width = uint32_t(width);
	format.fmt.pix.height = uint32_t(height);
	format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
	format.fmt.pix.field = V4L2_FIELD_NONE;
	// YUYV takes two bytes per pixel: 1280x720 gives rows of 2560 bytes and a picture of 1843200.
	format.fmt.pix.bytesperline = uint32_t(width) * 2;
	format.fmt.pix.sizeimage = uint32_t(width) * uint32_t(height) * 2;
	format.fmt.pix.colorspace = V4L2_COLORSPACE_SMPTE170M;
	if (ioctl(fd, VIDIOC_S_FMT, &format) != 0) {
		error = std::string("The camera device refused the picture format: ") + std::strerror(errno);
		return false;
	}
	// A driver may answer with success and a changed format, so the result is compared with what
	// was asked for: writeFrame() writes pictures of exactly this size.
	if (format.fmt.pix.width != uint32_t(width) || format.fmt.pix.height != uint32_t(height) ||
	    format.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV) {
		error = "The camera device does not take " + std::to_string(width) + "x" + std::to_string(height) +
			" YUYV pictures (it is in use with another format)";
		return false;
	}
	// The rate is a hint to readers; a device that keeps its own is still usable.
	v4l2_streamparm parm{};
	parm.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
	// V4L2 wants the time of one frame, the inverse of the rate: 30/1 fps becomes 1/30 s.
	parm.parm.output.timeperframe.numerator = fpsDen;
	parm.parm.output.timeperframe.denominator = fpsNum;
	ioctl(fd, VIDIOC_S_PARM, &parm);
	return true;
}

} // namespace

std::unique_ptr<CameraWriter> CameraWriter::open(vyn_data *settings, std::string &error)
{
	// The setting comes first, then the environment variable, then a search. The value "1" in the
	// variable is not taken as a path and leads to the search.
	const char *chosen = settings ? vyn_data_get_string(settings, "device") : nullptr;
	const char *standIn = std::getenv("VYN_STANDIN_VCAM");
	if (!(chosen && *chosen) && standIn && *standIn && std::strcmp(standIn, "1") != 0)
		chosen = standIn;
	std::string device = chosen && *chosen ? chosen : findLoopbackDevice();
	if (device.empty()) {
		error = "No virtual camera device: the virtual camera needs a v4l2loopback device (/dev/video*)";
		return nullptr;
	}
	vyn_video_info info{};
	if (!vyn_get_video_info(&info) || !info.base_width || !info.base_height) {
		error = "The virtual camera has no canvas to show";
		return nullptr;
	}
	// YUYV pairs pixels: an odd width loses its last column.
	const int width = int(info.base_width & ~1u), height = int(info.base_height);
	// Not blocking on a pipe without a reader; writes block again, on the camera's thread.
	const int fd = ::open(device.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		error = "The virtual camera device " + device + " cannot be opened: " + std::strerror(errno);
		return nullptr;
	}
	fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
	// The descriptor belongs to this method until the writer takes it over, so a refused format
	// closes it here.
	if (!setFormat(fd, width, height, info.fps_num ? info.fps_num : 30, info.fps_den ? info.fps_den : 1, error)) {
		::close(fd);
		return nullptr;
	}
	blog(LOG_INFO, "Virtual camera: %dx%d YUYV to %s", width, height, device.c_str());
	return std::unique_ptr<CameraWriter>(new CameraWriter(fd, std::move(device), width, height));
}

CameraWriter::CameraWriter(int fd, std::string device, int width, int height)
    : fd(fd), device(std::move(device)), width(width), height(height), source(av_frame_alloc()),
      target(av_frame_alloc()), bytes(size_t(width) * size_t(height) * 2)
{
	if (target) {
		target->format = AV_PIX_FMT_YUYV422;
		target->width = width;
		target->height = height;
		// Failure leaves `target` null, which writeFrame() checks before converting.
		if (av_frame_get_buffer(target, 1) != 0)
			av_frame_free(&target);
	}
}

CameraWriter::~CameraWriter()
{
	// The thread uses the frames and the descriptor, so it has to end before they go.
	stop();
	av_frame_free(&source);
	av_frame_free(&target);
	::close(fd);
}

void CameraWriter::start()
{
	if (thread.joinable())
		return;
	stopping = false;
	thread = std::thread([this] { run(); });
	// An added view source, if there is one, is drawn over black at the size of the output frame
	// and replaces that frame. The drawing happens before the lock is taken, so the writer thread
	// is not held up by it. Assigning `pending` discards a frame not yet taken.
	sinkId = graphics::addFrameSink([this](const graphics::OutputFrame &frame) {
		graphics::SharedFrame image = frame.image;
		if (vyn_source_t *view = addedViewSource()) {
			graphics::FrameScope scope;
			std::shared_ptr<QImage> drawn =
			    graphics::acquireFrame(frame.image->width(), frame.image->height());
			graphics::pushTarget(drawn.get());
			graphics::fillRect(float(drawn->width()), float(drawn->height()), Qt::black);
			vyn_source_video_render(view);
			graphics::popTarget();
			vyn_source_release(view);
			image = std::move(drawn);
		}
		{
			std::lock_guard lock(mutex);
			pending = std::move(image);
		}
		wake.notify_one();
	});
	sinking = true;
}

void CameraWriter::stop()
{
	// The sink goes first, to cut the supply of frames before the thread ends. Both the sink and
	// the thread are checked, so the destructor may call this again after an explicit stop.
	if (sinking) {
		graphics::removeFrameSink(sinkId);
		sinking = false;
	}
	{
		std::lock_guard lock(mutex);
		// Set under the mutex so that run() cannot check the condition, miss the change and then
		// sleep through the notify.
		stopping = true;
	}
	wake.notify_one();
	if (thread.joinable())
		thread.join();
	pending.reset();
}

void CameraWriter::run()
{
	// A reader that goes away makes writes fail with EPIPE instead of ending the program.
	pthread_sigmask(SIG_BLOCK, pipeSignal(), nullptr);
	for (;;) {
		std::shared_ptr<const QImage> image;
		{
			std::unique_lock lock(mutex);
			wake.wait(lock, [this] { return stopping || pending; });
			if (stopping)
				return;
			// Moving empties `pending`, so the next wait sleeps until another frame comes. Writing
			// happens without the lock, and frames arriving meanwhile replace each other.
			image = std::move(pending);
		}
		// After a failed write, frames are still taken but dropped.
		if (!failed)
			writeFrame(*image);
	}
}

void CameraWriter::writeFrame(const QImage &image)
{
	const bool ok =
	    source && target &&
	    converter.prepare(image.width(), image.height(), AV_PIX_FMT_RGB32, width, height, AV_PIX_FMT_YUYV422) &&
	    wrapImage(source, image) && converter.convert(source, target) &&
	    av_image_copy_to_buffer(bytes.data(), int(bytes.size()), target->data, target->linesize, AV_PIX_FMT_YUYV422,
				    width, height, 1) >= 0;
	// Lets go of the wrapped image whether or not the conversion worked.
	av_frame_unref(source);
	if (!ok) {
		blog(LOG_WARNING, "Virtual camera: a frame could not be converted");
		return;
	}
	// A write may take only part: with 65536 of 1843200 bytes accepted, the next one starts at
	// offset 65536.
	size_t done = 0;
	while (done < bytes.size()) {
		const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
		if (n > 0) {
			done += size_t(n);
			continue;
		}
		if (n < 0 && errno == EINTR)
			continue;
		// Saved before sigtimedwait(), which can change errno.
		const int cause = errno;
		if (cause == EPIPE) {
			// The blocked SIGPIPE stays pending on this thread; a zero timeout removes it without
			// waiting.
			const timespec none{0, 0};
			sigtimedwait(pipeSignal(), nullptr, &none);
		}
		blog(LOG_WARNING, "Virtual camera: writing to %s failed: %s", device.c_str(), std::strerror(cause));
		failed = true;
		return;
	}
	++written;
}

} // namespace standin
