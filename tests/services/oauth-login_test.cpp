/*
 * Opens the modal sign-in dialog on a fake browser panel and checks which page addresses end it,
 * which code it hands back and when its page is deleted. The page exists as soon as the dialog is
 * constructed, so the tests fetch it with Page() before exec(). A queued answerer then acts from
 * inside the modal loop, emitting the page's signals as a real page would while it loads.
 */
#include "harness/modal-answerer.hpp"
#include "main-window/basic-cookies.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "services/account-fixture.hpp"
#include "services/oauth-login.hpp"
#include "services/service-addresses.hpp"

#include <standin/fake-browser-panel.hpp>

#include <QCoreApplication>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct OAuthLoginTest : AccountTest {
	void SetUp() override
	{
		AccountTest::SetUp();
		browserPanelInterface = &panel;
		SetServiceHost(ServiceHost::AuthService, "https://auth.example");
	}
	void TearDown() override
	{
		SetServiceHost(ServiceHost::AuthService, "");
		// The cookie manager goes while the panel is still installed. The global pointer is then
		// cleared, because it points at a member that dies with the fixture.
		DestroyPanelCookieManager();
		browserPanelInterface = nullptr;
		AccountTest::TearDown();
	}

	// Picks the newest live page, so a dialog must already have made one: back() on an empty list
	// is undefined. The QPointer turns null once the widget is deleted, which the tests use to
	// time its end.
	QPointer<FakeBrowserWidget> Page() const { return panel.LiveWidgets().back(); }

	FakeBrowserPanel panel;
};

} // namespace

TEST_F(OAuthLoginTest, TheFirstRedirectToTheAuthorisationServiceWithACodeEndsIt)
{
	struct Case {
		const char *url;
		bool accepted;
		const char *code;
	} cases[] = {
	    {"https://auth.example/v1/twitch/finish?code=ABC&scope=x", true, "ABC"},
	    {"https://auth.example/v1/twitch/finish?code=ABC", true, "ABC"},
	    {"https://auth.example/v1/twitch/finish?code=&scope=x", true, ""},
	    {"https://id.service.example/oauth2/authorize?code=XYZ", false, ""},
	    {"https://auth.example.other.example/?code=XYZ", false, ""},
	    {"https://auth.example/v1/twitch/finish?error=access_denied", false, ""},
	    {"http://auth.example/v1/twitch/finish?code=ABC", false, ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.url);
		OAuthLogin login(main.get(), "https://auth.example/v1/twitch/redirect");
		QPointer<FakeBrowserWidget> page = Page();
		ASSERT_FALSE(page.isNull());
		EXPECT_EQ(page->GetRecord()->initialUrl, "https://auth.example/v1/twitch/redirect");
		EXPECT_EQ(page->GetRecord()->cookieStore, PanelCookieManager())
		    << "sign-in cookies stay with the profile";

		bool stayedOpen = false;
		bool aliveAfterOwnSignal = false;
		ModalAnswerer answerer;
		answerer.then([&](QWidget *w) {
			emit page->urlChanged(QString::fromUtf8(c.url));
			aliveAfterOwnSignal = !page.isNull();
			// A later address never replaces the code taken.
			stayedOpen = w->isVisible();
			if (!page.isNull() && !stayedOpen)
				emit page->urlChanged("https://auth.example/done?code=LATER");
			// A refused address leaves the dialog open, and exec() would not return unless it is
			// closed here.
			if (w->isVisible())
				qobject_cast<QDialog *>(w)->reject();
		});
		const int result = login.exec();
		EXPECT_EQ(result, c.accepted ? QDialog::Accepted : QDialog::Rejected);
		EXPECT_TRUE(aliveAfterOwnSignal) << "the page is not deleted inside its own signal";
		if (c.accepted) {
			EXPECT_EQ(login.GetCode(), c.code);
		} else {
			EXPECT_TRUE(stayedOpen);
		}
		// Objects given to deleteLater() wait for an event loop, and none runs in the test body,
		// so the pending deletes are delivered by hand.
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		EXPECT_TRUE(page.isNull()) << "the page goes with the dialog's end";
	}
}

TEST_F(OAuthLoginTest, CancelRejectsAndTheTitleFollowsThePage)
{
	OAuthLogin login(main.get(), "https://auth.example/v1/restream/redirect");
	EXPECT_EQ(login.windowTitle(), "Auth");
	EXPECT_EQ(login.minimumSize(), QSize(400, 400));
	QPointer<FakeBrowserWidget> page = Page();
	emit page->titleChanged("Sign in to Restream");
	EXPECT_EQ(login.windowTitle(), "Sign in to Restream");

	ModalAnswerer answerer;
	answerer.pressText("Cancel");
	EXPECT_EQ(login.exec(), QDialog::Rejected);
	EXPECT_TRUE(login.GetCode().isEmpty());
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_TRUE(page.isNull());
}

TEST_F(OAuthLoginTest, WithoutAPageTheDialogRejectsWithoutShowing)
{
	// No panel at all and a panel that fails to make a widget must end alike. No answerer is
	// queued, so exec() has to return by itself.
	for (bool noPanel : {true, false}) {
		SCOPED_TRACE(noPanel ? "no panel" : "no widget");
		browserPanelInterface = noPanel ? nullptr : &panel;
		panel.SetCreateWidgetFails(!noPanel);
		OAuthLogin login(main.get(), "https://auth.example/v1/twitch/redirect");
		EXPECT_EQ(login.exec(), QDialog::Rejected);
		EXPECT_FALSE(login.isVisible());
	}
	panel.SetCreateWidgetFails(false);
}

TEST_F(OAuthLoginTest, NothingIsAcceptedWhileNoAuthorisationServiceIsSet)
{
	// Takes away the address that SetUp installed, before the dialog is built.
	SetServiceHost(ServiceHost::AuthService, "");
	OAuthLogin login(main.get(), "about:blank");
	QPointer<FakeBrowserWidget> page = Page();
	ModalAnswerer answerer;
	answerer.then([&](QWidget *w) {
		emit page->urlChanged("https://anything.example/?code=ABC");
		if (w->isVisible())
			qobject_cast<QDialog *>(w)->reject();
	});
	EXPECT_EQ(login.exec(), QDialog::Rejected);
}
