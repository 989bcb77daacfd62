/*
 * Switches the stream settings page between signing in and typing a key, and shows the account
 * widgets to match. A login lands in streamAuth, the dialog's own choice, and reaches the main
 * window through SaveStream1Settings, whereas a sign-out changes the main window at once.
 * ResetServiceFields puts the widgets in their signed-out state, and ShowConnectedAccount then
 * overrides it when an account fits. The YouTube dock is touched only while browserPanelCurrent is
 * set.
 */
#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"
#include "services/auth.hpp"
#include "services/oauth.hpp"
#include "services/youtube-api-wrappers.hpp"
#include "services/youtube-app-dock.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/config-file.h>

#include <QPushButton>

namespace {

// The main window's control-panel dock, made when it has none yet.
YouTubeAppDock *EnsureYouTubeAppDock(VYNBasic *main)
{
	if (!main->GetYouTubeAppDock())
		main->NewYouTubeAppDock();
	return main->GetYouTubeAppDock();
}

// A signed-out account keeps no secret behind.
void ForgetTokens(const std::shared_ptr<Auth> &account)
{
	if (auto *oauth = dynamic_cast<OAuth *>(account.get()))
		oauth->ForgetTokens();
}

} // namespace

// With loading set, the caller must have filled ui->key already, because the page is chosen by
// whether that field is empty. Stack index 0 offers the sign-in and index 1 holds the key.
void ResetServiceFields(Ui::VYNBasicSettings *ui, const std::string &service, bool loading)
{
	// These services go straight to index 1, where the key field stays hidden until
	// useStreamKeyAdv brings it back.
	if (Auth::External(service)) {
		ui->streamKeyWidget->hide();
		ui->streamKeyLabel->hide();
		ui->connectAccount2->show();
		ui->useStreamKeyAdv->show();
		ui->streamStackWidget->setCurrentIndex(1);
	} else if (browserPanelInterface) {
		const Auth::Type type = Auth::AuthType(service);
		// A saved key keeps the key page on load; a fresh choice offers the sign-in first.
		const bool keyPage = type == Auth::Type::NoAccount || (loading && !ui->key->text().isEmpty());
		ui->streamStackWidget->setCurrentIndex(keyPage ? 1 : 0);
		ui->streamKeyWidget->show();
		ui->streamKeyLabel->show();
		ui->connectAccount2->setVisible(type != Auth::Type::NoAccount);
		ui->useStreamKeyAdv->hide();
	} else {
		ui->connectAccount2->hide();
		ui->useStreamKeyAdv->hide();
		ui->streamStackWidget->setCurrentIndex(1);
	}
	ui->connectedAccountLabel->hide();
	ui->connectedAccountText->hide();
	ui->disconnectAccount->hide();
}

// RefreshServiceWidgets also comes here while saved settings are being shown, and that must not
// enable Apply, so the page is marked as changed only outside loading.
void VYNBasicSettings::AdoptConnectedAccount()
{
	const Auth::Type type = Auth::AuthType(ui->service->currentText().toStdString());
	if (type == Auth::Type::StreamKeyAccount || type == Auth::Type::LinkedAccount)
		ShowConnectedAccount();
	if (!pagesLoading) {
		stream1Modified = true;
		ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);
	}
}

void VYNBasicSettings::ShowConnectedAccount()
{
	if (streamAuth) {
		auto *keyed = dynamic_cast<OAuthStreamKey *>(streamAuth.get());
		// An account without a key leaves the field as it is instead of wiping it.
		if (keyed && !keyed->StreamKey().empty())
			ui->key->setText(QString::fromStdString(keyed->StreamKey()));

		ui->streamKeyWidget->hide();
		ui->streamKeyLabel->hide();
		ui->connectAccount2->hide();
		ui->disconnectAccount->show();
		ui->useStreamKeyAdv->hide();
		ui->connectedAccountLabel->hide();
		ui->connectedAccountText->hide();

		const std::string &service = streamAuth->service();
		if (service == "Twitch") {
			ui->bandwidthTestEnable->show();
			ui->twitchAddonLabel->show();
			ui->twitchAddonDropdown->show();
		} else {
			ui->bandwidthTestEnable->setChecked(false);
		}

		if (IsYouTubeService(service)) {
			// The key of a YouTube account comes with the broadcast, never typed.
			ui->key->clear();
			ui->connectedAccountLabel->show();
			ui->connectedAccountText->show();
			ui->connectedAccountText->setText(LocaleText("Auth.LoadingChannel.Title"));
			config_t *profile = mainWindow->Config();
			const char *channel = profile ? config_get_string(profile, "YouTube", "ChannelName") : nullptr;
			// Without a stored channel name the loading text gives way to the error text, provided
			// the selected entry is a YouTube service.
			if (channel)
				ui->connectedAccountText->setText(QString::fromUtf8(channel));
			else if (IsYouTubeService(ui->service->currentText().toStdString()))
				ui->connectedAccountText->setText(LocaleText("Auth.LoadingChannel.Error"));
		}
	}
	ui->streamStackWidget->setCurrentIndex(1);
}

