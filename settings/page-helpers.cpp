/*
 * Small shared steps for the settings pages: reading edit marks, converting between widgets and
 * stored values, composing warnings and clearing form rows. The functions keep no state; the edit
 * mark lives in the widget's "changed" property, which StoreSpinValue consults through Changed.
 */
#include "settings/page-helpers.hpp"

#include "ui_VYNBasicSettings.h"

#include <util/config-file.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVariant>
#include <QWidget>

#include <cstring>

bool Changed(const QWidget *widget)
{
	// A property that was never set reads as an invalid variant, which counts as false.
	return widget && widget->property("changed").toBool();
}

void AppendWarning(QString &warning, const QString &text)
{
	if (!warning.isEmpty())
		warning += QStringLiteral("\n\n");
	warning += text;
}

int BitrateText(const QComboBox *combo)
{
	bool ok = false;
	const int value = combo->currentText().toInt(&ok, 10);
	return ok ? value : 0;
}

void CheckTracks(QCheckBox *const (&boxes)[6], int64_t mask)
{
	// Mask 5 checks tracks 1 and 3; bits above the sixth are ignored.
	for (int i = 0; i < 6; i++)
		boxes[i]->setChecked((mask & (int64_t(1) << i)) != 0);
}

int64_t CheckedTracks(QCheckBox *const (&boxes)[6])
{
	int64_t mask = 0;
	for (int i = 0; i < 6; i++)
		if (boxes[i]->isChecked())
			mask |= int64_t(1) << i;
	return mask;
}

bool SameText(const char *a, const char *b)
{
	return std::strcmp(a ? a : "", b ? b : "") == 0;
}

QList<QComboBox *> AdvTrackBitrateCombos(Ui::VYNBasicSettings *ui)
{
	return {ui->advOutTrack1Bitrate, ui->advOutTrack2Bitrate, ui->advOutTrack3Bitrate,
		ui->advOutTrack4Bitrate, ui->advOutTrack5Bitrate, ui->advOutTrack6Bitrate};
}

void StoreSpinValue(config_t *config, QSpinBox *spin, const char *section, const char *key)
{
	if (Changed(spin))
		config_set_int(config, section, key, spin->value());
}

void DropFirstRow(QFormLayout *layout)
{
	// takeRow hands the items over without deleting them, so they are freed here; a side the row
	// lacks comes back null.
	const QFormLayout::TakeRowResult row = layout->takeRow(0);
	for (QLayoutItem *item : {row.labelItem, row.fieldItem}) {
		if (!item)
			continue;
		// Deleting the item does not delete its widget, which may be the sender of the running
		// event.
		if (QWidget *old = item->widget())
			old->deleteLater();
		delete item;
	}
}
