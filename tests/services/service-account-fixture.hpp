#pragma once

#include "harness/english-locale.hpp"
#include "harness/http-test-server.hpp"
#include "harness/modal-answerer.hpp"
#include "main-window/basic-cookies.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "services/account-fixture.hpp"
#include "services/client-credentials.hpp"
#include "services/service-addresses.hpp"

#include <standin/fake-browser-panel.hpp>

#include <QDockWidget>

#include <memory>
#include <string>

// The Restream and Twitch accounts against the local HTTP server: the authorisation service and
// both APIs answer from it; the browser panel is the module's fake. The main window stands at
// (100, 80) and is 1000 × 700.
struct ServiceAccountTest : AccountTest {
	void SetUp() override
	{
		AccountTest::SetUp();
		locale = std::make_unique<EnglishLocale>(root.home());
		ASSERT_TRUE(locale->loaded());
		browserPanelInterface = &panel;
		for (ServiceHost host : {ServiceHost::AuthService, ServiceHost::RestreamApi, ServiceHost::TwitchApi}) {
			savedHosts.emplace_back(host, GetServiceHost(host));
			SetServiceHost(host, server.url(""));
		}
		SetClientCredential(ClientCredential::RestreamClientId, "restream-client", 0);
		SetClientCredential(ClientCredential::TwitchClientId, "twitch-client", 0);
		main->move(100, 80);
		main->resize(1000, 700);
	}
	void TearDown() override
	{
		main->SetAccount(nullptr);
		DestroyPanelCookieManager();
		browserPanelInterface = nullptr;
		for (const auto &[host, url] : savedHosts)
			SetServiceHost(host, url);
		SetClientCredential(ClientCredential::RestreamClientId, "", 0);
		SetClientCredential(ClientCredential::TwitchClientId, "", 0);
		locale.reset();
		AccountTest::TearDown();
	}

	// Answers the sign-in page with a redirect carrying the code, then presses OK on every box.
	std::shared_ptr<Auth> SignIn(const std::string &service, ModalAnswerer &answerer,
				     const std::string &code = "C0DE")
	{
		answerer.then([this, service, code](QWidget *) {
			const std::string path = service == "Twitch" ? "/v1/twitch/finish" : "/v1/restream/finish";
			emit panel.LiveWidgets().back()->urlChanged(
			    QString::fromStdString(server.url(path + "?code=" + code)));
		});
		for (int i = 0; i < 3; i++)
			answerer.press(QMessageBox::Ok).ifShown();
		return OAuth::Login(main.get(), service);
	}

	QDockWidget *Dock(const char *name) const { return main->findChild<QDockWidget *>(name); }
	// Hidden on purpose, not merely never shown.
	static bool ExplicitlyHidden(QWidget *w)
	{
		return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
	}

	void AnswerToken(const char *service)
	{
		server.respond(std::string("/v1/") + service + "/token",
			       HttpTestServer::Response{
				   200, {}, R"({"access_token":"T1","refresh_token":"R1","expires_in":3600})", {}});
	}

	std::unique_ptr<EnglishLocale> locale;
	HttpTestServer server;
	FakeBrowserPanel panel;
	std::vector<std::pair<ServiceHost, std::string>> savedHosts;
};
