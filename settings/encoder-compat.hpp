#pragma once

#include <functional>
#include <optional>
#include <string>

class QComboBox;

// Whether the engine has an encoder type registered under exactly this identifier.
bool EncoderAvailable(const char *encoder);

// The advanced output's default encoders: the video one, and the best AAC encoder there is.
inline constexpr const char *kDefaultVideoEncoder = "vyn_x264";
const char *DefaultAacEncoder();

// Marks the items of an encoder combo by what `fits` answers for each index: true makes the item
// selectable and enabled, false takes every flag away, so that it can be neither chosen nor
// activated; no answer leaves the item as it is. Items are greyed out rather than removed, so
// that the list stays the same while the user tries containers. A current item that no longer
// fits is unselected (index -1); the result tells whether that happened.
bool MarkComboItemsCompat(QComboBox *combo, const std::function<std::optional<bool>(int index)> &fits);

// The simple recording encoder combos ("aac", "opus" or a simple video encoder name as data):
// greys out what the container cannot hold.
void MarkIncompatibleSimpleEncoders(QComboBox *combo, const std::string &container);
