#pragma once

#include <string>

// The text escaped so that it stays inside a single- or double-quoted script string literal:
// backslash, both quotes, line breaks (also U+2028 and U+2029) and other control characters.
std::string EscapeScriptString(const std::string &text);
