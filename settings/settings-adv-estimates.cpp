// Helps of the advanced page computed from output settings: the memory a stream delay holds, and
// the completer and tool tip of the recording filename format.
#include "settings/page-helpers.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/locale-text.hpp"
#include "source-dialogs/vyn-properties-view.hpp"
#include "ui_VYNBasicSettings.h"

#include "main-window/vyn-basic.hpp"

#include <util/config-file.h>
#include <util/platform.h>

#include <QCompleter>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

// Turns bitrates and durations into memory figures for the stream delay and the replay buffer, and
// equips the filename format field with completion and a tool tip. UpdateAdvDelayEstimate adds the
// video bitrate of the live stream encoder view to the audio bitrate of the stored track and
// passes the sum to DelayMemoryText. The three replay functions are used by
// AdvReplayBufferChanged, which works out a limit and an estimate and then shows them on a label.
// InstallFilenameFormatHelp runs on each load of the advanced stream settings.
QString DelayMemoryText(int bitrate, int seconds)
{
	// 64-bit: a large bitrate held for the longest delay would overflow 32 bits.
	const int64_t megabytes = int64_t(bitrate) * int64_t(seconds) / 8000;
	return LocaleText("Basic.Settings.Advanced.StreamDelay.MemoryUsage").arg(megabytes);
}

// Three quarters of the physical memory, in units of 1048576 bytes. Multiplying by 3 and shifting
// by 22 combines the division by 4 with the one by 2^20: 16 GiB gives 12288. If the total is
// unknown, 8192 is used.
int64_t ReplayMemoryLimit()
{
	const uint64_t memory = os_get_sys_total_size();
	return memory == 0 ? 8192 : int64_t((memory * 3) >> 22);
}

// One kbit/s is 125 bytes per second, so 6320 kbit/s over 20 seconds is 15800000 bytes, or 15
// after rounding down. The result is at least 1, which also covers a zero or negative bitrate. The
// product is not checked for overflow, so callers keep the inputs small.
int64_t ReplayMegabytes(int64_t bitrate, int64_t seconds)
{
	return std::max<int64_t>(bitrate * seconds * 125 / 1048576, 1);
}

// An estimate equal to the limit still counts as fitting. Only the warning branch sets the object
// name, so the caller has to clear it beforehand and repolish the label afterwards for the style
// to follow.
void ShowReplayEstimate(QLabel *label, int64_t estimate, int64_t limit)
{
	if (estimate > limit) {
		label->setText(
		    LocaleText("Basic.Settings.Output.ReplayBuffer.EstimateTooLarge").arg(estimate).arg(limit));
		label->setObjectName("warningLabel");
	} else {
		label->setText(LocaleText("Basic.Settings.Output.ReplayBuffer.Estimate").arg(estimate));
	}
}

// Without an encoder view there is no bitrate to read, and the text stays as it was.
void VYNBasicSettings::UpdateAdvDelayEstimate()
{
	if (!streamEncoderView)
		return;
	const int64_t videoBitrate = vyn_data_get_int(streamEncoderView->Settings(), "bitrate");

	// The stored track, as the output will use it, not the button chosen on the page.
	const QList<QComboBox *> bitrates = AdvTrackBitrateCombos(ui.get());
	const int64_t track = config_get_int(mainWindow->Config(), "AdvOut", "TrackIndex");
	// Tracks count from 1, the list from 0. A stored track outside 1 to 6 adds no audio instead of
	// reading past the list.
	const int audioBitrate = track >= 1 && track <= 6 ? bitrates[track - 1]->currentText().toInt() : 0;

	// The sum is formed in 64 bits and then brought into the range of int, which DelayMemoryText
	// takes. A negative stored bitrate shows as 0.
	const int64_t total = std::clamp<int64_t>(videoBitrate + audioBitrate, 0, INT_MAX);
	ui->streamDelayInfo->setText(DelayMemoryText(int(total), ui->streamDelaySec->value()));
}

void VYNBasicSettings::InstallFilenameFormatHelp()
{
	// The translated text holds one completion per line.
	const QStringList words = LocaleText("FilenameFormatting.completer").split('\n');
	auto *completer = new QCompleter(words, ui->filenameFormatting);
	completer->setCaseSensitivity(Qt::CaseSensitive);
	// Matches typed text anywhere in an entry, not just at its start.
	completer->setFilterMode(Qt::MatchContains);
	// The field owns its completers; drop the one of the previous load.
	if (QCompleter *old = ui->filenameFormatting->completer(); old && old->parent() == ui->filenameFormatting)
		old->deleteLater();
	ui->filenameFormatting->setCompleter(completer);

	static const char *const specifiers[][2] = {
	    {"CCYY", "FilenameFormatting.TT.CCYY"}, {"YY", "FilenameFormatting.TT.YY"},
	    {"MM", "FilenameFormatting.TT.MM"},     {"DD", "FilenameFormatting.TT.DD"},
	    {"hh", "FilenameFormatting.TT.hh"},     {"mm", "FilenameFormatting.TT.mm"},
	    {"ss", "FilenameFormatting.TT.ss"},     {"%", "FilenameFormatting.TT.Percent"},
	    {"a", "FilenameFormatting.TT.a"},       {"A", "FilenameFormatting.TT.A"},
	    {"b", "FilenameFormatting.TT.b"},       {"B", "FilenameFormatting.TT.B"},
	    {"d", "FilenameFormatting.TT.d"},       {"H", "FilenameFormatting.TT.H"},
	    {"I", "FilenameFormatting.TT.I"},       {"m", "FilenameFormatting.TT.m"},
	    {"M", "FilenameFormatting.TT.M"},       {"p", "FilenameFormatting.TT.p"},
	    {"s", "FilenameFormatting.TT.s"},       {"S", "FilenameFormatting.TT.S"},
	    {"y", "FilenameFormatting.TT.y"},       {"Y", "FilenameFormatting.TT.Y"},
	    {"z", "FilenameFormatting.TT.z"},       {"Z", "FilenameFormatting.TT.Z"},
	    {"FPS", "FilenameFormatting.TT.FPS"},   {"CRES", "FilenameFormatting.TT.CRES"},
	    {"ORES", "FilenameFormatting.TT.ORES"}, {"VF", "FilenameFormatting.TT.VF"},
	};
	QString tip = QStringLiteral("<table>");
	// In "%%1" the first percent sign is literal and "%1" is the placeholder, so "CCYY" becomes
	// "%CCYY" and "%" becomes "%%". Both arguments go into one arg call, so a percent sign in the
	// first is not taken for a placeholder by the second.
	for (const auto &row : specifiers)
		tip += QStringLiteral("<tr><th align='left'>%%1</th><td>%2</td></tr>")
			   .arg(QString::fromUtf8(row[0]), LocaleText(row[1]));
	tip += QStringLiteral("</table>");
	ui->filenameFormatting->setToolTip(tip);
}
