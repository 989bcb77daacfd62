// Image files decoded once per file version and shared by every source showing them.
#include "image-source.hpp"
#include "graphics-internal.hpp"
#include "standin-internal.hpp"
#include "util/platform.h"

#include <QImageReader>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace standin::graphics {

namespace {

// Frames of one file; an image that is not animated has one.
struct Decoded {
	std::vector<QImage> frames;
	std::vector<int64_t> ends; // ms from the start of the loop at which each frame ends
};

struct Entry {
	std::string version; // modification time and size; empty when the file is missing
	uint64_t checkedNs = 0;
	std::shared_ptr<const Decoded> decoded;
};

// A file changed on disk shows at most this long after.
constexpr uint64_t recheckNs = 250'000'000;
// Animations longer than this are cut, so that one file cannot take all memory.
constexpr size_t maxFrames = 1000;

std::mutex mutex;
std::map<std::string, Entry> files; // under mutex

void resetFiles()
{
	std::lock_guard guard(mutex);
	files.clear();
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetFiles), true);

std::shared_ptr<const Decoded> decode(const QString &path)
{
	auto decoded = std::make_shared<Decoded>();
	QImageReader reader(path);
	int64_t time = 0;
	while (decoded->frames.size() < maxFrames) {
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
	return decoded;
}

std::shared_ptr<const Decoded> imageFile(vyn_data_t *settings)
{
	const char *file = vyn_data_get_string(settings, "file");
	if (!file || !*file)
		return nullptr;
	const std::string path = file;
	const uint64_t now = standin::steadyNs();
	std::lock_guard guard(mutex);
	// Files no source uses any more stay until the table grows large.
	if (files.size() > 256 && !files.count(path))
		files.clear();
	Entry &entry = files[path];
	if (!entry.decoded || now - entry.checkedNs >= recheckNs) {
		entry.checkedNs = now;
		// One stat a while, without the local-time conversion a file-info query makes.
		struct stat st {};
		const std::string version = stat(path.c_str(), &st) != 0 ? std::string()
									 : std::to_string(st.st_mtim.tv_sec) + '.' +
									       std::to_string(st.st_mtim.tv_nsec) +
									       '|' + std::to_string(st.st_size);
		if (!entry.decoded || version != entry.version) {
			entry.version = version;
			entry.decoded = decode(QString::fromStdString(path));
		}
	}
	return entry.decoded;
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
