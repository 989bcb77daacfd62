// Hotkey injection, key names and their texts, and the native key table shared with the tests.
#include "runtime-internal.hpp"
#include "standin-internal.hpp"
#include "util/dstr.h"
#include "standin/hotkey-control.h"
#include "vyn-hotkeys.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Translates between native key codes, key enum values, name strings and display texts, and
// records injected hotkey events so that they can be read back. A native code is looked up as a
// keysym or in the fixed table, depending on the window system. Display text comes from the front
// end's translations when they hold one for the key, and otherwise from the key's enum name. Texts
// and injected events each have their own mutex, and no function here holds both at once. A reset
// hook registered during static initialisation returns the stored state to its defaults.
struct VirtualKey {
	// Holds a platform virtual key code in virtualKeys and an X11 keysym in the keysyms table, so
	// a value only has meaning together with its table.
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

// Under an X11 display the window system hands out keysyms rather than the codes above.
bool X11Keysyms()
{
	// The cast gives null when there is no application object or only a non-GUI QCoreApplication.
	// The platform name is then not asked for, and lookups use the virtualKeys table.
	return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) &&
	       QGuiApplication::platformName() == QLatin1String("xcb");
}

// Keysyms that need an entry of their own. Letters, digits and function keys are absent because
// KeyFromKeysym computes them from ranges before it searches here.
constexpr VirtualKey keysyms[] = {
    {0x0020, VYN_KEY_SPACE},   {0xFF08, VYN_KEY_BACKSPACE},  {0xFF09, VYN_KEY_TAB},    {0xFF0D, VYN_KEY_RETURN},
    {0xFF13, VYN_KEY_PAUSE},   {0xFF14, VYN_KEY_SCROLLLOCK}, {0xFF1B, VYN_KEY_ESCAPE}, {0xFF50, VYN_KEY_HOME},
    {0xFF51, VYN_KEY_LEFT},    {0xFF52, VYN_KEY_UP},         {0xFF53, VYN_KEY_RIGHT},  {0xFF54, VYN_KEY_DOWN},
    {0xFF55, VYN_KEY_PAGEUP},  {0xFF56, VYN_KEY_PAGEDOWN},   {0xFF57, VYN_KEY_END},    {0xFF63, VYN_KEY_INSERT},
    {0xFF6A, VYN_KEY_HELP},    {0xFF7F, VYN_KEY_NUMLOCK},    {0xFF8D, VYN_KEY_ENTER},  {0xFFE1, VYN_KEY_SHIFT},
    {0xFFE3, VYN_KEY_CONTROL}, {0xFFE5, VYN_KEY_CAPSLOCK},   {0xFFE7, VYN_KEY_META},   {0xFFE9, VYN_KEY_ALT},
    {0xFFFF, VYN_KEY_DELETE},
};

// Maps a keysym by range arithmetic first and by table second. The arithmetic relies on the key
// enum numbering A to Z, 0 to 9 and F1 to F24 consecutively and in order.
vyn_key_t KeyFromKeysym(int sym)
{
	// Both letter cases give the same key, since a keysym differs with Shift while the key does
	// not: 'c' (0x63) and 'C' (0x43) both end up as VYN_KEY_A + 2, which is VYN_KEY_C.
	if (sym >= 'a' && sym <= 'z')
		return vyn_key_t(VYN_KEY_A + (sym - 'a'));
	if (sym >= 'A' && sym <= 'Z')
		return vyn_key_t(VYN_KEY_A + (sym - 'A'));
	if (sym >= '0' && sym <= '9')
		return vyn_key_t(VYN_KEY_0 + (sym - '0'));
	// The range spans 24 keysyms, F1 to F24. For example 0xFFC1 is 3 past 0xFFBE, so it becomes
	// VYN_KEY_F1 + 3, which is VYN_KEY_F4.
	if (sym >= 0xFFBE && sym <= 0xFFD5)
		return vyn_key_t(VYN_KEY_F1 + (sym - 0xFFBE));
	for (const VirtualKey &entry : keysyms)
		if (entry.code == sym)
			return entry.key;
	return VYN_KEY_NONE;
}

