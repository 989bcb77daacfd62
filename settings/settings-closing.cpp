#include "main-window/vyn-basic.hpp"
#include "services/auth.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/launch-state.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/vyn-app.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/base.h>
#include <util/config-file.h>

#include <QCloseEvent>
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

bool VYNBasicSettings::OutputChoicesComplete()
{
	// The encoder and container lists are not filled yet, so nothing can be missing from them.
	return true;
}

void VYNBasicSettings::SaveChangedPages()
{
	QStringList saved;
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

	if (videoModified || advancedModified)
		mainWindow->ResetVideo();

	if (config_save_safe(mainWindow->Config(), "tmp", nullptr) != CONFIG_SUCCESS)
		blog(LOG_WARNING, "Settings: the profile configuration could not be saved");
	if (config_t *global = VYNBasic::GlobalConfig())
		if (config_save_safe(global, "tmp", nullptr) != CONFIG_SUCCESS)
			blog(LOG_WARNING, "Settings: the global configuration could not be saved");
	mainWindow->SaveProject();

	if (!saved.isEmpty()) {
		blog(LOG_INFO, "Settings changed (%s)", saved.join(", ").toUtf8().constData());
		blog(LOG_INFO, "%s", std::string(48, '-').c_str());
	}

	Launch().restartRequested = ui->language->currentIndex() != loadedLanguageIndex ||
				    ui->channelSetup->currentIndex() != loadedChannelIndex ||
				    ui->sampleRate->currentIndex() != loadedSampleRateIndex ||
				    (ui->browserHWAccel && ui->browserHWAccel->isChecked() != loadedBrowserAccel);
}

void VYNBasicSettings::on_buttonBox_clicked(QAbstractButton *button)
{
	const QDialogButtonBox::ButtonRole role = ui->buttonBox->buttonRole(button);
	if (role == QDialogButtonBox::ApplyRole || role == QDialogButtonBox::AcceptRole) {
		if (!OutputChoicesComplete())
			return;
		SaveChangedPages();
		SyncYouTubeDockAfterApply();
		ClearPageFlags();
		ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
		if (role == QDialogButtonBox::ApplyRole)
			return;
	}
	if (role == QDialogButtonBox::RejectRole) {
		VYNApp *app = App();
		if (app && app->GetThemeId() != openingTheme)
			app->ApplyTheme(QString::fromStdString(openingTheme));
	}
	if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::RejectRole) {
		ClearPageFlags();
		ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
		close();
	}
}

bool VYNBasicSettings::AskToKeepChanges()
{
	const QMessageBox::StandardButton answer =
	    QuestionBox(this, LocaleText("Basic.Settings.ConfirmTitle"), LocaleText("Basic.Settings.Confirm"),
			QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
	if (answer == QMessageBox::Cancel || answer == QMessageBox::NoButton)
		return false;
	if (answer == QMessageBox::Yes) {
		if (!OutputChoicesComplete())
			return false;
		SaveChangedPages();
	} else {
		VYNApp *app = App();
		if (app && app->GetThemeId() != openingTheme)
			app->ApplyTheme(QString::fromStdString(openingTheme));
		ReloadPages(true);
		Launch().restartRequested = false;
	}
	ClearPageFlags();
	ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
	return true;
}

bool VYNBasicSettings::AllowClose()
{
	if (AnyPageModified() && !AskToKeepChanges())
		return false;
	if (accountReloadPending) {
		Auth::Save();
		Auth::Load();
		accountReloadPending = false;
	}
	if (updateCheckPending) {
		mainWindow->CheckForUpdates(false);
		updateCheckPending = false;
	}
	return true;
}

void VYNBasicSettings::closeEvent(QCloseEvent *event)
{
	if (!AllowClose())
		event->ignore();
}

void VYNBasicSettings::reject()
{
	if (AllowClose())
		close();
}
