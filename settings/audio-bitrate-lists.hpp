#pragma once

#include <QList>
#include <QString>

#include <string>

class QComboBox;

// The bitrate combos of the output pages hold bitrates (kbit/s) as item texts. Refilling or capping
// a combo of the settings dialog is no edit of the user's: it never marks the output page, and a
// cap that had to move the selection marks only the combo, so that the next save of the page
// writes the new value.

// Channel layouts that may use bitrates above 320.
bool IsSurroundLayout(const QString &layout);

// The listed bitrate equal to the wanted one, else the smallest above, else the largest below;
// 192 when the combo is empty.
int ClosestListedBitrate(QComboBox *combo, int wanted);

// Refills a simple-mode combo from the Opus or the AAC table, keeping the value or the closest.
void RebuildSimpleAudioBitrates(QComboBox *combo, bool opus);

// Removes the items above the limit; a combo that lost its value moves to the one closest to
// half the limit and is marked changed.
void CapAudioBitrates(const QList<QComboBox *> &combos, int limit);

// Refills the track combos with the recording encoder's bitrates the stream encoder also offers.
void RebuildTrackBitrates(const QList<QComboBox *> &combos, const std::string &streamEncoder,
			  const std::string &recordEncoder);

// Selects the item whose text is exactly this; leaves the combo as it is when none is.
void SelectComboByText(QComboBox *combo, const char *text);