// Ties a key to the spelling of its enumerator. The same pairs serve both directions,
// vyn_key_from_name and vyn_key_to_name.
struct KeyName {
	vyn_key_t key;
	// Must start with the eight characters "VYN_KEY_", because vyn_key_combination_to_str cuts
	// that many off to get a readable name.
	const char *name;
};

// Searched from the top, and the first match wins. VYN_KEY_NONE has no entry; both lookup
// functions deal with it after their loops.
constexpr KeyName keyNames[] = {
    {VYN_KEY_RETURN, "VYN_KEY_RETURN"},
    {VYN_KEY_ENTER, "VYN_KEY_ENTER"},
    {VYN_KEY_ESCAPE, "VYN_KEY_ESCAPE"},
    {VYN_KEY_TAB, "VYN_KEY_TAB"},
    {VYN_KEY_BACKSPACE, "VYN_KEY_BACKSPACE"},
    {VYN_KEY_INSERT, "VYN_KEY_INSERT"},
    {VYN_KEY_DELETE, "VYN_KEY_DELETE"},
    {VYN_KEY_PAUSE, "VYN_KEY_PAUSE"},
    {VYN_KEY_HOME, "VYN_KEY_HOME"},
    {VYN_KEY_END, "VYN_KEY_END"},
    {VYN_KEY_LEFT, "VYN_KEY_LEFT"},
    {VYN_KEY_UP, "VYN_KEY_UP"},
    {VYN_KEY_RIGHT, "VYN_KEY_RIGHT"},
    {VYN_KEY_DOWN, "VYN_KEY_DOWN"},
    {VYN_KEY_PAGEUP, "VYN_KEY_PAGEUP"},
    {VYN_KEY_PAGEDOWN, "VYN_KEY_PAGEDOWN"},
    {VYN_KEY_SHIFT, "VYN_KEY_SHIFT"},
    {VYN_KEY_CONTROL, "VYN_KEY_CONTROL"},
    {VYN_KEY_META, "VYN_KEY_META"},
    {VYN_KEY_ALT, "VYN_KEY_ALT"},
    {VYN_KEY_CAPSLOCK, "VYN_KEY_CAPSLOCK"},
    {VYN_KEY_NUMLOCK, "VYN_KEY_NUMLOCK"},
    {VYN_KEY_SCROLLLOCK, "VYN_KEY_SCROLLLOCK"},
    {VYN_KEY_HELP, "VYN_KEY_HELP"},
    {VYN_KEY_F1, "VYN_KEY_F1"},
    {VYN_KEY_F2, "VYN_KEY_F2"},
    {VYN_KEY_F3, "VYN_KEY_F3"},
    {VYN_KEY_F4, "VYN_KEY_F4"},
    {VYN_KEY_F5, "VYN_KEY_F5"},
    {VYN_KEY_F6, "VYN_KEY_F6"},
    {VYN_KEY_F7, "VYN_KEY_F7"},
    {VYN_KEY_F8, "VYN_KEY_F8"},
    {VYN_KEY_F9, "VYN_KEY_F9"},
    {VYN_KEY_F10, "VYN_KEY_F10"},
    {VYN_KEY_F11, "VYN_KEY_F11"},
    {VYN_KEY_F12, "VYN_KEY_F12"},
    {VYN_KEY_F13, "VYN_KEY_F13"},
    {VYN_KEY_F14, "VYN_KEY_F14"},
    {VYN_KEY_F15, "VYN_KEY_F15"},
    {VYN_KEY_F16, "VYN_KEY_F16"},
    {VYN_KEY_F17, "VYN_KEY_F17"},
    {VYN_KEY_F18, "VYN_KEY_F18"},
    {VYN_KEY_F19, "VYN_KEY_F19"},
    {VYN_KEY_F20, "VYN_KEY_F20"},
    {VYN_KEY_F21, "VYN_KEY_F21"},
    {VYN_KEY_F22, "VYN_KEY_F22"},
    {VYN_KEY_F23, "VYN_KEY_F23"},
    {VYN_KEY_F24, "VYN_KEY_F24"},
    {VYN_KEY_SPACE, "VYN_KEY_SPACE"},
    {VYN_KEY_APOSTROPHE, "VYN_KEY_APOSTROPHE"},
    {VYN_KEY_PLUS, "VYN_KEY_PLUS"},
    {VYN_KEY_COMMA, "VYN_KEY_COMMA"},
    {VYN_KEY_MINUS, "VYN_KEY_MINUS"},
    {VYN_KEY_PERIOD, "VYN_KEY_PERIOD"},
    {VYN_KEY_SLASH, "VYN_KEY_SLASH"},
    {VYN_KEY_0, "VYN_KEY_0"},
    {VYN_KEY_1, "VYN_KEY_1"},
    {VYN_KEY_2, "VYN_KEY_2"},
    {VYN_KEY_3, "VYN_KEY_3"},
    {VYN_KEY_4, "VYN_KEY_4"},
    {VYN_KEY_5, "VYN_KEY_5"},
    {VYN_KEY_6, "VYN_KEY_6"},
    {VYN_KEY_7, "VYN_KEY_7"},
    {VYN_KEY_8, "VYN_KEY_8"},
    {VYN_KEY_9, "VYN_KEY_9"},
    {VYN_KEY_SEMICOLON, "VYN_KEY_SEMICOLON"},
    {VYN_KEY_EQUAL, "VYN_KEY_EQUAL"},
    {VYN_KEY_A, "VYN_KEY_A"},
    {VYN_KEY_B, "VYN_KEY_B"},
    {VYN_KEY_C, "VYN_KEY_C"},
    {VYN_KEY_D, "VYN_KEY_D"},
    {VYN_KEY_E, "VYN_KEY_E"},
    {VYN_KEY_F, "VYN_KEY_F"},
    {VYN_KEY_G, "VYN_KEY_G"},
    {VYN_KEY_H, "VYN_KEY_H"},
    {VYN_KEY_I, "VYN_KEY_I"},
    {VYN_KEY_J, "VYN_KEY_J"},
    {VYN_KEY_K, "VYN_KEY_K"},
    {VYN_KEY_L, "VYN_KEY_L"},
    {VYN_KEY_M, "VYN_KEY_M"},
    {VYN_KEY_N, "VYN_KEY_N"},
    {VYN_KEY_O, "VYN_KEY_O"},
    {VYN_KEY_P, "VYN_KEY_P"},
    {VYN_KEY_Q, "VYN_KEY_Q"},
    {VYN_KEY_R, "VYN_KEY_R"},
    {VYN_KEY_S, "VYN_KEY_S"},
    {VYN_KEY_T, "VYN_KEY_T"},
    {VYN_KEY_U, "VYN_KEY_U"},
    {VYN_KEY_V, "VYN_KEY_V"},
    {VYN_KEY_W, "VYN_KEY_W"},
    {VYN_KEY_X, "VYN_KEY_X"},
    {VYN_KEY_Y, "VYN_KEY_Y"},
    {VYN_KEY_Z, "VYN_KEY_Z"},
    {VYN_KEY_BRACKETLEFT, "VYN_KEY_BRACKETLEFT"},
    {VYN_KEY_BACKSLASH, "VYN_KEY_BACKSLASH"},
    {VYN_KEY_BRACKETRIGHT, "VYN_KEY_BRACKETRIGHT"},
    {VYN_KEY_ASCIITILDE, "VYN_KEY_ASCIITILDE"},
    {VYN_KEY_NUM0, "VYN_KEY_NUM0"},
    {VYN_KEY_NUM1, "VYN_KEY_NUM1"},
    {VYN_KEY_NUM2, "VYN_KEY_NUM2"},
    {VYN_KEY_NUM3, "VYN_KEY_NUM3"},
    {VYN_KEY_NUM4, "VYN_KEY_NUM4"},
    {VYN_KEY_NUM5, "VYN_KEY_NUM5"},
    {VYN_KEY_NUM6, "VYN_KEY_NUM6"},
    {VYN_KEY_NUM7, "VYN_KEY_NUM7"},
    {VYN_KEY_NUM8, "VYN_KEY_NUM8"},
    {VYN_KEY_NUM9, "VYN_KEY_NUM9"},
    {VYN_KEY_NUMASTERISK, "VYN_KEY_NUMASTERISK"},
    {VYN_KEY_NUMPLUS, "VYN_KEY_NUMPLUS"},
    {VYN_KEY_NUMMINUS, "VYN_KEY_NUMMINUS"},
    {VYN_KEY_NUMPERIOD, "VYN_KEY_NUMPERIOD"},
    {VYN_KEY_NUMSLASH, "VYN_KEY_NUMSLASH"},
    {VYN_KEY_NUMEQUAL, "VYN_KEY_NUMEQUAL"},
    {VYN_KEY_NUMCLEAR, "VYN_KEY_NUMCLEAR"},
    {VYN_KEY_MOUSE1, "VYN_KEY_MOUSE1"},
    {VYN_KEY_MOUSE1, "VYN_KEY_MOUSE1"},
    {VYN_KEY_MOUSE2, "VYN_KEY_MOUSE2"},
    {VYN_KEY_MOUSE3, "VYN_KEY_MOUSE3"},
    {VYN_KEY_MOUSE4, "VYN_KEY_MOUSE4"},
    {VYN_KEY_MOUSE5, "VYN_KEY_MOUSE5"},
    {VYN_KEY_MOUSE6, "VYN_KEY_MOUSE6"},
    {VYN_KEY_MOUSE7, "VYN_KEY_MOUSE7"},
    {VYN_KEY_MOUSE8, "VYN_KEY_MOUSE8"},
    {VYN_KEY_MOUSE9, "VYN_KEY_MOUSE9"},
    {VYN_KEY_MOUSE10, "VYN_KEY_MOUSE10"},
    {VYN_KEY_MOUSE11, "VYN_KEY_MOUSE11"},
    {VYN_KEY_MOUSE12, "VYN_KEY_MOUSE12"},
    {VYN_KEY_MOUSE13, "VYN_KEY_MOUSE13"},
    {VYN_KEY_MOUSE14, "VYN_KEY_MOUSE14"},
    {VYN_KEY_MOUSE15, "VYN_KEY_MOUSE15"},
    {VYN_KEY_MOUSE16, "VYN_KEY_MOUSE16"},
    {VYN_KEY_MOUSE17, "VYN_KEY_MOUSE17"},
    {VYN_KEY_MOUSE18, "VYN_KEY_MOUSE18"},
    {VYN_KEY_MOUSE19, "VYN_KEY_MOUSE19"},
    {VYN_KEY_MOUSE20, "VYN_KEY_MOUSE20"},
    {VYN_KEY_MOUSE21, "VYN_KEY_MOUSE21"},
    {VYN_KEY_MOUSE22, "VYN_KEY_MOUSE22"},
    {VYN_KEY_MOUSE23, "VYN_KEY_MOUSE23"},
    {VYN_KEY_MOUSE24, "VYN_KEY_MOUSE24"},
    {VYN_KEY_MOUSE25, "VYN_KEY_MOUSE25"},
    {VYN_KEY_MOUSE26, "VYN_KEY_MOUSE26"},
    {VYN_KEY_MOUSE27, "VYN_KEY_MOUSE27"},
    {VYN_KEY_MOUSE28, "VYN_KEY_MOUSE28"},
    {VYN_KEY_MOUSE29, "VYN_KEY_MOUSE29"},
};

