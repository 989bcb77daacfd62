// Textures, texture renders and stage surfaces: real pixel buffers in memory.
#include "gs-internal.hpp"

#include <QString>

#include <algorithm>
#include <cstring>

namespace standin::graphics {

namespace {

// Holds one path at a time, and the empty string means that no load is made to fail.
std::string failingPath; // under lock()

} // namespace

void resetTextures()
{
	failingPath.clear();
}

// Arms the failure for one path: a second call replaces the first, and null or an empty string
// turns it off.
void failTexturesOf(const char *path)
{
	Guard guard(lock());
	failingPath = path ? path : "";
}

} // namespace standin::graphics

using namespace standin::graphics;

gs_texture_t *gs_texture_create_from_file(const char *path)
{
	Guard guard(lock());
	record("gs_texture_create_from_file", {}, nullptr, path);
	// An empty path is refused before the comparison, so a cleared failingPath never matches a
	// request.
	if (!path || !*path || failingPath == path)
		return nullptr;
	QImage image(QString::fromUtf8(path));
	if (image.isNull())
		return nullptr;
	auto *texture = new gs_texture;
	// The 4-byte premultiplied format is what gs_texture_set_image relies on when it computes row
	// sizes as width * 4.
	texture->image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
	return texture;
}

gs_texture_t *gs_texture_create(uint32_t width, uint32_t height, enum gs_color_format color_format, uint32_t levels,
				const uint8_t **data, uint32_t flags)
{
	Guard guard(lock());
	record("gs_texture_create",
	       {double(width), double(height), double(color_format), double(levels), double(flags)});
	// Only GS_BGRA is accepted, because the image below has one fixed pixel layout. levels and
	// flags are recorded but do not change the result.
	if (!width || !height || color_format != GS_BGRA)
		return nullptr;
	auto *texture = new gs_texture;
	texture->image = QImage(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
	texture->image.fill(Qt::transparent);
	// This takes lock() a second time on the same thread, so the lock has to stay recursive. The
	// source rows are taken as tightly packed.
	if (data && *data)
		gs_texture_set_image(texture, *data, width * 4, false);
	return texture;
}

uint32_t gs_texture_get_width(const gs_texture_t *tex)
{
	Guard guard(lock());
	return tex ? uint32_t(tex->image.width()) : 0;
}

uint32_t gs_texture_get_height(const gs_texture_t *tex)
{
	Guard guard(lock());
	return tex ? uint32_t(tex->image.height()) : 0;
}

void gs_texture_set_image(gs_texture_t *tex, const uint8_t *data, uint32_t linesize, bool invert)
{
	Guard guard(lock());
	if (!tex || !data)
		return;
	QImage &image = tex->image;
	// Copies the shorter of the two row lengths, so padding in the source never spills over. A 10
	// pixel wide image with linesize 64 copies 40 bytes per row and still steps 64 bytes through
	// data.
	const size_t rowBytes = std::min<size_t>(size_t(image.width()) * 4, linesize);
	for (int y = 0; y < image.height(); y++) {
		// With invert, a 4 row image fills row 0 from source row 3 and row 3 from source row 0.
		const int from = invert ? image.height() - 1 - y : y;
		std::memcpy(image.scanLine(y), data + size_t(from) * linesize, rowBytes);
	}
}

void gs_texture_destroy(gs_texture_t *texture)
{
	Guard guard(lock());
	// Recorded before the delete, while the pointer is still valid. Null is recorded too, and
	// deleting it does nothing.
	record("gs_texture_destroy", {}, texture);
	delete texture;
}

gs_texrender_t *gs_texrender_create(enum gs_color_format format, enum gs_zstencil_format zsformat)
{
	Guard guard(lock());
	auto *texrender = new gs_texrender;
	record("gs_texrender_create", {double(format), double(zsformat)}, texrender);
	return texrender;
}

void gs_texrender_destroy(gs_texrender_t *texrender)
{
	if (!texrender)
		return;
	Guard guard(lock());
	// A render destroyed between begin and end is still the current target; it is popped first so
	// that no later drawing reaches its freed image.
	if (texrender->active)
		popTarget();
	record("gs_texrender_destroy", {}, texrender);
	delete texrender;
}

bool gs_texrender_begin_with_color_space(gs_texrender_t *texrender, uint32_t cx, uint32_t cy, enum gs_color_space space)
{
	if (!texrender)
		return false;
	Guard guard(lock());
	record("gs_texrender_begin_with_color_space", {double(cx), double(cy), double(space)}, texrender);
	if (!cx || !cy || texrender->active)
		return false;
	QImage &image = texrender->texture.image;
	// The image is reallocated only when the size changes. At an unchanged size the previous
	// pixels stay, so a caller that wants an empty target has to call gs_clear.
	if (image.width() != int(cx) || image.height() != int(cy)) {
		image = QImage(int(cx), int(cy), QImage::Format_ARGB32_Premultiplied);
		image.fill(Qt::transparent);
	}
	// The target points at the image inside the texrender, which must therefore stay alive until
	// the target is popped.
	pushTarget(&image);
	texrender->active = true;
	// Stays set after gs_texrender_end, which is what keeps the texture available from then on.
	texrender->rendered = true;
	return true;
}

void gs_texrender_end(gs_texrender_t *texrender)
{
	if (!texrender)
		return;
	Guard guard(lock());
	record("gs_texrender_end", {}, texrender);
	if (!texrender->active)
		return;
	popTarget();
	texrender->active = false;
}

gs_texture_t *gs_texrender_get_texture(const gs_texrender_t *texrender)
{
	if (!texrender)
		return nullptr;
	Guard guard(lock());
	// The texture is a member of the texrender: the caller borrows it and must not destroy it. It
	// is null until the first successful begin.
	return texrender->rendered ? const_cast<gs_texture *>(&texrender->texture) : nullptr;
}

gs_stagesurf_t *gs_stagesurface_create(uint32_t width, uint32_t height, enum gs_color_format format)
{
	Guard guard(lock());
	record("gs_stagesurface_create", {double(width), double(height), double(format)});
	if (!width || !height)
		return nullptr;
	auto *surface = new gs_stage_surface;
	surface->cx = width;
	surface->cy = height;
	surface->format = format;
	// The widening to size_t comes before the multiplication, so large sizes do not wrap in 32
	// bits.
	surface->bytes.assign(size_t(width) * height * 4, 0);
	return surface;
}

void gs_stagesurface_destroy(gs_stagesurf_t *stagesurf)
{
	Guard guard(lock());
	record("gs_stagesurface_destroy", {}, stagesurf);
	delete stagesurf;
}

void gs_stage_texture(gs_stagesurf_t *dst, gs_texture_t *src)
{
	Guard guard(lock());
	record("gs_stage_texture", {}, dst);
	if (!dst || !src || src->image.isNull())
		return;
	// Stage surfaces hold straight alpha in their own byte order.
	QImage::Format format = QImage::Format_RGBA8888;
	if (dst->format == GS_BGRA)
		format = QImage::Format_ARGB32;
	else if (dst->format == GS_BGRX)
		format = QImage::Format_RGB32;
	const QImage converted = src->image.convertToFormat(format);
	const uint32_t rows = std::min<uint32_t>(dst->cy, uint32_t(converted.height()));
	// Crops to the overlap. Staging an 80x60 texture into a 100x50 surface copies 50 rows of 320
	// bytes, each placed at a 400 byte stride.
	const size_t rowBytes = size_t(std::min<uint32_t>(dst->cx, uint32_t(converted.width()))) * 4;
	// Clears what a smaller texture will not cover, so pixels of an earlier staging do not remain.
	std::fill(dst->bytes.begin(), dst->bytes.end(), 0);
	for (uint32_t y = 0; y < rows; y++)
		std::memcpy(dst->bytes.data() + size_t(y) * dst->cx * 4, converted.constScanLine(int(y)), rowBytes);
	dst->staged = true;
}

bool gs_stagesurface_map(gs_stagesurf_t *stagesurf, uint8_t **data, uint32_t *linesize)
{
	Guard guard(lock());
	record("gs_stagesurface_map", {}, stagesurf);
	// Mapping needs an earlier gs_stage_texture and an unmap after the previous map. On failure
	// the output parameters are left untouched.
	if (!stagesurf || !stagesurf->staged || stagesurf->mapped || !data || !linesize)
		return false;
	*data = stagesurf->bytes.data();
	*linesize = stagesurf->cx * 4;
	stagesurf->mapped = true;
	return true;
}

void gs_stagesurface_unmap(gs_stagesurf_t *stagesurf)
{
	Guard guard(lock());
	record("gs_stagesurface_unmap", {}, stagesurf);
	if (stagesurf)
		stagesurf->mapped = false;
}

void gs_clear(uint32_t clear_flags, const struct vec4 *color, float depth, uint8_t stencil)
{
	Guard guard(lock());
	record("gs_clear", {double(clear_flags), color ? color->x : 0.0, color ? color->y : 0.0, color ? color->z : 0.0,
			    color ? color->w : 0.0, depth, double(stencil)});
	Context &c = context();
	// Only the colour part has an effect, and only with a target set. Depth and stencil values are
	// just recorded.
	if ((clear_flags & GS_CLEAR_COLOR) && color && c.target) {
		// Pending drawing is dropped, since the fill covers the whole target.
		c.pendingFill.reset();
		c.pendingPicture.reset();
		c.target->fill(toColor(*color));
	}
}
