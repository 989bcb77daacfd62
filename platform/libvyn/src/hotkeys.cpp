// Hotkey injection as a recorder, and the native key table shared with the tests.
#include "standin-internal.hpp"
#include "standin/hotkey-control.h"
#include "vyn-hotkeys.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct VirtualKey {
	int code;
	vyn_key_t key;
};

// The platform keyboard's virtual key codes (they follow the physical layout, not the letters).
constexpr VirtualKey virtualKeys[] = {
    {0x00, VYN_KEY_A},        {0x01, VYN_KEY_S},          {0x02, VYN_KEY_D},
    {0x03, VYN_KEY_F},        {0x04, VYN_KEY_H},          {0x05, VYN_KEY_G},
    {0x06, VYN_KEY_Z},        {0x07, VYN_KEY_X},          {0x08, VYN_KEY_C},
    {0x09, VYN_KEY_V},        {0x0B, VYN_KEY_B},          {0x0C, VYN_KEY_Q},
    {0x0D, VYN_KEY_W},        {0x0E, VYN_KEY_E},          {0x0F, VYN_KEY_R},
    {0x10, VYN_KEY_Y},        {0x11, VYN_KEY_T},          {0x12, VYN_KEY_1},
    {0x13, VYN_KEY_2},        {0x14, VYN_KEY_3},          {0x15, VYN_KEY_4},
    {0x16, VYN_KEY_6},        {0x17, VYN_KEY_5},          {0x18, VYN_KEY_EQUAL},
    {0x19, VYN_KEY_9},        {0x1A, VYN_KEY_7},          {0x1B, VYN_KEY_MINUS},
    {0x1C, VYN_KEY_8},        {0x1D, VYN_KEY_0},          {0x1E, VYN_KEY_BRACKETRIGHT},
    {0x1F, VYN_KEY_O},        {0x20, VYN_KEY_U},          {0x21, VYN_KEY_BRACKETLEFT},
    {0x22, VYN_KEY_I},        {0x23, VYN_KEY_P},          {0x24, VYN_KEY_RETURN},
    {0x25, VYN_KEY_L},        {0x26, VYN_KEY_J},          {0x27, VYN_KEY_APOSTROPHE},
    {0x28, VYN_KEY_K},        {0x29, VYN_KEY_SEMICOLON},  {0x2A, VYN_KEY_BACKSLASH},
    {0x2B, VYN_KEY_COMMA},    {0x2C, VYN_KEY_SLASH},      {0x2D, VYN_KEY_N},
    {0x2E, VYN_KEY_M},        {0x2F, VYN_KEY_PERIOD},     {0x30, VYN_KEY_TAB},
    {0x31, VYN_KEY_SPACE},    {0x32, VYN_KEY_ASCIITILDE}, {0x33, VYN_KEY_BACKSPACE},
    {0x35, VYN_KEY_ESCAPE},   {0x37, VYN_KEY_META},       {0x38, VYN_KEY_SHIFT},
    {0x39, VYN_KEY_CAPSLOCK}, {0x3A, VYN_KEY_ALT},        {0x3B, VYN_KEY_CONTROL},
    {0x40, VYN_KEY_F17},      {0x41, VYN_KEY_NUMPERIOD},  {0x43, VYN_KEY_NUMASTERISK},
    {0x45, VYN_KEY_NUMPLUS},  {0x47, VYN_KEY_NUMCLEAR},   {0x4B, VYN_KEY_NUMSLASH},
    {0x4C, VYN_KEY_ENTER},    {0x4E, VYN_KEY_NUMMINUS},   {0x4F, VYN_KEY_F18},
    {0x50, VYN_KEY_F19},      {0x51, VYN_KEY_NUMEQUAL},   {0x52, VYN_KEY_NUM0},
    {0x53, VYN_KEY_NUM1},     {0x54, VYN_KEY_NUM2},       {0x55, VYN_KEY_NUM3},
    {0x56, VYN_KEY_NUM4},     {0x57, VYN_KEY_NUM5},       {0x58, VYN_KEY_NUM6},
    {0x59, VYN_KEY_NUM7},     {0x5A, VYN_KEY_F20},        {0x5B, VYN_KEY_NUM8},
    {0x5C, VYN_KEY_NUM9},     {0x60, VYN_KEY_F5},         {0x61, VYN_KEY_F6},
    {0x62, VYN_KEY_F7},       {0x63, VYN_KEY_F3},         {0x64, VYN_KEY_F8},
    {0x65, VYN_KEY_F9},       {0x67, VYN_KEY_F11},        {0x69, VYN_KEY_F13},
    {0x6A, VYN_KEY_F16},      {0x6B, VYN_KEY_F14},        {0x6D, VYN_KEY_F10},
    {0x6F, VYN_KEY_F12},      {0x71, VYN_KEY_F15},        {0x72, VYN_KEY_HELP},
    {0x73, VYN_KEY_HOME},     {0x74, VYN_KEY_PAGEUP},     {0x75, VYN_KEY_DELETE},
    {0x76, VYN_KEY_F4},       {0x77, VYN_KEY_END},        {0x78, VYN_KEY_F2},
    {0x79, VYN_KEY_PAGEDOWN}, {0x7A, VYN_KEY_F1},         {0x7B, VYN_KEY_LEFT},
    {0x7C, VYN_KEY_RIGHT},    {0x7D, VYN_KEY_DOWN},       {0x7E, VYN_KEY_UP},
};

std::mutex injectedMutex;
std::vector<standin_injected_event> injected;

void resetHotkeys()
{
	std::lock_guard lock(injectedMutex);
	injected.clear();
}

[[maybe_unused]] const bool registered = (standin::addResetHook(resetHotkeys), true);

} // namespace

vyn_key_t vyn_key_from_virtual_key(int code)
{
	for (const VirtualKey &entry : virtualKeys)
		if (entry.code == code)
			return entry.key;
	return VYN_KEY_NONE;
}

void vyn_hotkey_inject_event(vyn_key_combination_t hotkey, bool pressed)
{
	std::lock_guard lock(injectedMutex);
	injected.push_back({hotkey, pressed});
}

size_t standin_injected_events(struct standin_injected_event *events, size_t capacity)
{
	std::lock_guard lock(injectedMutex);
	if (events)
		std::copy_n(injected.begin(), std::min(capacity, injected.size()), events);
	return injected.size();
}

void standin_clear_injected_events(void)
{
	resetHotkeys();
}

int standin_virtual_key_for(vyn_key_t key)
{
	for (const VirtualKey &entry : virtualKeys)
		if (entry.key == key)
			return entry.code;
	return -1;
}
