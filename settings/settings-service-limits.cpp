// The stream service's limits: the recommendation note of the stream page and, unless the user
// ignores them, the output resolutions and frame rates the video page may offer.
#include "services/service-addresses.hpp"
#include "services/youtube-api-wrappers.hpp"
#include "settings/settings-video.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/bmem.h>
#include <vyn.h>

#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// What a service allows, with 0 meaning no limit. The object owns the resolution array and frees
// it when it goes out of scope, which is why copying is disabled: two copies would free the same
// array. Use one object per Read, since the pointer is handed over to be filled without releasing
// an earlier array.
struct ServiceLimits {
	int maxVideoBitrate = 0;
	int maxAudioBitrate = 0;
	int maxFPS = 0;
	vyn_service_resolution *resolutions = nullptr;
	size_t count = 0;

	ServiceLimits() = default;
	ServiceLimits(const ServiceLimits &) = delete;
	ServiceLimits &operator=(const ServiceLimits &) = delete;
	~ServiceLimits() { bfree(resolutions); }

	void Read(vyn_service_t *service)
	{
		// A null service leaves all fields at zero, which the callers treat as a service without
		// limits.
		if (!service)
			return;
		vyn_service_get_max_bitrate(service, &maxVideoBitrate, &maxAudioBitrate);
		vyn_service_get_supported_resolutions(service, &resolutions, &count);
		vyn_service_get_max_fps(service, &maxFPS);
		// Keeps the pair consistent: a count above zero implies a usable array, so callers test
		// the count alone.
		if (!resolutions)
			count = 0;
	}
};

// The number a frame-rate text starts with ("24 NTSC" is 24), independent of the user's locale.
bool LeadingNumber(const QString &text, double &value)
{
	// Accepts "60", "29.97" or ".5" after optional blanks, but no sign. Whatever follows the
	// number is ignored. On a failed match the value is left as the caller set it.
	static const QRegularExpression number(QStringLiteral("^\\s*(\\d+(\\.\\d*)?|\\.\\d+)"));
	const QRegularExpressionMatch match = number.match(text);
	if (!match.hasMatch())
		return false;
	bool ok = false;
	value = QLocale::c().toDouble(match.captured(1), &ok);
	return ok;
}

// The frame rate of a common-rate item, read from its untranslated name when it has one.
bool CommonFrameRate(const QComboBox *combo, int index, double &value)
{
	// An index of -1 yields an empty name and an empty text, so the call returns false instead of
	// a rate.
	const QString name = combo->itemData(index).toString();
	return LeadingNumber(name.isEmpty() ? combo->itemText(index) : name, value);
}

// "<width>x<height>" as typed, without range checks; both 0 when the text is no such pair.
void ScanResolution(const QString &text, int &cx, int &cy)
{
	// Nine digits at most keep toInt within the range of int. "1920x1080" gives 1920 and 1080;
	// text after the second number is ignored, while a blank before the "x" makes the match fail.
	static const QRegularExpression pair(QStringLiteral("^\\s*([+-]?\\d{1,9})x\\s*([+-]?\\d{1,9})"));
	const QRegularExpressionMatch match = pair.match(text);
	cx = match.hasMatch() ? match.captured(1).toInt() : 0;
	cy = match.hasMatch() ? match.captured(2).toInt() : 0;
}

QString Link(ServiceHost host, const char *path, const char *title)
{
	// A service page without an address is shown as its bare title, so the note never holds a link
	// that leads nowhere.
	const std::string address = ServiceAddress(host, path);
	if (address.empty())
		return QString::fromUtf8(title);
	return QStringLiteral("<a href=\"%1\">%2</a>")
	    .arg(QString::fromStdString(address).toHtmlEscaped(), QString::fromUtf8(title));
}

} // namespace

