/*
 * Handles the account side of the stream page: signing in and out, and showing the controls that
 * fit the service. A login is kept in auth and passes through OnAuthConnected, which fills in the
 * key and moves to the key page. YouTube goes further and shows the channel, creating a test
 * stream when the bandwidth test is on.
 */
#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"
#include "services/oauth.hpp"
#include "services/youtube-api-wrappers.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "ui_AutoConfigStreamPage.h"
#include "wizard/auto-config-stream-page.hpp"

// Sets the account controls for a service. A matching YouTube login returns early and keeps the
// key fields as they are; the other paths end with the connected-account controls hidden.
void AutoConfigStreamPage::reset_service_ui_fields(std::string &service)
{
	if (auth && auth->service() == service && IsYouTubeService(service)) {
		ui->connectedAccountLabel->setVisible(true);
		ui->connectedAccountText->setVisible(true);
		ui->connectAccount2->setVisible(false);
		ui->disconnectAccount->setVisible(true);
		return;
	}

	if (Auth::External(service)) {
		ui->streamKeyWidget->setVisible(false);
		ui->streamKeyLabel->setVisible(false);
		ui->connectAccount2->setVisible(true);
		ui->useStreamKeyAdv->setVisible(true);
		ui->stackedWidget->setCurrentIndex(1);
	} else if (browserPanelInterface) {
		const bool canSignIn = Auth::AuthType(service) != Auth::Type::NoAccount;
		// Page 0 offers the sign-in and page 1 the key. A key already typed keeps the user on page
		// 1 even if the service has accounts.
		ui->stackedWidget->setCurrentIndex(canSignIn && ui->key->text().isEmpty() ? 0 : 1);
		ui->streamKeyWidget->setVisible(true);
		ui->streamKeyLabel->setVisible(true);
		ui->connectAccount2->setVisible(canSignIn);
		ui->useStreamKeyAdv->setVisible(false);
	} else {
		ui->connectAccount2->setVisible(false);
		ui->useStreamKeyAdv->setVisible(false);
	}

	ui->connectedAccountLabel->setVisible(false);
	ui->connectedAccountText->setVisible(false);
	ui->disconnectAccount->setVisible(false);
}

void AutoConfigStreamPage::on_connectAccount_clicked()
{
	const std::string service = SelectedService();
	// Old cookies go first, so that the login does not silently reuse an earlier session.
	OAuth::DeleteCookies(service);

	// Replaces the previous login even when the new one fails or is abandoned, leaving auth null.
	auth = OAuth::Login(this, service);
	if (!auth)
		return;
	OnAuthConnected();
	ui->useStreamKeyAdv->setVisible(false);
}

void AutoConfigStreamPage::OnAuthConnected()
{
	const Auth::Type type = Auth::AuthType(SelectedService());
	if (type == Auth::Type::StreamKeyAccount || type == Auth::Type::LinkedAccount)
		OnStreamKeyAccountConnected();
}

void AutoConfigStreamPage::OnStreamKeyAccountConnected()
{
	if (auth) {
		auto *account = dynamic_cast<OAuthStreamKey *>(auth.get());
		if (account && !account->StreamKey().empty())
			ui->key->setText(QString::fromStdString(account->StreamKey()));

		ui->streamKeyWidget->setVisible(false);
		ui->streamKeyLabel->setVisible(false);
		ui->connectAccount2->setVisible(false);
		ui->disconnectAccount->setVisible(true);
		ui->useStreamKeyAdv->setVisible(false);
		ui->connectedAccountLabel->setVisible(false);
		ui->connectedAccountText->setVisible(false);

		if (IsYouTubeService(auth->service()))
			ShowYouTubeChannel();
	}

	ui->stackedWidget->setCurrentIndex(1);
	UpdateCompleted();
}

void AutoConfigStreamPage::ShowYouTubeChannel()
{
	// Cleared first, so a failed channel or stream request leaves the field empty. UpdateCompleted
	// still accepts the page then, because a login counts in place of a key.
	ui->key->clear();
	ui->connectedAccountLabel->setVisible(true);
	ui->connectedAccountText->setVisible(true);
	ui->connectedAccountText->setText(LocaleText("Auth.LoadingChannel.Title"));

	auto *youtube = dynamic_cast<YoutubeApiWrappers *>(auth.get());
	if (!youtube)
		return;
	ChannelDescription channel;
	if (!youtube->GetChannelDescription(channel))
		return;
	ui->connectedAccountText->setText(channel.title);
	if (!ui->doBandwidthTest->isChecked())
		return;

	// Every adoption of the account runs this again; one throwaway stream on the user's channel
	// is enough for the test.
	if (testStreamKey.isEmpty()) {
		StreamDescription stream{QString(), QString(), QStringLiteral("VYN Studio Test Stream")};
		if (!youtube->InsertStream(stream))
			return;
		// Stored only after the insert succeeded, so a failed attempt is repeated next time.
		testStreamKey = stream.name;
	}
	ui->key->setText(testStreamKey);
}

void AutoConfigStreamPage::on_disconnectAccount_clicked()
{
	const QMessageBox::StandardButton answer =
	    QuestionBox(this, LocaleText("Basic.AutoConfig.StreamPage.DisconnectAccount.Confirm.Title"),
			LocaleText("Basic.AutoConfig.StreamPage.DisconnectAccount.Confirm.Text"));
	if (answer != QMessageBox::Yes)
		return;

	if (VYNBasic *main = VYNBasic::Get())
		main->SetAccount(nullptr);
	// Must precede reset_service_ui_fields, whose first branch would otherwise still show the
	// YouTube account as connected.
	auth.reset();
	// The test stream belonged to the channel signed out of.
	testStreamKey.clear();

	std::string service = SelectedService();
	OAuth::DeleteCookies(service);
	reset_service_ui_fields(service);

	// Shown again explicitly, because the reset hides the key fields for services with an external
	// login.
	ui->streamKeyWidget->setVisible(true);
	ui->streamKeyLabel->setVisible(true);
	ui->key->clear();
	ui->connectedAccountLabel->setVisible(false);
	ui->connectedAccountText->setVisible(false);

	UpdateKeyLink();
}

void AutoConfigStreamPage::on_useStreamKey_clicked()
{
	ui->stackedWidget->setCurrentIndex(1);
	UpdateCompleted();
}

void AutoConfigStreamPage::on_show_clicked()
{
	ToggleMaskedField(ui->key, ui->show);
}
