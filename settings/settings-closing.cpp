/*
 * Decides when the settings dialog may close and writes the changed pages when it does. Button
 * clicks, the window's close event and reject() all end up at the same two steps:
 * CheckOutputSetupBeforeClose judges the widgets, then SaveChangedPages stores the pages whose
 * modified flag is set. The flags are the shared state: a refused or failed save leaves them set,
 * so the dialog still counts as changed, and they must be cleared before close() or the close
 * event asks the user again. Discarding instead puts back the theme the dialog opened with.
 */
#include "main-window/vyn-basic.hpp"
#include "services/auth.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/launch-state.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/vyn-app.hpp"
#include "ui_VYNBasicSettings.h"
#include "shell/config-save.hpp"

#include <util/base.h>
#include <util/config-file.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QStringList>

void VYNBasicSettings::ClearPageFlags()
{
	generalModified = stream1Modified = outputsModified = audioModified = false;
	videoModified = hotkeysModified = a11yModified = advancedModified = false;
}

bool VYNBasicSettings::AnyPageModified() const
{
	return generalModified || stream1Modified || outputsModified || audioModified || videoModified ||
	       hotkeysModified || a11yModified || advancedModified;
}

// Reads the widgets, not the stored config, so it has to run before anything is saved. It shows at
// most one warning and returns false when the setup must not be stored.
bool VYNBasicSettings::CheckOutputSetupBeforeClose()
{
	// An index of -1 means nothing is selected, the state MarkComboItemsCompat leaves behind when
	// the selected entry stops fitting.
	auto missing = [](QComboBox *combo) { return !combo || combo->currentIndex() == -1; };
	auto noneChecked = [](std::initializer_list<QAbstractButton *> tracks) {
		// Null boxes are skipped and so count as unchecked; one checked box is enough to pass.
		for (QAbstractButton *track : tracks)
			if (track && track->isChecked())
				return false;
		return true;
	};

	const char *refusal = nullptr;
	// Index 0 is the simple mode, any other the advanced one. Only the widgets of the chosen mode
	// are judged, so a gap in the other mode does not block saving.
	if (ui->outputMode->currentIndex() != 0) {
		const bool encoderMissing = missing(ui->advOutRecEncoder) || missing(ui->advOutEncoder) ||
					    missing(ui->advOutRecAEncoder) || missing(ui->advOutAEncoder);
		// A flv recording carries a single track, picked elsewhere.
		const bool noTracks = noneChecked({ui->advOutRecTrack1, ui->advOutRecTrack2, ui->advOutRecTrack3,
						   ui->advOutRecTrack4, ui->advOutRecTrack5, ui->advOutRecTrack6}) &&
				      ui->advOutRecFormat->currentData().toString() != "flv";
		// The first problem found wins: a missing encoder is reported before missing tracks.
		if (encoderMissing)
			refusal = "CodecCompat.CodecMissingOnExit";
		else if (noTracks)
			refusal = "OutputWarnings.NoTracksSelectedOnExit";
	} else {
		const bool encoderMissing = missing(ui->simpleOutRecEncoder) || missing(ui->simpleOutStrEncoder) ||
					    missing(ui->simpleOutRecAEncoder) || missing(ui->simpleOutStrAEncoder);
		const bool containerMissing = missing(ui->simpleOutRecFormat);
		// Recording with the stream's encoders shares the stream's tracks.
		const bool noTracks =
		    noneChecked({ui->simpleOutRecTrack1, ui->simpleOutRecTrack2, ui->simpleOutRecTrack3,
				 ui->simpleOutRecTrack4, ui->simpleOutRecTrack5, ui->simpleOutRecTrack6}) &&
		    ui->simpleOutRecQuality->currentData().toString() != "Stream" &&
		    ui->simpleOutRecFormat->currentData().toString() != "flv";
		if (encoderMissing)
			refusal = "CodecCompat.CodecMissingOnExit";
		else if (containerMissing)
			refusal = "CodecCompat.ContainerMissingOnExit";
		else if (noTracks)
			refusal = "OutputWarnings.NoTracksSelectedOnExit";
	}
	if (!refusal)
		return true;

	// The refusal is the stem of two locale keys, for example "CodecCompat.CodecMissingOnExit"
	// gives "CodecCompat.CodecMissingOnExit.Title" and "CodecCompat.CodecMissingOnExit.Text".
	const std::string title = std::string(refusal) + ".Title";
	const std::string text = std::string(refusal) + ".Text";
	WarningBox(this, LocaleText(title.c_str()), LocaleText(text.c_str()));
	return false;
}