// Guards translations, haveTranslations and objectTexts. Setters may run on a different thread
// from the one formatting a key, so each access to these takes this lock.
std::mutex translationsMutex;
// One slot for each text position that translated() can ask for, 1 to 38, stored at index 0 to 37.
// An empty slot means that no translation was given.
std::vector<std::string> translations(38);
// Stays false until a record has been set, which lets translated() return early with an empty
// string.
bool haveTranslations = false;
// Descriptions of the engine's own source hotkeys: mute, unmute, push-to-mute, push-to-talk,
// show and hide of scene items.
const char *const defaultObjectTexts[] = {"Mute", "Unmute", "Push-to-mute", "Push-to-talk", "Show", "Hide"};
// The current texts, in the same order as defaultObjectTexts: 0 to 3 are the audio texts and 4 and
// 5 the scene item ones. resetHotkeys copies the defaults over this array, so the two must keep
// the same length.
std::string objectTexts[6] = {"Mute", "Unmute", "Push-to-mute", "Push-to-talk", "Show", "Hide"};
// Takes over the copy of the texts that standin_object_hotkey_texts hands out, so that callers do
// not point into objectTexts, which a setter may change.
standin::TextList objectTextList;

// The translated name of a key, when the front end gave one.
std::string translated(vyn_key_t key)
{
	// Held until the return, since the entry lambda below reads translations without locking. The
	// result is a copy, so it stays valid after the lock is released.
	std::lock_guard lock(translationsMutex);
	if (!haveTranslations)
		return {};
	// Positions count from 1 in the order of the pointers in the record, so entry(1) reads
	// translations[0]. The numbers in the cases below belong to that layout and must not be
	// renumbered when cases are moved or added.
	auto entry = [](int n) { return translations[size_t(n - 1)]; };
	switch (key) {
	case VYN_KEY_INSERT:
		return entry(1);
	case VYN_KEY_DELETE:
		return entry(2);
	case VYN_KEY_HOME:
		return entry(3);
	case VYN_KEY_END:
		return entry(4);
	case VYN_KEY_PAGEUP:
		return entry(5);
	case VYN_KEY_PAGEDOWN:
		return entry(6);
	case VYN_KEY_NUMLOCK:
		return entry(7);
	case VYN_KEY_SCROLLLOCK:
		return entry(8);
	case VYN_KEY_CAPSLOCK:
		return entry(9);
	case VYN_KEY_BACKSPACE:
		return entry(10);
	case VYN_KEY_TAB:
		return entry(11);
	case VYN_KEY_PAUSE:
		return entry(13);
	case VYN_KEY_LEFT:
		return entry(14);
	case VYN_KEY_RIGHT:
		return entry(15);
	case VYN_KEY_UP:
		return entry(16);
	case VYN_KEY_DOWN:
		return entry(17);
	case VYN_KEY_META:
		return entry(21);
	case VYN_KEY_SPACE:
		return entry(23);
	case VYN_KEY_NUMSLASH:
		return entry(31);
	case VYN_KEY_NUMASTERISK:
		return entry(32);
	case VYN_KEY_NUMMINUS:
		return entry(33);
	case VYN_KEY_NUMPLUS:
		return entry(34);
	case VYN_KEY_NUMPERIOD:
		return entry(35);
	case VYN_KEY_NUMEQUAL:
		return entry(36);
	case VYN_KEY_ESCAPE:
		return entry(38);
	// Leaves the switch for the range checks below, which handle the numpad digits and the mouse
	// buttons.
	default:
		break;
	}
	// Numbered keys: the record's text followed by the number, or with "%1" replaced by it.
	auto numbered = [](const std::string &pattern, int n) {
		// An empty pattern has to stay empty, so that the caller falls back to the enum name.
		// Otherwise the result would be just a space and a number.
		if (pattern.empty())
			return std::string();
		std::string text = pattern;
		const size_t at = text.find("%1");
		if (at == std::string::npos)
			return text + " " + std::to_string(n);
		// Replaces the two characters of the first "%1" only. With number 7, "Numpad %1" becomes
		// "Numpad 7"; a plain "Numpad" took the return above and gives the same text.
		return text.replace(at, 2, std::to_string(n));
	};
	// Numpad digits count from 0, so VYN_KEY_NUM0 shows 0. This needs the ten enumerators to be
	// consecutive.
	if (key >= VYN_KEY_NUM0 && key <= VYN_KEY_NUM9)
		return numbered(entry(30), int(key - VYN_KEY_NUM0));
	// Mouse buttons count from 1, hence the added one: VYN_KEY_MOUSE3 is 2 past VYN_KEY_MOUSE1 and
	// shows 3.
	if (key >= VYN_KEY_MOUSE1 && key <= VYN_KEY_MOUSE29)
		return numbered(entry(37), int(key - VYN_KEY_MOUSE1) + 1);
	// Keys without a text in the record, such as letters, function keys and Shift, end here and
	// are shown by their enum names.
	return {};
}