// Replaces the size by the listed one with the smallest sum of width and height differences. For
// 1600x900 against 1920x1080 and 1280x720 both sums are 320 + 180 = 500, and the one listed first
// wins because only a strictly smaller distance replaces it. An empty list leaves the size
// unchanged.
void NearestListedResolution(int &cx, int &cy, const vyn_service_resolution *resolutions, size_t count)
{
	// The wanted size is copied first, since cx and cy are overwritten while the loop is still
	// comparing.
	const int64_t wantCX = cx, wantCY = cy;
	int64_t best = INT32_MAX;
	for (size_t i = 0; i < count; i++) {
		const int64_t distance =
		    std::llabs(wantCX - resolutions[i].cx) + std::llabs(wantCY - resolutions[i].cy);
		if (distance < best) {
			best = distance;
			cx = resolutions[i].cx;
			cy = resolutions[i].cy;
		}
	}
}

void VYNBasicSettings::SetApplyEnabled(bool on)
{
	ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(on);
}

// Rebuilds the note from nothing on each call, one line per limit that is not zero. A service
// without limits therefore clears what an earlier service left in the label.
void VYNBasicSettings::UpdateRecommendationsText()
{
	const bool custom = CurrentServiceKind() == Custom;
	ui->ignoreRecommended->setVisible(!custom);
	ui->enforceSettingsLabel->setVisible(!custom);

	VYNService service = CurrentStreamService();
	ServiceLimits limits;
	limits.Read(service);

	QString text;
	auto add = [&text](const QString &part) {
		if (!text.isEmpty())
			text += "<br>";
		text += part;
	};
	if (limits.maxVideoBitrate)
		add(LocaleText("Basic.Settings.Stream.Recommended.MaxVideoBitrate").arg(limits.maxVideoBitrate));
	if (limits.maxAudioBitrate)
		add(LocaleText("Basic.Settings.Stream.Recommended.MaxAudioBitrate").arg(limits.maxAudioBitrate));
	// The largest size is judged by width plus height: 1920x1080 counts 3000 and loses to
	// 2560x1440 with 4000. Starting from the first entry keeps the pointer valid even if no sum
	// exceeds zero.
	if (limits.count) {
		int64_t largest = 0;
		const vyn_service_resolution *chosen = &limits.resolutions[0];
		for (size_t i = 0; i < limits.count; i++) {
			const int64_t sum = int64_t(limits.resolutions[i].cx) + limits.resolutions[i].cy;
			if (sum > largest) {
				largest = sum;
				chosen = &limits.resolutions[i];
			}
		}
		add(LocaleText("Basic.Settings.Stream.Recommended.MaxResolution")
			.arg(ResolutionText(chosen->cx, chosen->cy)));
	}
	if (limits.maxFPS)
		add(LocaleText("Basic.Settings.Stream.Recommended.MaxFPS").arg(limits.maxFPS));

	if (IsYouTubeService(ui->service->currentText().toStdString())) {
		if (!text.isEmpty())
			text += "<br><br>";
		text += Link(ServiceHost::YouTubeWeb, "/t/terms", "YouTube Terms of Service") + "<br>" +
			Link(ServiceHost::GoogleWeb, "/policies/privacy", "Google Privacy Policy") + "<br>" +
			Link(ServiceHost::GoogleAccountSecurity, "/settings/security/permissions",
			     "Google Third-Party Permissions");
	}
	ui->enforceSettingsLabel->setText(text);
}

void VYNBasicSettings::DisplayEnforceWarning(bool checked)
{
	if (CurrentServiceKind() == Custom)
		return;
	// Only ticking the box needs consent; unticking it goes straight to the refresh at the end.
	if (checked) {
		const QMessageBox::StandardButton answer =
		    QuestionBox(this, LocaleText("Basic.Settings.Stream.IgnoreRecommended.Warn.Title"),
				LocaleText("Basic.Settings.Stream.IgnoreRecommended.Warn.Text"));
		if (answer == QMessageBox::No) {
			// Queued, so that the box is unticked after the handling of the present toggle has
			// finished. The refresh is skipped, as the tick was not accepted.
			QMetaObject::invokeMethod(ui->ignoreRecommended, "setChecked", Qt::QueuedConnection,
						  Q_ARG(bool, false));
			return;
		}
	}
	// That method shows its bitrate warnings only while the box is unticked, so the page must be
	// refreshed after either change.
	SimpleRecordingEncoderChanged();
}

