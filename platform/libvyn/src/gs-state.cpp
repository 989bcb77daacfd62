// The graphics context: its lock, render targets, matrix, viewport, projection and blend stacks,
// and the call recorder.
#include "gs-internal.hpp"
#include "standin-internal.hpp"
#include "standin/graphics-control.h"

#include <QPainter>
#include <QRegion>

#include <deque>

namespace standin::graphics {

namespace {

// Keeps the state that draws run against and changes it under one recursive lock. Setters
// overwrite the current value, pushes save a copy and pops bring it back, while matrix calls work
// on the last entry of a stack that is never empty. pushTarget() gives a new image fresh state and
// popTarget() restores the old, both settling pending fills first. deviceTransform() joins matrix,
// projection and viewport into one mapping to target pixels. With recording on, record() logs
// calls along with the matrix and colour then in force.
matrix4 identity()
{
	matrix4 m;
	matrix4_identity(&m);
	return m;
}

// Owns the text and vertices that the command's pointers refer to, so those pointers last as long
// as this entry.
struct Recorded {
	standin_gs_command command{};
	std::string text;
	std::vector<vec2> vertices;
};

// Under lock(); a deque keeps handed-out pointers valid while the list grows.
bool recordingOn = false;
std::deque<Recorded> recordedCommands;

void resetGraphicsState()
{
	Guard guard(lock());
	recordingOn = false;
	recordedCommands.clear();
	resetContext();
	resetEffects();
	resetTextures();
}

// The comma expression registers the hook during static initialisation; the value itself is never
// read.
[[maybe_unused]] const bool registered = (standin::addResetHook(resetGraphicsState), true);

} // namespace

std::recursive_mutex &lock()
{
	// Recursive because public calls hold it while calling record() and each other, which lock
	// again.
	static std::recursive_mutex mutex;
	return mutex;
}

Context &context()
{
	if (Context *own = renderWorkerContext())
		return *own;
	// The first matrix is pushed here because matrices.back() is read throughout without an empty
	// check.
	static Context ctx = [] {
		Context c;
		c.matrices.push_back(identity());
		return c;
	}();
	return ctx;
}

void resetContext()
{
	Context &c = context();
	// This also drops pending fills and pictures undrawn, along with saved targets and the active
	// technique.
	c = Context();
	c.matrices.push_back(identity());
}

void flushFill(Context &c)
{
	// The fill is done before the picture. Both are cleared even when there is no target, so
	// neither can reach a later one.
	if (c.pendingFill && c.target)
		fillImage(*c.target, *c.pendingFill);
	c.pendingFill.reset();
	if (c.pendingPicture)
		c.pendingPicture->fillTarget();
	c.pendingPicture.reset();
}

void flushFillAround(Context &c, const QRect &area)
{
	if (c.pendingFill && c.target) {
		QPainter painter(c.target);
		painter.setCompositionMode(QPainter::CompositionMode_Source);
		// Only the part outside area is painted: a 100x100 target with area covering its top 40
		// rows gets just the lower 60 filled.
		for (const QRect &band : QRegion(c.target->rect()).subtracted(area))
			painter.fillRect(band, *c.pendingFill);
		// Cleared here so that flushFill() below deals with the picture alone and does not paint
		// the whole target.
		c.pendingFill.reset();
	}
	flushFill(c);
}

void pushTarget(QImage *image)
{
	Guard guard(lock());
	Context &c = context();
	// Must come before the target changes, since the pending fill is written to whatever c.target
	// points at. The image must not be null, and has to outlive its binding because only the
	// pointer is kept.
	flushFill(c);
	c.targets.push_back({c.target, c.viewport, c.projection, c.matrices, c.blend, c.clips, c.defers});
	c.defers = false;
	// Clips are in pixels of the old target and mean nothing on the new one; the saved copy brings
	// them back.
	c.clips.clear();
	c.target = image;
	c.viewport = {0, 0, image->width(), image->height()};
	// One unit equals one pixel, with the origin at the top left.
	c.projection = {0.0f, float(image->width()), 0.0f, float(image->height()), -100.0f, 100.0f};
	c.matrices = {identity()};
	c.blend = Blend();
}

void popTarget()
{
	Guard guard(lock());
	Context &c = context();
	if (c.targets.empty())
		return;
	flushFill(c);
	// A reference into the stack, so the entry is popped only after everything has been taken from
	// it.
	BoundTarget &previous = c.targets.back();
	c.target = previous.image;
	c.viewport = previous.viewport;
	c.projection = previous.projection;
	c.matrices = std::move(previous.matrices);
	c.blend = previous.blend;
	c.clips = std::move(previous.clips);
	c.defers = previous.defers;
	c.targets.pop_back();
}

void pushClip(float cx, float cy)
{
	Guard guard(lock());
	Context &c = context();
	QPainterPath area;
	// Mapped at push time, so later matrix changes do not move the clip. A rotated rectangle stays
	// a polygon, and a negative size is normalised: cx -20 covers -20 to 0.
	area.addPolygon(deviceTransform().map(QRectF(0, 0, cx, cy).normalized()));
	area.closeSubpath();
	// Each entry is already cut by the outer ones, so the last alone is the full clip.
	c.clips.push_back(c.clips.empty() ? area : c.clips.back().intersected(area));
}

void popClip()
{
	Guard guard(lock());
	if (!context().clips.empty())
		context().clips.pop_back();
}

bool hasTarget()
{
	Guard guard(lock());
	return context().target != nullptr;
}

QTransform deviceTransform()
{
	Context &c = context();
	const matrix4 &m = c.matrices.back();
	// Only the two-dimensional part of the matrix is used; z has no effect on position.
	const QTransform model(m.x.x, m.x.y, m.y.x, m.y.y, m.t.x, m.t.y);
	const Projection &p = c.projection;
	const float w = p.right - p.left;
	const float h = p.bottom - p.top;
	// An empty projection would divide by zero; this maps every point to the origin instead.
	if (w == 0.0f || h == 0.0f)
		return QTransform(0, 0, 0, 0, 0, 0);
	QTransform toViewport;
	toViewport.translate(c.viewport.x, c.viewport.y);
	// With projection 0 to 200 and a viewport at x 10, 100 wide, x 50 becomes 50 * 0.5 + 10 = 35.
	// A projection with top above bottom in value gives a negative scale and flips the picture.
	toViewport.scale(c.viewport.cx / w, c.viewport.cy / h);
	toViewport.translate(-p.left, -p.top);
	return model * toViewport;
}

QColor toColor(const vec4 &color)
{
	auto clamp = [](float v) { return std::clamp(double(v), 0.0, 1.0); };
	return QColor::fromRgbF(clamp(color.x), clamp(color.y), clamp(color.z), clamp(color.w));
}

bool recording()
{
	Guard guard(lock());
	return recordingOn;
}

void record(const char *name, std::initializer_list<double> args, const void *object, const char *text,
	    const std::vector<vec2> *vertices)
{
	Guard guard(lock());
	if (!recordingOn)
		return;
	// Filled in place, since the command points into this very entry. The name is kept as a
	// pointer, not copied, so it must outlive the list.
	Recorded &r = recordedCommands.emplace_back();
	standin_gs_command &cmd = r.command;
	cmd.name = name;
	for (double a : args) {
		// Arguments beyond the fixed array are dropped silently.
		if (cmd.arg_count == std::size(cmd.args))
			break;
		cmd.args[cmd.arg_count++] = a;
	}
	cmd.object = object;
	if (text) {
		r.text = text;
		cmd.text = r.text.c_str();
	}
	// Callers that change state record afterwards, so the snapshot shows the result of the call.
	cmd.matrix = context().matrices.back();
	cmd.color = currentColor();
	if (vertices) {
		r.vertices = *vertices;
		cmd.vertices = r.vertices.data();
		cmd.vertex_count = r.vertices.size();
	}
}

} // namespace standin::graphics

