/*
 * Translates Streamlabs hotkeys into our hotkey names and key bindings. ConvertSLHotkeys walks the
 * list, takes each binding's key through SLKeyName and files the bindings under the name from
 * SLHotkeyName. Both name functions try their special cases first and then search a constant table
 * linearly.
 */
#include "importers/sl-conversion.hpp"

#include "importers/sl-json-read.hpp"

#include <string_view>

using nlohmann::json;

namespace {

// `from` is a string_view so that == compares the text, not pointers.
struct NamePair {
	std::string_view from;
	const char *to;
};

constexpr NamePair kActions[] = {
    {"TOGGLE_MUTE", "libvyn.mute"},
    {"TOGGLE_UNMUTE", "libvyn.unmute"},
    {"PUSH_TO_MUTE", "libvyn.push-to-mute"},
    {"PUSH_TO_TALK", "libvyn.push-to-talk"},
    {"SWITCH_TO_SCENE", "VYNBasic.SelectScene"},
    {"GAME_CAPTURE_HOTKEY_START", "hotkey_start"},
    {"GAME_CAPTURE_HOTKEY_STOP", "hotkey_stop"},
};

// Holds just the names that SLKeyName cannot build by rule; letters, digits, function keys and
// keypad digits are handled before the search.
constexpr NamePair kKeys[] = {
    {"Backquote", "VYN_KEY_ASCIITILDE"},
    {"Backspace", "VYN_KEY_BACKSPACE"},
    {"Tab", "VYN_KEY_TAB"},
    {"Space", "VYN_KEY_SPACE"},
    {"Period", "VYN_KEY_PERIOD"},
    {"Slash", "VYN_KEY_SLASH"},
    {"Backslash", "VYN_KEY_BACKSLASH"},
    {"Minus", "VYN_KEY_MINUS"},
    {"Comma", "VYN_KEY_COMMA"},
    {"Plus", "VYN_KEY_PLUS"},
    {"Quote", "VYN_KEY_APOSTROPHE"},
    {"Semicolon", "VYN_KEY_SEMICOLON"},
    {"NumpadSubtract", "VYN_KEY_NUMMINUS"},
    {"NumpadAdd", "VYN_KEY_NUMPLUS"},
    {"NumpadDecimal", "VYN_KEY_NUMPERIOD"},
    {"NumpadDivide", "VYN_KEY_NUMSLASH"},
    {"NumpadMultiply", "VYN_KEY_NUMASTERISK"},
    {"Enter", "VYN_KEY_RETURN"},
    {"CapsLock", "VYN_KEY_CAPSLOCK"},
    {"NumLock", "VYN_KEY_NUMLOCK"},
    {"ScrollLock", "VYN_KEY_SCROLLLOCK"},
    {"Pause", "VYN_KEY_PAUSE"},
    {"Insert", "VYN_KEY_INSERT"},
    {"Home", "VYN_KEY_HOME"},
    {"End", "VYN_KEY_END"},
    {"Escape", "VYN_KEY_ESCAPE"},
    {"Delete", "VYN_KEY_DELETE"},
    {"ArrowUp", "VYN_KEY_UP"},
    {"ArrowDown", "VYN_KEY_DOWN"},
    {"ArrowLeft", "VYN_KEY_LEFT"},
    {"ArrowRight", "VYN_KEY_RIGHT"},
    {"PageUp", "VYN_KEY_PAGEUP"},
    {"PageDown", "VYN_KEY_PAGEDOWN"},
    {"BracketLeft", "VYN_KEY_BRACKETLEFT"},
    {"BracketRight", "VYN_KEY_BRACKETRIGHT"},
};

} // namespace

std::string SLHotkeyName(const std::string &actionName, const std::string &suffix)
{
	// The visibility hotkeys carry the item's name: suffix "Cam" gives
	// "libvyn.show_scene_item.Cam". The table's names ignore the suffix.
	if (actionName == "TOGGLE_SOURCE_VISIBILITY_SHOW")
		return "libvyn.show_scene_item." + suffix;
	if (actionName == "TOGGLE_SOURCE_VISIBILITY_HIDE")
		return "libvyn.hide_scene_item." + suffix;
	for (const NamePair &action : kActions)
		if (action.from == actionName)
			return action.to;
	return std::string();
}

std::string SLKeyName(const std::string &key)
{
	const std::string_view text = key;
	if (text.empty())
		return "IGNORE";
	// The keypad digits; longer keypad names are in the table.
	if (text.size() == 7 && text.starts_with("Numpad"))
		return std::string("VYN_KEY_NUM") + text[6];
	// Drops the prefix: "KeyA" becomes "VYN_KEY_A", and "Digit5" below becomes "VYN_KEY_5".
	if (text.starts_with("Key"))
		return "VYN_KEY_" + std::string(text.substr(3));
	if (text.starts_with("Digit"))
		return "VYN_KEY_" + std::string(text.substr(5));
	// The length limit admits "F1" to "F12" and keeps longer names that start with F out; the
	// whole key is appended, so "F5" gives "VYN_KEY_F5".
	if (text.starts_with("F") && text.size() <= 3)
		return "VYN_KEY_" + key;
	for (const NamePair &entry : kKeys)
		if (entry.from == text)
			return entry.to;
	return std::string();
}

void ConvertSLHotkeys(json &target, const json &hotkeys, const std::string &suffix)
{
	if (!hotkeys.is_array())
		return;
	// An existing object is kept and added to, which lets a scene collect the hotkeys of all its
	// items; any other value is replaced by an empty object.
	if (!target.is_object())
		target = json::object();
	for (const json &hotkey : hotkeys) {
		json bindings = json::array();
		const json &input = sl_read::Member(hotkey, "bindings");
		if (input.is_array()) {
			for (const json &binding : input) {
				const std::string key = SLKeyName(sl_read::Text(binding, "key"));
				// Skips only bindings without a key. A key name we do not know comes back as ""
				// and its binding is kept.
				if (key == "IGNORE")
					continue;
				const json &modifiers = sl_read::Member(binding, "modifiers");
				// Modifiers are copied as they stand, with "meta" renamed to "command"; an absent
				// one is stored as null, not false.
				bindings.push_back({
				    {"key", key},
				    {"control", sl_read::Member(modifiers, "ctrl")},
				    {"shift", sl_read::Member(modifiers, "shift")},
				    {"command", sl_read::Member(modifiers, "meta")},
				    {"alt", sl_read::Member(modifiers, "alt")},
				});
			}
		}
		// Stored even if no binding was kept, so such a hotkey has an empty array.
		target[SLHotkeyName(sl_read::Text(hotkey, "actionName"), suffix)] = std::move(bindings);
	}
}
