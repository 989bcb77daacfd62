// Image files decoded once per file version and shared by every source showing them.
#include "image-source.hpp"
#include "graphics-internal.hpp"
#include "standin-internal.hpp"
#include "kept-file.hpp"
#include "picture-read.hpp"
#include "util/base.h"
#include "util/platform.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace standin::graphics {

namespace {

using standin::KeptFile;
using standin::ReadFile;

// Frames of one file; an image that is not animated has one.
struct Decoded {
	std::vector<QImage> frames;
	std::vector<int64_t> ends; // ms from the start of the loop at which each frame ends
};

// Image files no larger than this, nor their pictures larger than the largest canvas.
constexpr uint64_t maxImageBytes = 512ull << 20;
constexpr int maxImageSide = 16384;
// Animations longer than this are cut, so that one file cannot take all memory.
constexpr size_t maxFrames = 1000;

KeptFile::Value decode(ReadFile &file, std::string &error)
{
	PictureRead picture;
	if (!picture.open(file, maxImageSide, error))
		return nullptr;
	QImageReader &reader = picture.reader();
	auto decoded = std::make_shared<Decoded>();
	int64_t time = 0;
	while (decoded->frames.size() < maxFrames && !file.cancelled()) {
		QImage frame = reader.read();
		if (frame.isNull())
			break;
		// Frames without a delay would spin; they show for one video frame's worth.
		time += std::max(reader.nextImageDelay(), 33);
		decoded->frames.push_back(frame.convertToFormat(QImage::Format_ARGB32_Premultiplied));
		decoded->ends.push_back(time);
		if (!reader.supportsAnimation() || reader.imageCount() == 1)
			break;
	}
	if (decoded->frames.empty()) {
		error = reader.errorString().toStdString();
		return nullptr;
	}
	return decoded;
}

// A missing file is the missing-files list's to tell.
void warn(const std::string &path, const std::string &why, int errorNumber)
{
	if (errorNumber != ENOENT)
		blog(LOG_WARNING, "[standin] image '%s' could not be read: %s", path.c_str(), why.c_str());
}

// Files are read on the readers and shared by every source showing them; a source shows nothing
// until its file is read.
std::mutex mutex;
std::map<std::string, std::unique_ptr<KeptFile>> files; // under mutex

void resetFiles()
{
	std::lock_guard guard(mutex);
	files.clear();
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetFiles), true);

std::shared_ptr<const Decoded> imageFile(vyn_data_t *settings)
{
	const char *file = vyn_data_get_string(settings, "file");
	if (!file || !*file)
		return nullptr;
	const std::string path = file;
	std::lock_guard guard(mutex);
	// Files no source uses any more stay until the table grows large.
	if (files.size() > 256 && !files.count(path))
		files.clear();
	std::unique_ptr<KeptFile> &kept = files[path];
	if (!kept)
		kept = std::make_unique<KeptFile>(maxImageBytes, decode, warn);
	return std::static_pointer_cast<const Decoded>(kept->get(path));
}

// The frame an animation shows now, every source of the file in step.
const QImage *currentFrame(const Decoded &decoded)
{
	if (decoded.frames.empty())
		return nullptr;
	if (decoded.frames.size() == 1)
		return &decoded.frames.front();
	const int64_t loop = decoded.ends.back();
	const int64_t at = int64_t(os_gettime_ns() / 1'000'000) % loop;
	const auto found = std::upper_bound(decoded.ends.begin(), decoded.ends.end(), at);
	return &decoded.frames[size_t(found - decoded.ends.begin())];
}

} // namespace

void imageSize(void *, vyn_data_t *settings, uint32_t *cx, uint32_t *cy)
{
	*cx = *cy = 0;
	const auto decoded = imageFile(settings);
	if (const QImage *frame = decoded ? currentFrame(*decoded) : nullptr) {
		*cx = uint32_t(frame->width());
		*cy = uint32_t(frame->height());
	}
}

uint64_t imageKey(vyn_data_t *settings)
{
	const auto decoded = imageFile(settings);
	const QImage *frame = decoded ? currentFrame(*decoded) : nullptr;
	return frame ? uint64_t(frame->cacheKey()) : 0;
}

void renderImage(vyn_data_t *settings, float cx, float cy)
{
	const auto decoded = imageFile(settings);
	if (const QImage *frame = decoded ? currentFrame(*decoded) : nullptr)
		drawKeptImage(*frame, cx, cy);
}

} // namespace standin::graphics