// Guards injected alone. It is separate from translationsMutex, so recording an event does not
// wait for text lookups.
std::mutex injectedMutex;
// Every injected press and release in call order, kept until it is cleared or reset.
std::vector<standin_injected_event> injected;

// Restores the state the program started with: no recorded events, no translations and the English
// object texts.
void resetHotkeys()
{
	{
		// The inner scope releases this lock before the next one is taken. The two are never
		// nested, so no lock order has to be kept.
		std::lock_guard lock(injectedMutex);
		injected.clear();
	}
	std::lock_guard lock(translationsMutex);
	translations.assign(38, std::string());
	haveTranslations = false;
	std::copy(std::begin(defaultObjectTexts), std::end(defaultObjectTexts), std::begin(objectTexts));
}

// The comma expression registers the hook while this variable is initialised and then yields true.
// The variable exists only for that side effect, hence maybe_unused.
[[maybe_unused]] const bool registered = (standin::addResetHook(resetHotkeys), true);

} // namespace

// Gives VYN_KEY_NONE for an unknown code. Zero is a real code in virtualKeys, the A key, so
// callers cannot use it to mean "no key".
vyn_key_t vyn_key_from_virtual_key(int code)
{
	if (X11Keysyms())
		return KeyFromKeysym(code);
	for (const VirtualKey &entry : virtualKeys)
		if (entry.code == code)
			return entry.key;
	return VYN_KEY_NONE;
}