// Tests the widgets as they stand and changes nothing. A limit that is absent is not tested; with
// both present, both must hold.
bool VYNBasicSettings::OutputMatchesServiceLimits(const vyn_service_resolution *resolutions, size_t count, int maxFPS)
{
	if (!count && !maxFPS)
		return true;
	if (count) {
		int cx = 0, cy = 0;
		ScanResolution(ui->outputResolution->currentText(), cx, cy);
		bool listed = false;
		for (size_t i = 0; i < count && !listed; i++)
			listed = resolutions[i].cx == cx && resolutions[i].cy == cy;
		if (!listed)
			return false;
	}
	if (!maxFPS)
		return true;
	// Under a frame rate limit only the list of common rates is accepted. A whole number or a
	// fraction counts as a mismatch even when its rate is low enough, because those types get
	// disabled.
	if (ui->fpsType->currentIndex() != 0)
		return false;
	double rate = 0.0;
	if (!CommonFrameRate(ui->fpsCommon, ui->fpsCommon->currentIndex(), rate))
		return false;
	return float(rate) <= float(maxFPS);
}

// Works out the nearest allowed values, asks the user if the present ones do not fit, and only
// then changes the widgets. Returns false when nothing was applied: while loading, without a
// selected service, or after a refusal.
bool VYNBasicSettings::UpdateResFPSLimits()
{
	if (pagesLoading || ui->service->currentIndex() == -1)
		return false;

	const bool ignore = ui->ignoreRecommended->isChecked();
	ServiceLimits limits;
	// For a custom service or an ignored recommendation the limits stay zero, and the zero
	// branches below then give back the free choice.
	if (CurrentServiceKind() != Custom && !ignore) {
		VYNService service = CurrentStreamService();
		limits.Read(service);
	}

	// Kept before the box is cleared or recreated, because the unlimited branch puts this very
	// text back.
	const QString outputText = ui->outputResolution->currentText();
	int cx = 0, cy = 0;
	ScanResolution(outputText, cx, cy);
	if (limits.count)
		NearestListedResolution(cx, cy, limits.resolutions, limits.count);

	// Stays -1 when no common rate fits under the limit, which later leaves the rate list without
	// a selection.
	int fpsIndex = -1;
	QString fpsText;
	if (limits.maxFPS) {
		double current = 0.0;
		if (ui->fpsType->currentIndex() == 1) {
			current = ui->fpsInteger->value();
		} else if (ui->fpsType->currentIndex() == 2) {
			// A fraction of 30000/1001 gives about 29.97; a denominator of 0 counts as 0 instead
			// of dividing.
			const int den = ui->fpsDenominator->value();
			current = den ? double(ui->fpsNumerator->value()) / double(den) : 0.0;
		} else {
			CommonFrameRate(ui->fpsCommon, ui->fpsCommon->currentIndex(), current);
		}
		// Finds the nearest rate that does not exceed the limit. With a limit of 30 and a current
		// rate of 60, a list of 24, 30 and 60 yields 30: 60 is skipped, and 30 is closer than 24.
		// On a tie the earlier item stays.
		double best = 1e12;
		for (int i = 0; i < ui->fpsCommon->count(); i++) {
			double value = 0.0;
			if (!CommonFrameRate(ui->fpsCommon, i, value) || value > limits.maxFPS)
				continue;
			const double distance = std::fabs(value - current);
			if (distance < best) {
				best = distance;
				fpsIndex = i;
				fpsText = ui->fpsCommon->itemText(i);
			}
		}
	}

	const QString resolutionText = ResolutionText(cx, cy);
	// Must be evaluated before any widget is changed, since it reads them; afterwards it also
	// decides whether the settings count as modified.
	const bool valid = OutputMatchesServiceLimits(limits.resolutions, limits.count, limits.maxFPS);
	if (!valid) {
		QString changes;
		if (limits.count)
			changes += LocaleText("Basic.Settings.Output.Warn.EnforceResolutionFPS.Resolution")
				       .arg(resolutionText);
		if (limits.maxFPS) {
			if (!changes.isEmpty())
				changes += "\n";
			changes += LocaleText("Basic.Settings.Output.Warn.EnforceResolutionFPS.FPS").arg(fpsText);
		}
		const QMessageBox::StandardButton answer =
		    QuestionBox(this, LocaleText("Basic.Settings.Output.Warn.EnforceResolutionFPS.Title"),
				LocaleText("Basic.Settings.Output.Warn.EnforceResolutionFPS.Msg").arg(changes));
		// If the service differs from the accepted one, the service is put back; otherwise the box
		// for ignoring the limits is ticked again.
		if (answer == QMessageBox::No) {
			// Queued, so that the undo runs after the change that asked has been handled.
			if (ui->service->currentIndex() != acceptedServiceIndex)
				QMetaObject::invokeMethod(ui->service, "setCurrentIndex", Qt::QueuedConnection,
							  Q_ARG(int, acceptedServiceIndex));
			else
				QMetaObject::invokeMethod(ui->ignoreRecommended, "setChecked", Qt::QueuedConnection,
							  Q_ARG(bool, true));
			return false;
		}
	}

	// Refilling the box would otherwise emit change signals that look like user edits.
	ui->outputResolution->blockSignals(true);
	if (limits.count) {
		QComboBox *output = ui->outputResolution;
		output->clear();
		output->setEditable(false);
		// Dropping the connection before hooking it keeps a repeated call from leaving the slot
		// connected twice.
		disconnect(output, &QComboBox::currentIndexChanged, this, &VYNBasicSettings::VideoChangedResolution);
		HookWidget(output, &QComboBox::currentIndexChanged, &VYNBasicSettings::VideoChangedResolution);
		int selected = -1;
		for (size_t i = 0; i < limits.count; i++) {
			output->addItem(ResolutionText(limits.resolutions[i].cx, limits.resolutions[i].cy));
			if (limits.resolutions[i].cx == cx && limits.resolutions[i].cy == cy)
				selected = int(i);
		}
		// The size was taken from this same list, so an entry matches it.
		output->setCurrentIndex(selected);
		// Blocked signals do not reach this slot, so it is called by hand to keep what depends on
		// the text up to date.
		on_outputResolution_editTextChanged(output->currentText());
		KeepChosenOutput();
		if (!valid) {
			output->setProperty("changed", true);
			videoModified = true;
			SetApplyEnabled(true);
		}
	} else if (!ui->outputResolution->isEditable()) {
		// A box that is not editable was restricted by an earlier service; it is recreated, filled
		// with the sizes scaled from the base resolution and given its former text.
		int baseCX = 0, baseCY = 0;
		ScanResolution(ui->baseResolution->currentText(), baseCX, baseCY);
		RecreateOutputResolutionWidget();
		// The block set further up applied to the box as it was before being recreated, so it is
		// set again here.
		ui->outputResolution->blockSignals(true);
		RebuildScaledResolutions(baseCX, baseCY, true);
		// The rebuild lets the box's signals go; the restored choice is not a user edit.
		ui->outputResolution->blockSignals(true);
		ui->outputResolution->setCurrentText(outputText);
		on_outputResolution_editTextChanged(outputText);
		KeepChosenOutput();
	}
	ui->outputResolution->blockSignals(false);

	QComboBox *common = ui->fpsCommon;
	if (limits.maxFPS) {
		for (int i = 0; i < common->count(); i++) {
			double value = 0.0;
			if (CommonFrameRate(common, i, value) && value > limits.maxFPS)
				SetComboItemEnabled(common, i, false);
		}
		// Index 0 is the only type that OutputMatchesServiceLimits accepts under a limit, so the
		// page is moved there together with the chosen rate.
		ui->fpsType->setCurrentIndex(0);
		common->setCurrentIndex(fpsIndex);
		// Values that already fitted are not marked, so picking a service does not by itself make
		// the video settings count as modified.
		if (!valid) {
			ui->fpsType->setProperty("changed", true);
			common->setProperty("changed", true);
			videoModified = true;
			SetApplyEnabled(true);
		}
	} else {
		for (int i = 0; i < common->count(); i++)
			SetComboItemEnabled(common, i, true);
	}
	// Whole and fractional rates could be typed past the limit, so both types are offered only
	// without one.
	SetComboItemEnabled(ui->fpsType, 1, !limits.maxFPS);
	SetComboItemEnabled(ui->fpsType, 2, !limits.maxFPS);
	return true;
}
