#pragma once

/* Hotkeys: key codes, key combinations, the registry of hotkeys and their bindings, and
 * events injected by the front end. Presses run on the engine's hotkey thread. */
#include "util/c99defs.h"
#include "util/dstr.h"
#include "vyn-data.h"

VYN_EXTERN_C_BEGIN

/* Modifier flags of a key combination. */
enum {
	VYN_MOD_SHIFT = 0x2,
	VYN_MOD_CONTROL = 0x4,
	VYN_MOD_ALT = 0x8,
	VYN_MOD_COMMAND = 0x80,
};

enum vyn_key {
	VYN_KEY_NONE = 0,
	VYN_KEY_RETURN,
	VYN_KEY_ENTER,
	VYN_KEY_ESCAPE,
	VYN_KEY_TAB,
	VYN_KEY_BACKSPACE,
	VYN_KEY_INSERT,
	VYN_KEY_DELETE,
	VYN_KEY_PAUSE,
	VYN_KEY_HOME,
	VYN_KEY_END,
	VYN_KEY_LEFT,
	VYN_KEY_UP,
	VYN_KEY_RIGHT,
	VYN_KEY_DOWN,
	VYN_KEY_PAGEUP,
	VYN_KEY_PAGEDOWN,
	VYN_KEY_SHIFT,
	VYN_KEY_CONTROL,
	VYN_KEY_META,
	VYN_KEY_ALT,
	VYN_KEY_CAPSLOCK,
	VYN_KEY_NUMLOCK,
	VYN_KEY_SCROLLLOCK,
	VYN_KEY_HELP,
	VYN_KEY_F1,
	VYN_KEY_F2,
	VYN_KEY_F3,
	VYN_KEY_F4,
	VYN_KEY_F5,
	VYN_KEY_F6,
	VYN_KEY_F7,
	VYN_KEY_F8,
	VYN_KEY_F9,
	VYN_KEY_F10,
	VYN_KEY_F11,
	VYN_KEY_F12,
	VYN_KEY_F13,
	VYN_KEY_F14,
	VYN_KEY_F15,
	VYN_KEY_F16,
	VYN_KEY_F17,
	VYN_KEY_F18,
	VYN_KEY_F19,
	VYN_KEY_F20,
	VYN_KEY_F21,
	VYN_KEY_F22,
	VYN_KEY_F23,
	VYN_KEY_F24,
	VYN_KEY_SPACE,
	VYN_KEY_APOSTROPHE,
	VYN_KEY_PLUS,
	VYN_KEY_COMMA,
	VYN_KEY_MINUS,
	VYN_KEY_PERIOD,
	VYN_KEY_SLASH,
	VYN_KEY_0,
	VYN_KEY_1,
	VYN_KEY_2,
	VYN_KEY_3,
	VYN_KEY_4,
	VYN_KEY_5,
	VYN_KEY_6,
	VYN_KEY_7,
	VYN_KEY_8,
	VYN_KEY_9,
	VYN_KEY_SEMICOLON,
	VYN_KEY_EQUAL,
	VYN_KEY_A,
	VYN_KEY_B,
	VYN_KEY_C,
	VYN_KEY_D,
	VYN_KEY_E,
	VYN_KEY_F,
	VYN_KEY_G,
	VYN_KEY_H,
	VYN_KEY_I,
	VYN_KEY_J,
	VYN_KEY_K,
	VYN_KEY_L,
	VYN_KEY_M,
	VYN_KEY_N,
	VYN_KEY_O,
	VYN_KEY_P,
	VYN_KEY_Q,
	VYN_KEY_R,
	VYN_KEY_S,
	VYN_KEY_T,
	VYN_KEY_U,
	VYN_KEY_V,
	VYN_KEY_W,
	VYN_KEY_X,
	VYN_KEY_Y,
	VYN_KEY_Z,
	VYN_KEY_BRACKETLEFT,
	VYN_KEY_BACKSLASH,
	VYN_KEY_BRACKETRIGHT,
	VYN_KEY_ASCIITILDE,
	VYN_KEY_NUM0,
	VYN_KEY_NUM1,
	VYN_KEY_NUM2,
	VYN_KEY_NUM3,
	VYN_KEY_NUM4,
	VYN_KEY_NUM5,
	VYN_KEY_NUM6,
	VYN_KEY_NUM7,
	VYN_KEY_NUM8,
	VYN_KEY_NUM9,
	VYN_KEY_NUMASTERISK,
	VYN_KEY_NUMPLUS,
	VYN_KEY_NUMMINUS,
	VYN_KEY_NUMPERIOD,
	VYN_KEY_NUMSLASH,
	VYN_KEY_NUMEQUAL,
	VYN_KEY_NUMCLEAR,