void vyn_hotkey_inject_event(vyn_key_combination_t hotkey, bool pressed)
{
	{
		std::lock_guard lock(injectedMutex);
		// Recorded before the press is passed on and whether or not any hotkey is bound to it. The
		// lock ends with this scope, so it is not held during the press call.
		injected.push_back({hotkey, pressed});
	}
	// Bound hotkeys are pressed on the hotkey thread, as a real key press would be.
	standin_press_combination(hotkey, pressed, STANDIN_HOTKEY | STANDIN_ASYNC);
}

vyn_key_t vyn_key_from_name(const char *name)
{
	// strcmp must not be given a null pointer, so a missing name counts as no key.
	if (!name)
		return VYN_KEY_NONE;
	// The match is exact and case-sensitive and needs the full enumerator: "VYN_KEY_A" is found,
	// "A" and "vyn_key_a" are not.
	for (const KeyName &entry : keyNames)
		if (std::strcmp(entry.name, name) == 0)
			return entry.key;
	// Also reached for "VYN_KEY_NONE" itself, so an unknown name and that one give the same
	// result.
	return VYN_KEY_NONE;
}

// Returns a string literal, which stays valid for the whole run and must not be freed.
const char *vyn_key_to_name(vyn_key_t key)
{
	for (const KeyName &entry : keyNames)
		if (entry.key == key)
			return entry.name;
	// A null result marks a value that is in no table entry, so callers have to check for it
	// before using the name.
	return key == VYN_KEY_NONE ? "VYN_KEY_NONE" : nullptr;
}

