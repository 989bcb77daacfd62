#pragma once

// The virtual camera of this platform: the program (or the view added for the camera) as raw
// YUYV frames at the canvas size, written to a v4l2loopback device for other programs to read.
#include "pixel-convert.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QImage;
struct AVFrame;
struct vyn_data;
struct vyn_source;

namespace standin {

// The first /dev/video* whose driver is v4l2loopback; empty when there is none.
std::string findLoopbackDevice();

// Whether outputs of this type write a camera device ("virtualcam_output").
bool writesCamera(const std::string &outputType);

// Channel 0 of the view added last and not removed since (a new reference), or null: what
// a camera showing a view draws instead of the program. Kept by the views.
vyn_source *addedViewSource();

// Made and run by the media module; the engine reaches its members through the vtable.
class CameraWriter {
public:
	// Opens the settings' "device" (a loopback device found by itself when empty) and sets
	// its format; null with error set when there is none or it refuses.
	static std::unique_ptr<CameraWriter> open(vyn_data *settings, std::string &error);
	virtual ~CameraWriter();

	CameraWriter(const CameraWriter &) = delete;
	CameraWriter &operator=(const CameraWriter &) = delete;

	// Frames go out from start until stop.
	virtual void start();
	virtual void stop();

	int framesWritten() const { return written.load(); }

private:
	CameraWriter(int fd, std::string device, int width, int height);
	void run();
	void writeFrame(const QImage &image);

	int fd;
	std::string device;
	int width, height;
	uint64_t sinkId = 0;
	bool sinking = false;

	std::mutex mutex;
	std::condition_variable wake;
	std::shared_ptr<const QImage> pending; // the latest frame; a newer one replaces it
	bool stopping = false;
	std::thread thread;
	std::atomic<int> written{0};
	// Used by the thread only, made once.
	bool failed = false; // the device stopped taking frames
	PixelConverter converter;
	AVFrame *source = nullptr;
	AVFrame *target = nullptr;
	std::vector<uint8_t> bytes;
};

} // namespace standin