using namespace standin::graphics;

void gs_ortho(float left, float right, float top, float bottom, float znear, float zfar)
{
	Guard guard(lock());
	context().projection = {left, right, top, bottom, znear, zfar};
	record("gs_ortho", {left, right, top, bottom, znear, zfar});
}

void gs_projection_push(void)
{
	Guard guard(lock());
	context().projections.push_back(context().projection);
	record("gs_projection_push");
}

void gs_projection_pop(void)
{
	Guard guard(lock());
	Context &c = context();
	// A pop without a push leaves the current projection alone but is still recorded; viewport and
	// blend pops behave alike.
	if (!c.projections.empty()) {
		c.projection = c.projections.back();
		c.projections.pop_back();
	}
	record("gs_projection_pop");
}

void gs_set_viewport(int x, int y, int width, int height)
{
	Guard guard(lock());
	context().viewport = {x, y, width, height};
	record("gs_set_viewport", {double(x), double(y), double(width), double(height)});
}

void gs_reset_viewport(void)
{
	Guard guard(lock());
	Context &c = context();
	// Without a target the viewport becomes empty, which scales all drawing to nothing.
	c.viewport = c.target ? Viewport{0, 0, c.target->width(), c.target->height()} : Viewport{};
	record("gs_reset_viewport");
}

