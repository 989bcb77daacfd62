/*
 * Runs a sign-in page in a dialog and picks the code out of the address it is redirected to. The
 * constructor wires the page's address changes to urlChanged, which stores the code and accepts;
 * accept, reject and the destructor all give the page up through DropBrowser. If no page could be
 * created, exec returns Rejected without showing anything.
 */
#include "services/oauth-login.hpp"

#include "main-window/basic-cookies.hpp"
#include "main-window/browser-panel-interface.hpp"
#include "main-window/vyn-basic.hpp"
#include "services/service-addresses.hpp"
#include "shell/locale-text.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

OAuthLogin::OAuthLogin(QWidget *parent, const std::string &url) : QDialog(parent)
{
	if (!browserPanelInterface)
		return;

	setWindowTitle("Auth");
	setMinimumSize(400, 400);
	resize(700, 700);
	setWindowFlag(Qt::WindowContextHelpButtonHint, false);

	VYNBasic::InitBrowserPanelSafeBlock();

	cefWidget = browserPanelInterface->CreateWidget(nullptr, url, PanelCookieManager());
	if (!cefWidget)
		return;

	connect(cefWidget.data(), &BrowserWidget::titleChanged, this, &QWidget::setWindowTitle);
	connect(cefWidget.data(), &BrowserWidget::urlChanged, this, &OAuthLogin::urlChanged);

	auto *cancel = new QPushButton(LocaleText("Cancel"));
	connect(cancel, &QPushButton::clicked, this, &OAuthLogin::reject);

	auto *buttons = new QHBoxLayout();
	buttons->addStretch();
	buttons->addWidget(cancel);
	buttons->addStretch();

	auto *layout = new QVBoxLayout(this);
	layout->addWidget(cefWidget);
	layout->addLayout(buttons);
}

OAuthLogin::~OAuthLogin()
{
	DropBrowser(false);
}

// accept and reject drop the page, so a dialog that has ended returns Rejected if run again.
int OAuthLogin::exec()
{
	return cefWidget ? QDialog::exec() : QDialog::Rejected;
}

void OAuthLogin::DropBrowser(bool later)
{
	if (!cefWidget)
		return;
	BrowserWidget *widget = cefWidget;
	// Cleared and disconnected first, so that nothing the dying page emits reaches the dialog and
	// a second call returns at once.
	cefWidget = nullptr;
	widget->disconnect(this);
	widget->hide();
	if (later)
		widget->deleteLater();
	else
		delete widget;
}

// Both may run inside one of the page's own signals or events (urlChanged, Escape in the page):
// the page is hidden at once and deleted once that has returned.
void OAuthLogin::accept()
{
	DropBrowser(true);
	QDialog::accept();
}

void OAuthLogin::reject()
{
	DropBrowser(true);
	QDialog::reject();
}

void OAuthLogin::urlChanged(const QString &url)
{
	if (codeTaken)
		return;

	const qsizetype marker = url.indexOf("code=");
	if (marker < 0)
		return;
	// An empty prefix (no authorisation service set) accepts nothing.
	const QString prefix = QString::fromStdString(AuthRedirectPrefix());
	if (prefix.isEmpty() || !url.startsWith(prefix))
		return;

	// Five is the length of the marker: in ?code=ab&s=1 the marker is at 1, start is 6, end is 8
	// and the code is ab. With no & the rest is taken.
	const qsizetype start = marker + 5;
	const qsizetype end = url.indexOf('&', start);
	code = url.mid(start, end < 0 ? -1 : end - start);
	codeTaken = true;
	accept();
}
