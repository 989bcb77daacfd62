#pragma once

#include <QString>

class QComboBox;

// Greys out the items of an advanced recording encoder combo (engine encoder ids as data, "none"
// for recording with the stream encoder) whose codec the container cannot hold, noting the
// container's text after their name; a greyed current item leaves the combo without a choice.
void MarkRecordEncoderCompat(QComboBox *combo, const QString &container, const QString &containerText,
			     const QString &streamEncoder);