// Returns true only if the config files and the encoder files were all written. It reads the page
// flags but leaves clearing them to the caller, so after a failure the next attempt saves the same
// pages again.
bool VYNBasicSettings::SaveChangedPages()
{
	QStringList saved;
	// Both members collect failures for one run; without the reset an old failure would be
	// reported again.
	unsavedEncoderFiles.clear();
	unsavedCause.clear();
	if (generalModified) {
		SaveGeneralPage();
		saved << "general";
	}
	if (stream1Modified) {
		SaveStream1Settings();
		saved << "stream 1";
	}
	if (outputsModified) {
		SaveOutputPage();
		saved << "outputs";
	}
	if (audioModified) {
		SaveAudioPage();
		saved << "audio";
	}
	if (videoModified) {
		SaveVideoPage();
		saved << "video";
	}
	if (hotkeysModified) {
		SaveHotkeysPage();
		saved << "hotkeys";
	}
	if (a11yModified) {
		SaveAccessibilityPage();
		saved << "a11y";
	}
	if (advancedModified) {
		SaveAdvancedPage();
		saved << "advanced";
	}

	// Comes after the page saves, so the reset does not run ahead of the new values.
	if (videoModified || advancedModified)
		mainWindow->ResetVideo();

	// A file that could not be written must not look saved: the caller keeps the dialog changed.
	QStringList unsaved;
	// Written on every call, whichever pages changed. A failure is only noted here, so the
	// remaining files still get their turn.
	if (!SaveConfig(mainWindow->Config(), "basic.ini", &unsavedCause))
		unsaved << "basic.ini";
	config_t *global = VYNBasic::GlobalConfig();
	if (global && !SaveConfig(global, "global.ini", &unsavedCause))
		unsaved << "global.ini";
	unsaved << unsavedEncoderFiles;
	mainWindow->SaveProject();

	if (!saved.isEmpty()) {
		blog(LOG_INFO, "Settings changed (%s)", saved.join(", ").toUtf8().constData());
		blog(LOG_INFO, "%s", std::string(48, '-').c_str());
	}

	// Compared with the values from loading rather than switched on once: with a sample rate index
	// loaded as 1, applying 0 requests a restart, and applying 1 again withdraws it.
	Launch().restartRequested = ui->language->currentIndex() != loadedLanguageIndex ||
				    ui->channelSetup->currentIndex() != loadedChannelIndex ||
				    ui->sampleRate->currentIndex() != loadedSampleRateIndex ||
				    (ui->browserHWAccel && ui->browserHWAccel->isChecked() != loadedBrowserAccel);

	if (unsaved.isEmpty())
		return true;
	const QString files = unsaved.join(", ");
	blog(LOG_WARNING, "Settings: could not save %s", files.toUtf8().constData());
	WarningBox(this, LocaleText("Basic.Settings.SaveFailed.Title"),
		   LocaleText("Basic.Settings.SaveFailed.Text").arg(files) + "\n\n" +
		       QString::fromStdString(unsavedCause));
	return false;
}

void VYNBasicSettings::RestoreOpeningTheme()
{
	VYNApp *app = App();
	if (app && app->GetThemeId() != openingTheme)
		app->ApplyTheme(QString::fromStdString(openingTheme));
}

// Apply and accept share the check and the save; accept and reject share the closing. Buttons with
// other roles do nothing here.
void VYNBasicSettings::on_buttonBox_clicked(QAbstractButton *button)
{
	const QDialogButtonBox::ButtonRole role = ui->buttonBox->buttonRole(button);
	if (role == QDialogButtonBox::ApplyRole || role == QDialogButtonBox::AcceptRole) {
		if (!CheckOutputSetupBeforeClose())
			return;
		const bool saved = SaveChangedPages();
		// Runs before the result is looked at, so the dock is synced even after a failed save.
		SyncYouTubeDockAfterApply();
		if (!saved)
			return;
		ClearPageFlags();
		ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
		if (role == QDialogButtonBox::ApplyRole)
			return;
	}
	if (role == QDialogButtonBox::RejectRole)
		RestoreOpeningTheme();
	if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::RejectRole) {
		// Must precede close(): closeEvent asks about unsaved changes while any flag is set. After
		// a reject this is also what drops the edits without a question.
		ClearPageFlags();
		ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
		close();
	}
}

// Returns whether closing may go on. Cancel, a refused output setup and a failed save all return
// false with the page flags still set.
bool VYNBasicSettings::AskToApplyChanges()
{
	const QMessageBox::StandardButton answer =
	    QuestionBox(this, LocaleText("Basic.Settings.ConfirmTitle"), LocaleText("Basic.Settings.Confirm"),
			QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
	if (answer == QMessageBox::Cancel)
		return false;
	if (answer == QMessageBox::Yes) {
		if (!CheckOutputSetupBeforeClose() || !SaveChangedPages())
			return false;
	} else {
		RestoreOpeningTheme();
		ReloadPages(true);
		Launch().restartRequested = false;
	}
	// Placed after the save or reload so that flags raised by either are cleared too.
	ClearPageFlags();
	ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
	return true;
}

// May run twice for one closing, since reject() calls it and then close() leads to closeEvent. The
// second pass finds the page flags and both pending flags cleared, so it neither asks nor repeats
// the work.
bool VYNBasicSettings::ConfirmCloseWithChanges()
{
	const bool mayClose = !AnyPageModified() || AskToApplyChanges();
	// Account and update work that an earlier apply asked for is due however the question went.
	if (accountReloadPending) {
		Auth::Save();
		Auth::Load();
		accountReloadPending = false;
	}
	if (updateCheckPending) {
		mainWindow->CheckForUpdates(false);
		updateCheckPending = false;
	}
	return mayClose;
}

// Qt delivers a close event already accepted, so only a refusal needs an action.
void VYNBasicSettings::closeEvent(QCloseEvent *event)
{
	if (!ConfirmCloseWithChanges())
		event->ignore();
}

void VYNBasicSettings::reject()
{
	if (ConfirmCloseWithChanges())
		close();
}
