/*
 * Fills, caps and searches combos whose item texts are bitrates. The rebuild and cap functions
 * hold a QuietRefill while they change a combo, pick the new value with ClosestListedBitrate and
 * select it by text. When the guard goes, it announces a changed value once to the combo's
 * listeners, with the dialog's pagesLoading set. It has to be created before the first change, as
 * it remembers the text shown at that point.
 */
#include "settings/audio-bitrate-lists.hpp"

#include "outputs/audio-encoders.hpp"
#include "settings/vyn-basic-settings.hpp"

#include <vyn-encoder.h>

#include <QComboBox>

#include <algorithm>

namespace {

// Values of 10000 and more are never chosen.
constexpr int kNoneAbove = 10000;

void SelectText(QComboBox *combo, const QString &text)
{
	const int index = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
	if (index != -1)
		combo->setCurrentIndex(index);
}

VYNBasicSettings *OwningDialog(QObject *object)
{
	for (; object; object = object->parent())
		if (auto *dialog = qobject_cast<VYNBasicSettings *>(object))
			return dialog;
	return nullptr;
}

// Refilling a combo announces only its final value, once, to what depends on it (estimates,
// warnings), with the dialog's change hooks held off as while loading. A different value outside
// loading is what the page now shows, so the combo is marked changed as its hook would: the page
// saver writes what is shown.
class QuietRefill {
public:
	explicit QuietRefill(QComboBox *combo)
	    : combo(combo), before(combo->currentText()), blocked(combo->blockSignals(true))
	{
	}
	~QuietRefill()
	{
		combo->blockSignals(blocked);
		// If signals were already blocked on entry, an outer holder is still at work and the
		// announcement is left out.
		if (combo->currentText() == before || blocked)
			return;
		VYNBasicSettings *dialog = OwningDialog(combo);
		const bool wasLoading = dialog && dialog->pagesLoading;
		if (dialog && !wasLoading)
			combo->setProperty("changed", true);
		// Put back below to its earlier value rather than to false, so that a loader under way
		// keeps its state.
		if (dialog)
			dialog->pagesLoading = true;
		emit combo->currentIndexChanged(combo->currentIndex());
		if (dialog)
			dialog->pagesLoading = wasLoading;
	}
	QuietRefill(const QuietRefill &) = delete;
	QuietRefill &operator=(const QuietRefill &) = delete;

private:
	QComboBox *combo;
	QString before;
	bool blocked;
};

} // namespace

void SelectComboByText(QComboBox *combo, const char *text)
{
	if (combo)
		SelectText(combo, QString::fromUtf8(text ? text : ""));
}

bool IsSurroundLayout(const QString &layout)
{
	static const QStringList surround = {"2.1", "4.0", "4.1", "5.1", "7.1"};
	return surround.contains(layout);
}

// One pass that needs no sorted list: above shrinks towards the wanted value while below grows
// towards it. With 64, 128, 192 and 320 listed, 160 gives 192 and 400 gives 320.
int ClosestListedBitrate(QComboBox *combo, int wanted)
{
	if (!combo || combo->count() == 0)
		return 192;
	int above = kNoneAbove;
	int below = 0;
	for (int i = 0; i < combo->count(); i++) {
		const int value = combo->itemText(i).toInt();
		if (value >= above)
			continue;
		if (value == wanted)
			return wanted;
		if (value > wanted)
			above = value;
		else if (value > below)
			below = value;
	}
	if (above != kNoneAbove)
		return above;
	return below != 0 ? below : 192;
}

void RebuildSimpleAudioBitrates(QComboBox *combo, bool opus)
{
	const std::map<int, std::string> &table = opus ? GetOpusBitrateEncoderMap() : GetAACBitrateEncoderMap();
	if (!combo || table.empty())
		return;
	QuietRefill quiet(combo);
	// Read before clear empties the combo; a text that is no number gives 0, which leads to the
	// lowest bitrate.
	const int former = combo->currentText().toInt();
	combo->clear();
	for (const auto &[bitrate, encoder] : table) {
		combo->addItem(QString::number(bitrate));
		const char *name = vyn_encoder_get_display_name(encoder.c_str());
		combo->setItemData(combo->count() - 1, QString::fromUtf8(name ? name : ""), Qt::ToolTipRole);
	}
	SelectText(combo, QString::number(ClosestListedBitrate(combo, former)));
}

void CapAudioBitrates(const QList<QComboBox *> &combos, int limit)
{
	for (QComboBox *combo : combos) {
		if (!combo)
			continue;
		QuietRefill quiet(combo);
		const int former = combo->currentIndex();
		const int top = combo->findText(QString::number(ClosestListedBitrate(combo, limit)),
						Qt::MatchFixedString | Qt::MatchCaseSensitive);
		// Removing by position relies on the items being in ascending order; going backwards keeps
		// the remaining indices valid.
		for (int i = combo->count() - 1; i > top; i--)
			combo->removeItem(i);
		// An empty combo, or one without a selection, has nothing that the cap took away.
		if (former <= top) {
			combo->setCurrentIndex(former);
			continue;
		}
		// With 160 listed, a limit of 320 and 512 selected, 512 goes and 160 becomes the value.
		SelectText(combo, QString::number(ClosestListedBitrate(combo, limit / 2)));
		// Set here as well, because QuietRefill does not mark the combo while pages are loading.
		combo->setProperty("changed", true);
	}
}

void RebuildTrackBitrates(const QList<QComboBox *> &combos, const std::string &streamEncoder,
			  const std::string &recordEncoder)
{
	const std::vector<int> &streamRates = GetEncoderBitrates(streamEncoder);
	const std::vector<int> &recordRates = GetEncoderBitrates(recordEncoder);
	if (streamRates.empty() || recordRates.empty())
		return;
	for (QComboBox *combo : combos) {
		if (!combo)
			continue;
		QuietRefill quiet(combo);
		const int former = combo->currentText().toInt();
		combo->clear();
		// Stream rates 64, 128, 192 and recording rates 128, 192, 256 leave 128 and 192; a former
		// 256 then becomes 192.
		for (int rate : recordRates)
			if (std::find(streamRates.begin(), streamRates.end(), rate) != streamRates.end())
				combo->addItem(QString::number(rate));
		SelectText(combo, QString::number(ClosestListedBitrate(combo, former)));
	}
}
