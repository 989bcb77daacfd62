/*
 * Signs a user in to a YouTube service and returns a ready account object. Login starts a listener
 * on a local port, sends the system browser to Google's consent page with that port as the
 * redirect, and waits in a modal box until the listener reports a code or a failure, or the user
 * cancels. The code is then exchanged for tokens, and the channel's name is noted in the profile.
 */
#include "services/youtube-auth.hpp"

#include "main-window/vyn-basic.hpp"
#include "services/auth-listener.hpp"
#include "services/client-credentials.hpp"
#include "services/youtube-api-wrappers.hpp"
#include "shell/locale-text.hpp"
#include "shell/owned-thread.hpp"
#include "shell/quick-thread.hpp"
#include "shell/config-save.hpp"

#include <util/config-file.h>

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QUrl>

#include <memory>

namespace {

QString NewState()
{
	// The 62 characters need no escaping in a URL. In the scaling below, a draw of 0 gives index 0
	// ('A'), 2147483648 gives 31 ('f'), and the largest 32-bit draw gives 61 ('9'), so the index
	// stays inside the alphabet.
	static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
	QString state;
	state.reserve(32);
	for (int i = 0; i < 32; ++i) {
		// A 32-bit draw from the system's secure source, scaled onto the alphabet.
		const uint64_t value = QRandomGenerator::system()->generate();
		state += QLatin1Char(alphabet[(value * 62) >> 32]);
	}
	return state;
}

} // namespace

// Returns nullptr for an unknown service, a cancelled or failed sign-in, or a failed code
// exchange. It runs a dialog, so it belongs on the UI thread and blocks its caller until the
// sign-in ends.
std::shared_ptr<Auth> YoutubeAuth::Login(QWidget *parent, const std::string &service)
{
	AuthListener server;

	const Def *def = nullptr;
	for (const Def &d : youtubeServices) {
		if (d.service == service) {
			def = &d;
			break;
		}
	}
	if (!def)
		return nullptr;
	auto auth = std::make_shared<YoutubeApiWrappers>(*def);

	// The same string goes into the browser address and later into GetToken, because OAuth expects
	// the exchange to repeat the redirect address of the request.
	const std::string redirectUri = "http://127.0.0.1:" + std::to_string(server.GetPort());

	QMessageBox dlg(parent);
	dlg.setWindowFlags(dlg.windowFlags() & ~Qt::WindowCloseButtonHint);
	dlg.setWindowTitle(LocaleText("YouTube.Auth.WaitingAuth.Title"));

	const std::string clientId = GetClientCredential(ClientCredential::YouTubeClientId);
	const std::string secret = GetClientCredential(ClientCredential::YouTubeSecret);

	// A new state for each attempt. The listener gets it before the browser starts, so it is in
	// place when the redirect arrives.
	const QString state = NewState();
	server.SetState(state);

	const std::string url =
	    AuthorisationPage() + "?response_type=code" + "&client_id=" + YouTubeQueryValue(clientId) +
	    "&redirect_uri=" + YouTubeQueryValue(redirectUri) + "&state=" + YouTubeQueryValue(state.toStdString()) +
	    "&scope=" + YouTubeQueryValue(Scope());
	const QString link = QString("<a href='%1'>Google OAuth Service</a>").arg(QString::fromStdString(url));
	dlg.setText(LocaleText("YouTube.Auth.WaitingAuth.Text").arg(link));
	dlg.setTextFormat(Qt::RichText);
	dlg.setStandardButtons(QMessageBox::StandardButton::Cancel);

	QString code;
	bool received = false;
	connect(&dlg, &QMessageBox::buttonClicked, &dlg, [&dlg](QAbstractButton *) { dlg.reject(); });
	// The lambdas write to this function's locals by reference, which works because exec() below
	// keeps the frame alive while they can run.
	connect(&server, &AuthListener::ok, &dlg, [&](const QString &newCode) {
		code = newCode;
		received = true;
		dlg.accept();
	});
	connect(&server, &AuthListener::fail, &dlg, &QDialog::reject);

	// Waited for on every way out, so that the browser is never opened after the sign-in is over.
	OwnedThread<QuickThread> open(CreateQuickThread(
	    [url] { QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode)); }));
	open->start(QThread::InheritPriority);

	// The attribute is application-wide, so its earlier value is put back as soon as the box
	// closes.
	const bool nativeDialogs = QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
	QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
	const int result = dlg.exec();
	QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, nativeDialogs);

	if (result == QMessageBox::Cancel || result == QDialog::Rejected || !received)
		return nullptr;

	// The listener hands on the code as the query held it; the exchange encodes it afresh.
	const std::string plainCode = QUrl::fromPercentEncoding(code.toUtf8()).toStdString();
	if (!auth->GetToken(TokenEndpoint().c_str(), clientId, secret, redirectUri, 1, plainCode, true))
		return nullptr;

	VYNBasic *main = VYNBasic::Get();
	config_t *config = main ? main->Config() : nullptr;
	if (config) {
		// The old name goes first: if the channel query fails, the profile holds no name instead
		// of the previous account's.
		config_remove_value(config, "YouTube", "ChannelName");
		ChannelDescription channel;
		if (auth->GetChannelDescription(channel))
			config_set_string(config, "YouTube", "ChannelName", channel.title.toUtf8().constData());
		SaveConfig(config, "basic.ini");
	}
	return auth;
}