	/* Mouse buttons: the Qt button flag 2^n is VYN_KEY_MOUSE1 + n. */
	VYN_KEY_MOUSE1 = 0x1B1,
	VYN_KEY_MOUSE2,
	VYN_KEY_MOUSE3,
	VYN_KEY_MOUSE4,
	VYN_KEY_MOUSE5,
	VYN_KEY_MOUSE6,
	VYN_KEY_MOUSE7,
	VYN_KEY_MOUSE8,
	VYN_KEY_MOUSE9,
	VYN_KEY_MOUSE10,
	VYN_KEY_MOUSE11,
	VYN_KEY_MOUSE12,
	VYN_KEY_MOUSE13,
	VYN_KEY_MOUSE14,
	VYN_KEY_MOUSE15,
	VYN_KEY_MOUSE16,
	VYN_KEY_MOUSE17,
	VYN_KEY_MOUSE18,
	VYN_KEY_MOUSE19,
	VYN_KEY_MOUSE20,
	VYN_KEY_MOUSE21,
	VYN_KEY_MOUSE22,
	VYN_KEY_MOUSE23,
	VYN_KEY_MOUSE24,
	VYN_KEY_MOUSE25,
	VYN_KEY_MOUSE26,
	VYN_KEY_MOUSE27,
	VYN_KEY_MOUSE28,
	VYN_KEY_MOUSE29,

	VYN_KEY_LAST_VALUE
};

typedef enum vyn_key vyn_key_t;

/* Modifiers in the low 32 bits, key in the high 32 bits when seen as one 64-bit value. */
typedef struct vyn_key_combination {
	uint32_t modifiers;
	uint32_t key;
} vyn_key_combination_t;

/* Native virtual key code (of the platform's keyboard) to engine key; VYN_KEY_NONE when unknown. */
EXPORT vyn_key_t vyn_key_from_virtual_key(int code);

/* A key or mouse-button event from one of the front end's own windows. */
EXPORT void vyn_hotkey_inject_event(vyn_key_combination_t hotkey, bool pressed);

typedef size_t vyn_hotkey_id;
typedef size_t vyn_hotkey_pair_id;
#define VYN_INVALID_HOTKEY_ID (~(vyn_hotkey_id)0)
#define VYN_INVALID_HOTKEY_PAIR_ID (~(vyn_hotkey_pair_id)0)

typedef struct vyn_hotkey vyn_hotkey_t;
typedef struct vyn_hotkey_binding vyn_hotkey_binding_t;

enum vyn_hotkey_registerer_type {
	VYN_HOTKEY_REGISTERER_FRONTEND = 0,
	VYN_HOTKEY_REGISTERER_SOURCE = 1,
	VYN_HOTKEY_REGISTERER_OUTPUT = 2,
	VYN_HOTKEY_REGISTERER_ENCODER = 3,
	VYN_HOTKEY_REGISTERER_SERVICE = 4,
};

typedef void (*vyn_hotkey_func)(void *data, vyn_hotkey_id id, vyn_hotkey_t *hotkey, bool pressed);
/* A pair half; true when it acted. */
typedef bool (*vyn_hotkey_active_func)(void *data, vyn_hotkey_pair_id id, vyn_hotkey_t *hotkey, bool pressed);
typedef void (*vyn_hotkey_callback_router_func)(void *data, vyn_hotkey_id id, bool pressed);
typedef bool (*vyn_hotkey_enum_func)(void *data, vyn_hotkey_id id, vyn_hotkey_t *hotkey);
typedef bool (*vyn_hotkey_binding_enum_func)(void *data, size_t index, vyn_hotkey_binding_t *binding);
typedef void (*vyn_hotkey_atomic_update_func)(void *data);

struct vyn_source;
struct vyn_output;
struct vyn_service;

/* Registration emits the global signal "hotkey_register" {ptr key}, removal "hotkey_unregister". */
EXPORT vyn_hotkey_id vyn_hotkey_register_frontend(const char *name, const char *description, vyn_hotkey_func func,
						  void *data);
EXPORT vyn_hotkey_id vyn_hotkey_register_source(struct vyn_source *source, const char *name, const char *description,
						vyn_hotkey_func func, void *data);
EXPORT vyn_hotkey_pair_id vyn_hotkey_pair_register_frontend(const char *name0, const char *description0,
							    const char *name1, const char *description1,
							    vyn_hotkey_active_func func0, vyn_hotkey_active_func func1,
							    void *data0, void *data1);
EXPORT void vyn_hotkey_unregister(vyn_hotkey_id id);
EXPORT void vyn_hotkey_pair_unregister(vyn_hotkey_pair_id id);
EXPORT void vyn_hotkey_set_description(vyn_hotkey_id id, const char *description);

/* Bindings as an array of {"key": "VYN_KEY_...", "shift", "control", "alt", "command": true
 * when held}. Loading replaces the bindings and emits "hotkey_bindings_changed" {ptr key}. */