void vyn_hotkeys_set_translations_s(struct vyn_hotkeys_translations *record, size_t size)
{
	// A null record keeps the translations set earlier; it does not clear them.
	if (!record)
		return;
	// The caller passes the size of its own record, and the smaller of the two sizes limits what
	// is read. The division drops a partial pointer at the end: with 8-byte pointers, a size of 20
	// gives 2 entries.
	const size_t count = std::min(size, sizeof(*record)) / sizeof(const char *);
	// Reads the record as a plain array of string pointers, so its fields must all be of that type
	// and their order decides the positions used in translated().
	const char *const *entries = reinterpret_cast<const char *const *>(record);
	std::lock_guard lock(translationsMutex);
	// Clears every slot first, so positions beyond a shorter record do not keep texts from an
	// earlier call.
	translations.assign(38, std::string());
	// The texts are copied, so the caller may free its strings afterwards. A null pointer becomes
	// an empty text, which means falling back to the enum name.
	for (size_t i = 0; i < count; ++i)
		translations[i] = entries[i] ? entries[i] : "";
	haveTranslations = true;
}

// Builds the text with modifiers in a fixed order, whatever the bits' values. Control and Shift
// with F5 gives "Ctrl + Shift + F5".
void vyn_key_combination_to_str(vyn_key_combination_t combination, struct dstr *str)
{
	if (!str)
		return;
	std::string text;
	if (combination.modifiers & VYN_MOD_CONTROL)
		text += "Ctrl + ";
	if (combination.modifiers & VYN_MOD_ALT)
		text += "Alt + ";
	if (combination.modifiers & VYN_MOD_SHIFT)
		text += "Shift + ";
	if (combination.modifiers & VYN_MOD_COMMAND)
		text += "Super + ";
	const vyn_key_t key = vyn_key_t(combination.key);
	// Without a key only the modifiers are written, and the last separator stays: Control alone
	// gives "Ctrl + ".
	if (key != VYN_KEY_NONE) {
		std::string name = translated(key);
		if (name.empty()) {
			const char *raw = vyn_key_to_name(key);
			// Skips the eight characters of "VYN_KEY_", so "VYN_KEY_PAGEUP" shows as "PAGEUP". A
			// key with no name adds nothing to the text.
			name = raw ? raw + 8 : "";
		}
		text += name;
	}
	dstr_copy(str, text.c_str());
}