void gs_viewport_push(void)
{
	Guard guard(lock());
	context().viewports.push_back(context().viewport);
	record("gs_viewport_push");
}

void gs_viewport_pop(void)
{
	Guard guard(lock());
	Context &c = context();
	if (!c.viewports.empty()) {
		c.viewport = c.viewports.back();
		c.viewports.pop_back();
	}
	record("gs_viewport_pop");
}

void gs_blend_function(enum gs_blend_type src, enum gs_blend_type dest)
{
	Guard guard(lock());
	context().blend = {src, dest};
	record("gs_blend_function", {double(src), double(dest)});
}

void gs_blend_state_push(void)
{
	Guard guard(lock());
	context().blends.push_back(context().blend);
	record("gs_blend_state_push");
}

void gs_blend_state_pop(void)
{
	Guard guard(lock());
	Context &c = context();
	if (!c.blends.empty()) {
		c.blend = c.blends.back();
		c.blends.pop_back();
	}
	record("gs_blend_state_pop");
}

bool gs_set_linear_srgb(bool linear_srgb)
{
	Guard guard(lock());
	// Returned so that the caller can put the old setting back.
	const bool previous = context().linearSrgb;
	context().linearSrgb = linear_srgb;
	record("gs_set_linear_srgb", {double(linear_srgb)});
	return previous;
}

bool gs_get_linear_srgb(void)
{
	Guard guard(lock());
	return context().linearSrgb;
}

void gs_matrix_push(void)
{
	Guard guard(lock());
	Context &c = context();
	c.matrices.push_back(c.matrices.back());
	record("gs_matrix_push");
}

void gs_matrix_pop(void)
{
	Guard guard(lock());
	Context &c = context();
	// The bottom matrix is never removed, which keeps back() valid after unmatched pops.
	if (c.matrices.size() > 1)
		c.matrices.pop_back();
	record("gs_matrix_pop");
}

void gs_matrix_identity(void)
{
	Guard guard(lock());
	matrix4_identity(&context().matrices.back());
	record("gs_matrix_identity");
}

void gs_matrix_get(struct matrix4 *dst)
{
	if (!dst)
		return;
	Guard guard(lock());
	*dst = context().matrices.back();
}

void gs_matrix_mul(const struct matrix4 *matrix)
{
	if (!matrix)
		return;
	Guard guard(lock());
	matrix4 &current = context().matrices.back();
	matrix4 result;
	// The new matrix goes in front, so it acts on points before the current one. A separate result
	// is needed because current is also an input.
	matrix4_mul(&result, matrix, &current);
	current = result;
	record("gs_matrix_mul");
}

void gs_matrix_translate3f(float x, float y, float z)
{
	Guard guard(lock());
	matrix4 t;
	matrix4_identity(&t);
	t.t = {x, y, z, 1.0f};
	matrix4 &current = context().matrices.back();
	matrix4 result;
	// Under a current scale of 2, translating by 10 therefore moves drawing by 20.
	matrix4_mul(&result, &t, &current);
	current = result;
	record("gs_matrix_translate3f", {x, y, z});
}

void gs_matrix_scale3f(float x, float y, float z)
{
	Guard guard(lock());
	matrix4 s;
	matrix4_identity(&s);
	s.x.x = x;
	s.y.y = y;
	s.z.z = z;
	matrix4 &current = context().matrices.back();
	matrix4 result;
	matrix4_mul(&result, &s, &current);
	current = result;
	record("gs_matrix_scale3f", {x, y, z});
}

void gs_matrix_rotaa4f(float x, float y, float z, float angle)
{
	Guard guard(lock());
	matrix4 r;
	matrix4 id;
	matrix4_identity(&id);
	matrix4_rotate_aa4f(&r, &id, x, y, z, angle);
	matrix4 &current = context().matrices.back();
	matrix4 result;
	matrix4_mul(&result, &r, &current);
	current = result;
	record("gs_matrix_rotaa4f", {x, y, z, angle});
}

void standin_gs_record(bool on)
{
	Guard guard(lock());
	// Switching on appends to earlier commands; only standin_gs_clear() or a reset empties the
	// list.
	recordingOn = on;
}

size_t standin_gs_commands(struct standin_gs_command *commands, size_t capacity)
{
	Guard guard(lock());
	// Passing null just asks for the count. The return value is the full total even when capacity
	// was smaller, and the copied text and vertex pointers last until the list is cleared.
	if (commands)
		for (size_t i = 0; i < std::min(capacity, recordedCommands.size()); i++)
			commands[i] = recordedCommands[i].command;
	return recordedCommands.size();
}

void standin_gs_clear(void)
{
	Guard guard(lock());
	recordedCommands.clear();
}