EXPORT vyn_data_array_t *vyn_hotkey_save(vyn_hotkey_id id);
EXPORT void vyn_hotkey_load(vyn_hotkey_id id, vyn_data_array_t *data);
EXPORT void vyn_hotkey_pair_load(vyn_hotkey_pair_id id, vyn_data_array_t *data0, vyn_data_array_t *data1);
EXPORT void vyn_hotkey_load_bindings(vyn_hotkey_id id, vyn_key_combination_t *combinations, size_t num);
/* Runs func with the registry locked (the lock is recursive). */
EXPORT void vyn_hotkey_update_atomic(vyn_hotkey_atomic_update_func func, void *data);
/* {hotkey name: bindings array} of every hotkey of the object; new reference. */
EXPORT vyn_data_t *vyn_hotkeys_save_output(struct vyn_output *output);
EXPORT vyn_data_t *vyn_hotkeys_save_service(struct vyn_service *service);

EXPORT void vyn_enum_hotkeys(vyn_hotkey_enum_func func, void *data);
EXPORT void vyn_enum_hotkey_bindings(vyn_hotkey_binding_enum_func func, void *data);
EXPORT vyn_key_combination_t vyn_hotkey_binding_get_key_combination(vyn_hotkey_binding_t *binding);
EXPORT vyn_hotkey_id vyn_hotkey_binding_get_hotkey_id(vyn_hotkey_binding_t *binding);
EXPORT vyn_hotkey_t *vyn_hotkey_binding_get_hotkey(vyn_hotkey_binding_t *binding);

EXPORT vyn_hotkey_id vyn_hotkey_get_id(const vyn_hotkey_t *key);
EXPORT const char *vyn_hotkey_get_name(const vyn_hotkey_t *key);
EXPORT const char *vyn_hotkey_get_description(const vyn_hotkey_t *key);
EXPORT enum vyn_hotkey_registerer_type vyn_hotkey_get_registerer_type(const vyn_hotkey_t *key);
/* Borrowed weak reference of the registerer's kind; null for the front end. */
EXPORT void *vyn_hotkey_get_registerer(const vyn_hotkey_t *key);
EXPORT vyn_hotkey_id vyn_hotkey_get_pair_partner_id(const vyn_hotkey_t *key);

EXPORT void vyn_hotkey_enable_background_press(bool enable);
/* With rerouting on, a press calls the routing function (on the hotkey thread) instead of
 * the hotkey's own callback; vyn_hotkey_trigger_routed_callback then runs that callback on
 * the caller's thread. */
EXPORT void vyn_hotkey_enable_callback_rerouting(bool enable);
EXPORT void vyn_hotkey_set_callback_routing_func(vyn_hotkey_callback_router_func func, void *data);
EXPORT void vyn_hotkey_trigger_routed_callback(vyn_hotkey_id id, bool pressed);

/* Key names ("VYN_KEY_A"); VYN_KEY_NONE / null when unknown. */
EXPORT vyn_key_t vyn_key_from_name(const char *name);
EXPORT const char *vyn_key_to_name(vyn_key_t key);

/* Translated key names, in this order; the three unused entries stay null. */
struct vyn_hotkeys_translations {
	const char *insert;
	const char *del;
	const char *home;
	const char *end;
	const char *page_up;
	const char *page_down;
	const char *num_lock;
	const char *scroll_lock;
	const char *caps_lock;
	const char *backspace;
	const char *tab;
	const char *print;
	const char *pause;
	const char *left;
	const char *right;
	const char *up;
	const char *down;
	const char *unused18;
	const char *unused19;
	const char *unused20;
	const char *super;
	const char *menu;
	const char *space;
	const char *numpad_num;
	const char *numpad_divide;
	const char *numpad_multiply;
	const char *numpad_subtract;
	const char *numpad_add;
	const char *numpad_decimal;
	const char *apple_keypad_num;
	const char *apple_keypad_divide;
	const char *apple_keypad_multiply;
	const char *apple_keypad_subtract;
	const char *apple_keypad_add;
	const char *apple_keypad_decimal;
	const char *apple_keypad_equal;
	const char *mouse_num;
	const char *escape;
};
EXPORT void vyn_hotkeys_set_translations_s(struct vyn_hotkeys_translations *translations, size_t size);
EXPORT void vyn_hotkeys_set_audio_hotkeys_translations(const char *mute, const char *unmute, const char *push_to_mute,
						       const char *push_to_talk);
EXPORT void vyn_hotkeys_set_sceneitem_hotkeys_translations(const char *show, const char *hide);
/* "Ctrl + ", "Alt + ", "Shift + ", "Cmd + " for the held modifiers, then the key's name. */
EXPORT void vyn_key_combination_to_str(vyn_key_combination_t combination, struct dstr *str);

VYN_EXTERN_C_END