// Copies the oldest events first and leaves the record unchanged, so repeated calls see the same
// events.
size_t standin_injected_events(struct standin_injected_event *events, size_t capacity)
{
	std::lock_guard lock(injectedMutex);
	// Copies no more than the caller's array holds. A null array is allowed and simply asks for
	// the count.
	if (events)
		std::copy_n(injected.begin(), std::min(capacity, injected.size()), events);
	// The total, not the number copied: with 5 events and room for 3, three are copied and 5 is
	// returned, which tells the caller that its array was too small.
	return injected.size();
}

void standin_clear_injected_events(void)
{
	std::lock_guard lock(injectedMutex);
	injected.clear();
}

void vyn_hotkeys_set_audio_hotkeys_translations(const char *mute, const char *unmute, const char *push_to_mute,
						const char *push_to_talk)
{
	std::lock_guard lock(translationsMutex);
	const char *texts[] = {mute, unmute, push_to_mute, push_to_talk};
	// The order of texts matches slots 0 to 3 of objectTexts. A null argument leaves that slot's
	// current text in place, while an empty string replaces it.
	for (size_t i = 0; i < 4; ++i)
		if (texts[i])
			objectTexts[i] = texts[i];
}

void vyn_hotkeys_set_sceneitem_hotkeys_translations(const char *show, const char *hide)
{
	std::lock_guard lock(translationsMutex);
	// Slots 4 and 5 follow the four audio texts. Each is replaced only when its argument is not
	// null, so one can be changed without the other.
	if (show)
		objectTexts[4] = show;
	if (hide)
		objectTexts[5] = hide;
}

size_t standin_object_hotkey_texts(const char *const **texts)
{
	// A snapshot taken under the lock and published after it is released, so the six texts belong
	// together even if a setter runs meanwhile.
	std::vector<std::string> copy;
	{
		std::lock_guard lock(translationsMutex);
		copy.assign(std::begin(objectTexts), std::end(objectTexts));
	}
	return objectTextList.publish(std::move(copy), texts);
}

// The reverse of the table lookup in vyn_key_from_virtual_key, searching the same virtualKeys
// entries by key.
int standin_virtual_key_for(vyn_key_t key)
{
	for (const VirtualKey &entry : virtualKeys)
		if (entry.key == key)
			return entry.code;
	// Negative because 0 is a valid code: VYN_KEY_A gives 0, while a key without an entry, such as
	// VYN_KEY_MOUSE1, gives -1.
	return -1;
}
