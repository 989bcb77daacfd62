#pragma once

#include <vyn-math.h>
#include <vyn-scene.h>

#include <cmath>
#include <initializer_list>
#include <type_traits>

// Small vector and matrix helpers of the preview editor's hit tests and drags.
namespace preview_geometry {

inline vec3 Point(float x, float y)
{
	vec3 v;
	vec3_set(&v, x, y, 0.0f);
	return v;
}

inline vec3 Transform(const vec3 &v, const matrix4 &m)
{
	vec3 out;
	vec3_transform(&out, &v, &m);
	return out;
}

inline vec2 Transform2(const vec2 &v, const matrix4 &m)
{
	const vec3 out = Transform(Point(v.x, v.y), m);
	return {out.x, out.y};
}

inline matrix4 Identity()
{
	matrix4 m;
	matrix4_identity(&m);
	return m;
}

// An uninvertible matrix gives the identity back, which the map-back tests then reject.
inline matrix4 Inverse(const matrix4 &m)
{
	matrix4 out = Identity();
	matrix4_inv(&out, &m);
	return out;
}

// a then b.
inline matrix4 Multiply(const matrix4 &a, const matrix4 &b)
{
	matrix4 out;
	matrix4_mul(&out, &a, &b);
	return out;
}

inline matrix4 BoxTransform(vyn_sceneitem_t *item)
{
	matrix4 m;
	vyn_sceneitem_get_box_transform(item, &m);
	return m;
}

inline matrix4 DrawTransform(vyn_sceneitem_t *item)
{
	matrix4 m;
	vyn_sceneitem_get_draw_transform(item, &m);
	return m;
}

// False for a collapsed box: its corners do not map back through the inverse.
inline bool BoxSurvivesInverse(const matrix4 &box)
{
	const matrix4 inverse = Inverse(box);
	for (const vec2 &corner : {vec2{0, 0}, vec2{1, 0}, vec2{0, 1}, vec2{1, 1}}) {
		const vec3 p = Point(corner.x, corner.y);
		const vec3 back = Transform(Transform(p, box), inverse);
		if (std::fabs(back.x - p.x) > 0.01f || std::fabs(back.y - p.y) > 0.01f)
			return false;
	}
	return true;
}

// Nearest integer, halves away from zero.
inline float RoundAway(float v)
{
	return std::round(v);
}

inline vec2 RoundAway(const vec2 &v)
{
	return {std::round(v.x), std::round(v.y)};
}

// Runs fn(item) over the items of a scene or a group, bottom to top; false from fn stops.
template <typename Fn> void EnumSceneItems(vyn_scene_t *scene, Fn &&fn)
{
	using F = std::remove_reference_t<Fn>;
	vyn_scene_enum_items(
	    scene, [](vyn_scene_t *, vyn_sceneitem_t *item, void *data) { return (*static_cast<F *>(data))(item); },
	    &fn);
}

template <typename Fn> void EnumGroupItems(vyn_sceneitem_t *group, Fn &&fn)
{
	using F = std::remove_reference_t<Fn>;
	vyn_sceneitem_group_enum_items(
	    group, [](vyn_scene_t *, vyn_sceneitem_t *item, void *data) { return (*static_cast<F *>(data))(item); },
	    &fn);
}

} // namespace preview_geometry
