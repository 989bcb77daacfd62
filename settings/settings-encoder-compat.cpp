/*
 * Tells which encoders are available and greys out combo entries that do not fit a container,
 * dropping the selection if it is one of them.
 */
#include "settings/encoder-compat.hpp"

#include "outputs/ffmpeg-formats.hpp"
#include "outputs/simple-output.hpp"
#include "shell/dialog-utils.hpp"

#include <vyn-encoder.h>
#include <vyn.h>

#include <QComboBox>
#include <QStandardItemModel>

#include <cstring>

bool EncoderAvailable(const char *encoder)
{
	// Asked by id: listing every type would open the engine's FFmpeg encoders at each start.
	return encoder && vyn_get_encoder_codec(encoder) != nullptr;
}

// The last choice is returned without being checked, so the result is never null but may name an
// unavailable encoder.
const char *DefaultAacEncoder()
{
	return EncoderAvailable("CoreAudio_AAC") ? "CoreAudio_AAC"
	       : EncoderAvailable("libfdk_aac")  ? "libfdk_aac"
						 : "ffmpeg_aac";
}

// Returns true if the selection was lost. An empty answer from fits leaves the entry as it is.
bool MarkComboItemsCompat(QComboBox *combo, const std::function<std::optional<bool>(int index)> &fits)
{
	auto *model = combo ? qobject_cast<QStandardItemModel *>(combo->model()) : nullptr;
	if (!model)
		return false;
	const int current = combo->currentIndex();
	bool currentLost = false;
	for (int i = 0; i < combo->count(); i++) {
		const std::optional<bool> fit = fits(i);
		if (!fit)
			continue;
		SetComboItemEnabled(combo, i, *fit);
		if (!*fit && i == current)
			currentLost = true;
	}
	if (currentLost)
		combo->setCurrentIndex(-1);
	return currentLost;
}

void MarkIncompatibleSimpleEncoders(QComboBox *combo, const std::string &container)
{
	if (!combo)
		return;
	MarkComboItemsCompat(combo, [combo, &container](int index) -> std::optional<bool> {
		const std::string data = combo->itemData(index).toString().toStdString();
		// These two entries are codec names already; the others are looked up through their
		// encoder id.
		if (data == "aac" || data == "opus")
			return ContainerSupportsCodec(container, data);
		const char *codec = vyn_get_encoder_codec(GetSimpleVideoEncoderId(data));
		return ContainerSupportsCodec(container, codec ? codec : "");
	});
}
