/*
 * Sets the label and availability of encoder items for a chosen container. The encoder id of an
 * item is turned into a codec, Holds decides whether the container takes it, and
 * MarkComboItemsCompat applies the answer to the item's flags and the selection.
 */
#include "settings/record-encoder-compat.hpp"

#include "outputs/ffmpeg-formats.hpp"
#include "settings/encoder-compat.hpp"
#include "shell/locale-text.hpp"
#include "shell/output-file-naming.hpp"

#include <vyn-encoder.h>

#include <QComboBox>
#include <QStandardItemModel>

namespace {

bool Holds(const std::string &container, const std::string &codec)
{
	if (ContainerSupportsCodec(container, codec))
		return true;
	// The table speaks for the engine's own codecs; for the others FFmpeg's muxer decides.
	if (IsBuiltinCodec(codec.c_str()))
		return false;
	const std::string muxer = ContainerFileExtension(container.c_str());
	return IsCodecCompatibleWithFormat(codec.c_str(), muxer.c_str());
}

} // namespace

void MarkRecordEncoderCompat(QComboBox *combo, const QString &container, const QString &containerText,
			     const QString &streamEncoder)
{
	// The texts are changed through the item model, so a combo with another kind of model is left
	// alone.
	auto *model = combo ? qobject_cast<QStandardItemModel *>(combo->model()) : nullptr;
	if (!model)
		return;
	const QString useStream = LocaleText("Basic.Settings.Output.Adv.Recording.UseStreamEncoder");
	const QString note = LocaleText("CodecCompat.Incompatible").arg(containerText);
	const std::string containerId = container.toStdString();

	MarkComboItemsCompat(combo, [&](int index) -> std::optional<bool> {
		const QString id = combo->itemData(index).toString();
		const bool streamEntry = id == "none";
		const QByteArray tested = (streamEntry ? streamEncoder : id).toUtf8();
		// No id, or no stream encoder for the "none" entry, means nothing to test; the item keeps
		// its text and flags.
		if (tested.isEmpty())
			return std::nullopt;
		// The label is built afresh rather than from the shown text, so the note does not pile up
		// over repeated calls.
		QString label = useStream;
		if (!streamEntry) {
			const char *name = vyn_encoder_get_display_name(tested.constData());
			label = name ? QString::fromUtf8(name) : id;
		}
		const char *codec = vyn_get_encoder_codec(tested.constData());
		const bool fits = Holds(containerId, codec ? codec : "");
		model->item(index)->setText(fits ? label : label + " " + note);
		return fits;
	});
}
