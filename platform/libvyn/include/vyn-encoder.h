/*
 * Declares the interface to encoders, which are created from a type's string id plus a vyn_data_t
 * of settings and then handled through a reference-counted handle. An instance gets its raw frames
 * or samples from a video_t or audio_t, the handles vyn_get_video and vyn_get_audio in
 * vyn-engine.h return. The functions at the end take the id string instead of an instance, so a
 * type's codec, capabilities, defaults and properties can be read before any encoder exists.
 */
#pragma once

/* Encoders and their types. Every call takes a null encoder and then does nothing. */
#include "util/c99defs.h"
#include "vyn-data.h"
#include "vyn-engine.h"
#include "vyn-properties.h"

VYN_EXTERN_C_BEGIN

typedef struct vyn_encoder vyn_encoder_t;
/* A distinct type with its own addref and release, so it cannot stand in for an encoder in the
   other calls; vyn_weak_encoder_get_encoder leads back to one. */
typedef struct vyn_weak_encoder vyn_weak_encoder_t;

enum vyn_encoder_type {
	VYN_ENCODER_AUDIO = 0,
	VYN_ENCODER_VIDEO = 1,
};

/* Capability bits. */
#define VYN_ENCODER_CAP_DEPRECATED (1 << 0)
/* Each capability is a single bit, so a type can combine them: texture passing with dynamic
   bitrate is 2 | 4 = 6. Test with &, not ==. */
#define VYN_ENCODER_CAP_PASS_TEXTURE (1 << 1)
#define VYN_ENCODER_CAP_DYN_BITRATE (1 << 2)
#define VYN_ENCODER_CAP_INTERNAL (1 << 3)

/* Null for an unknown id. */
EXPORT vyn_encoder_t *vyn_video_encoder_create(const char *id, const char *name, vyn_data_t *settings,
					       vyn_data_t *hotkey_data);
/* The mixer index is given here because no setter for it is declared; vyn_encoder_get_mixer_index
   reads it. */
EXPORT vyn_encoder_t *vyn_audio_encoder_create(const char *id, const char *name, vyn_data_t *settings, size_t mixer_idx,
					       vyn_data_t *hotkey_data);
EXPORT vyn_encoder_t *vyn_encoder_get_ref(vyn_encoder_t *encoder);
EXPORT void vyn_encoder_release(vyn_encoder_t *encoder);
EXPORT vyn_weak_encoder_t *vyn_encoder_get_weak_encoder(vyn_encoder_t *encoder);
EXPORT vyn_encoder_t *vyn_weak_encoder_get_encoder(vyn_weak_encoder_t *weak);
EXPORT void vyn_weak_encoder_addref(vyn_weak_encoder_t *weak);
EXPORT void vyn_weak_encoder_release(vyn_weak_encoder_t *weak);

EXPORT const char *vyn_encoder_get_name(const vyn_encoder_t *encoder);
EXPORT void vyn_encoder_set_name(vyn_encoder_t *encoder, const char *name);
EXPORT const char *vyn_encoder_get_id(const vyn_encoder_t *encoder);
EXPORT const char *vyn_encoder_get_codec(const vyn_encoder_t *encoder);
EXPORT enum vyn_encoder_type vyn_encoder_get_type(const vyn_encoder_t *encoder);
EXPORT size_t vyn_encoder_get_mixer_index(const vyn_encoder_t *encoder);
/* Merges settings into the encoder's own. */
EXPORT void vyn_encoder_update(vyn_encoder_t *encoder, vyn_data_t *settings);
/* New reference to the applied settings (defaults of the type underneath). */
EXPORT vyn_data_t *vyn_encoder_get_settings(const vyn_encoder_t *encoder);
/* New data of the type's defaults. */
EXPORT vyn_data_t *vyn_encoder_get_defaults(const vyn_encoder_t *encoder);
EXPORT vyn_properties_t *vyn_encoder_properties(const vyn_encoder_t *encoder);
EXPORT void vyn_encoder_set_video(vyn_encoder_t *encoder, video_t *video);
EXPORT void vyn_encoder_set_audio(vyn_encoder_t *encoder, audio_t *audio);
EXPORT video_t *vyn_encoder_video(const vyn_encoder_t *encoder);
EXPORT audio_t *vyn_encoder_audio(const vyn_encoder_t *encoder);
/* 0 x 0: no scaling. */
EXPORT void vyn_encoder_set_scaled_size(vyn_encoder_t *encoder, uint32_t width, uint32_t height);
EXPORT uint32_t vyn_encoder_get_width(const vyn_encoder_t *encoder);
EXPORT uint32_t vyn_encoder_get_height(const vyn_encoder_t *encoder);
EXPORT void vyn_encoder_set_preferred_video_format(vyn_encoder_t *encoder, enum video_format format);
EXPORT enum video_format vyn_encoder_get_preferred_video_format(const vyn_encoder_t *encoder);
EXPORT bool vyn_encoder_active(const vyn_encoder_t *encoder);

/* Types, in registration order. */
EXPORT bool vyn_enum_encoder_types(size_t idx, const char **id);
/* Null for an unknown id. */
EXPORT const char *vyn_get_encoder_codec(const char *id);
/* The enum has no value for an unknown id, so the result alone cannot reveal one; a null from
   vyn_get_encoder_codec does. */
EXPORT enum vyn_encoder_type vyn_get_encoder_type(const char *id);
EXPORT uint32_t vyn_get_encoder_caps(const char *id);
EXPORT const char *vyn_encoder_get_display_name(const char *id);
/* New data, null for an unknown id. */
EXPORT vyn_data_t *vyn_encoder_defaults(const char *id);
EXPORT vyn_properties_t *vyn_get_encoder_properties(const char *id);

VYN_EXTERN_C_END
