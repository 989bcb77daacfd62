// Effects: parameter values and techniques that the software draws read their colour from.
#include "gs-internal.hpp"
#include "vyn-render.h"

#include <array>

namespace standin::graphics {

namespace {

// Keeps effects, parameters and techniques as named records, created on first request and never
// freed before exit, so handed-out pointers stay usable. Setting a parameter stores its value, and
// one named "color" also updates the context's lastColor. Between beginning and ending a
// technique, currentColor() prefers that effect's own "color"; otherwise it falls back to
// lastColor. gs_effect_loop() wraps the begin and end calls for use as a loop condition.
std::array<std::unique_ptr<gs_effect>, 10> &baseEffects()
{
	static std::array<std::unique_ptr<gs_effect>, 10> effects;
	return effects;
}

} // namespace

vec4 currentColor()
{
	Context &c = context();
	if (c.technique) {
		// Looking up "color" through gs_effect_get_param_by_name() is enough to create it with
		// zeros, and from then on it hides lastColor while this effect is active.
		auto it = c.technique->effect->params.find("color");
		if (it != c.technique->effect->params.end())
			return it->second->value;
	}
	return c.lastColor;
}

void resetEffects()
{
	// Effects live for the whole run: callers keep their parameter pointers.
	for (auto &effect : baseEffects()) {
		if (!effect)
			continue;
		for (auto &[name, param] : effect->params) {
			param->value = {0.0f, 0.0f, 0.0f, 0.0f};
			param->texture = nullptr;
		}
		// A loop left halfway would otherwise make the next gs_effect_loop() take its ending
		// branch and return false without a draw.
		for (auto &[name, technique] : effect->techniques)
			technique->looping = false;
	}
}

} // namespace standin::graphics

using namespace standin::graphics;

gs_effect_t *vyn_get_base_effect(enum vyn_base_effect kind)
{
	const size_t index = size_t(kind);
	auto &effects = baseEffects();
	// The cast turns a negative kind into a huge index, so this one test covers both ends; 9 is
	// the last accepted.
	if (index >= effects.size())
		return nullptr;
	Guard guard(lock());
	if (!effects[index]) {
		effects[index] = std::make_unique<gs_effect>();
		effects[index]->kind = int(kind);
	}
	return effects[index].get();
}

gs_eparam_t *gs_effect_get_param_by_name(const gs_effect_t *effect, const char *name)
{
	if (!effect || !name)
		return nullptr;
	Guard guard(lock());
	auto *e = const_cast<gs_effect *>(effect);
	// An unknown name inserts an empty slot, filled below; later lookups return the same pointer.
	auto &slot = e->params[name];
	if (!slot) {
		slot = std::make_unique<gs_effect_param>();
		slot->effect = e;
		slot->name = name;
	}
	record("gs_effect_get_param_by_name", {}, slot.get(), name);
	return slot.get();
}

static void setValue(gs_eparam_t *param, const vec4 &value, const char *call)
{
	Guard guard(lock());
	param->value = value;
	if (param->name == "color")
		context().lastColor = value;
	record(call, {value.x, value.y, value.z, value.w}, param, param->name.c_str());
}

void gs_effect_set_vec2(gs_eparam_t *param, const struct vec2 *value)
{
	if (param && value)
		setValue(param, {value->x, value->y, 0.0f, 0.0f}, "gs_effect_set_vec2");
}

void gs_effect_set_vec4(gs_eparam_t *param, const struct vec4 *value)
{
	if (param && value)
		setValue(param, *value, "gs_effect_set_vec4");
}

void gs_effect_set_color(gs_eparam_t *param, uint32_t argb)
{
	if (!param)
		return;
	// The top byte is alpha and goes last: 0x80FF0000 gives x 1, y 0, z 0, w 128/255, about 0.5.
	const vec4 v{float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
		     float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
	setValue(param, v, "gs_effect_set_color");
}

void gs_effect_set_texture(gs_eparam_t *param, gs_texture_t *texture)
{
	if (!param)
		return;
	Guard guard(lock());
	param->texture = texture;
	record("gs_effect_set_texture", {}, texture, param->name.c_str());
}

gs_technique_t *gs_effect_get_technique(const gs_effect_t *effect, const char *name)
{
	if (!effect || !name)
		return nullptr;
	Guard guard(lock());
	auto *e = const_cast<gs_effect *>(effect);
	auto &slot = e->techniques[name];
	if (!slot) {
		slot = std::make_unique<gs_effect_technique>();
		slot->effect = e;
		slot->name = name;
	}
	return slot.get();
}

size_t gs_technique_begin(gs_technique_t *technique)
{
	if (!technique)
		return 0;
	Guard guard(lock());
	context().technique = technique;
	record("gs_technique_begin", {}, technique, technique->name.c_str());
	return 1;
}

bool gs_technique_begin_pass(gs_technique_t *technique, size_t pass)
{
	if (!technique)
		return false;
	Guard guard(lock());
	record("gs_technique_begin_pass", {double(pass)}, technique, technique->name.c_str());
	return pass == 0;
}

void gs_technique_end_pass(gs_technique_t *technique)
{
	if (!technique)
		return;
	Guard guard(lock());
	record("gs_technique_end_pass", {}, technique, technique->name.c_str());
}

void gs_technique_end(gs_technique_t *technique)
{
	if (!technique)
		return;
	Guard guard(lock());
	// Ending a technique after another has begun must leave the newer one active.
	if (context().technique == technique)
		context().technique = nullptr;
	technique->looping = false;
	record("gs_technique_end", {}, technique, technique->name.c_str());
}

bool gs_effect_loop(gs_effect_t *effect, const char *technique_name)
{
	gs_technique_t *technique = gs_effect_get_technique(effect, technique_name);
	if (!technique)
		return false;
	Guard guard(lock());
	// The first call begins and returns true, the second ends and returns false, and a third would
	// start over. Leaving the body with a break skips the ending call, so looping stays set.
	if (!technique->looping) {
		gs_technique_begin(technique);
		gs_technique_begin_pass(technique, 0);
		technique->looping = true;
		return true;
	}
	gs_technique_end_pass(technique);
	gs_technique_end(technique);
	return false;
}