void VYNBasicSettings::on_connectAccount_clicked()
{
	const std::string service = ui->service->currentText().toStdString();
	// Cookies go first, so that the login page does not pick up the session of an earlier account.
	OAuth::DeleteCookies(service);

	streamAuth = OAuth::Login(this, service);
	// Without an account nothing is marked as changed and the fields keep their state.
	if (!streamAuth)
		return;

	AdoptConnectedAccount();
	if (browserPanelCurrent && IsYouTubeService(service)) {
		if (YouTubeAppDock *dock = EnsureYouTubeAppDock(mainWindow))
			dock->AccountConnected();
	}
	ui->useStreamKeyAdv->hide();
}

void VYNBasicSettings::on_disconnectAccount_clicked()
{
	const QMessageBox::StandardButton answer =
	    QuestionBox(this, LocaleText("Basic.AutoConfig.StreamPage.DisconnectAccount.Confirm.Title"),
			LocaleText("Basic.AutoConfig.StreamPage.DisconnectAccount.Confirm.Text"),
			QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
	if (answer != QMessageBox::Yes)
		return;

	// The sign-out holds whether or not the dialog is applied, so it is written now.
	ForgetTokens(mainWindow->Account());
	// The dialog can hold a login that has not been applied yet, and its tokens have to go too.
	if (streamAuth != mainWindow->Account())
		ForgetTokens(streamAuth);
	mainWindow->SetAccount(nullptr);
	streamAuth.reset();
	Auth::Save();
	mainWindow->ResetBroadcastButtonState(false);

	const std::string service = ui->service->currentText().toStdString();
	OAuth::DeleteCookies(service);

	ui->bandwidthTestEnable->setChecked(false);
	// This call covers neither the Twitch widgets nor the key text, which is why both are dealt
	// with after it.
	ResetServiceFields(ui.get(), service, pagesLoading);
	ui->bandwidthTestEnable->hide();
	ui->twitchAddonDropdown->hide();
	ui->twitchAddonLabel->hide();
	ui->key->clear();
	ui->connectedAccountLabel->hide();
	ui->connectedAccountText->hide();

	if (browserPanelCurrent && IsYouTubeService(service)) {
		if (YouTubeAppDock *dock = EnsureYouTubeAppDock(mainWindow)) {
			dock->AccountDisconnected();
			dock->Update();
		}
	}
}

void VYNBasicSettings::on_useStreamKey_clicked()
{
	ui->streamStackWidget->setCurrentIndex(1);
}

void VYNBasicSettings::UseStreamKeyAdvClicked()
{
	ui->streamKeyWidget->show();
	ui->streamKeyLabel->show();
	ui->useStreamKeyAdv->hide();
}

void VYNBasicSettings::SyncYouTubeDockAfterApply()
{
	if (!browserPanelCurrent)
		return;
	if (IsYouTubeService(ui->service->currentText().toStdString())) {
		if (YouTubeAppDock *dock = EnsureYouTubeAppDock(mainWindow))
			dock->SettingsUpdated(stream1Modified);
	} else if (YouTubeAppDock *dock = mainWindow->GetYouTubeAppDock()) {
		// A dock left from an earlier YouTube choice hears of the sign-out before it is removed.
		dock->AccountDisconnected();
		mainWindow->DeleteYouTubeAppDock();
	}
}
