/*
 * Fills the about window and switches its one text browser between contributors, authors and
 * licence. The constructor sets the labels and, if no list is held or requested yet, starts a
 * fetch whose result the main window stores; ShowAbout then renders the stored text through
 * ContributorsHtml. Authors and licence come from bundle files by way of ShowBundleText.
 */
#include "main-window/vyn-about.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/launch-state.hpp"
#include "shell/locale-text.hpp"
#include "shell/remote-text-thread.hpp"
#include "shell/service-address.hpp"
#include "shell/web-addresses.hpp"
#include "ui_VYNAbout.h"

#include <vyn-engine.h>
#include <vyn-platform.hpp>

#include <QDesktopServices>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

QString Link(const QString &text)
{
	return QStringLiteral("<a href='#'>") + text + QStringLiteral("</a>");
}

// The address is escaped for its attribute, the text goes in unchanged. Passing both to one arg
// call keeps percent sequences in the address, such as %20, from being taken as place markers.
QString OutsideLink(const QString &url, const QString &text)
{
	return QStringLiteral("&nbsp;&nbsp;<a href='%1'>%2</a>").arg(url.toHtmlEscaped(), text);
}

} // namespace

VYNAbout::VYNAbout(QWidget *parent) : QDialog(parent), ui(new Ui::VYNAbout)
{
	// Null for a parent of another class or no parent; if Get finds no window either, the dialog
	// still opens, but without a contributors list.
	main = qobject_cast<VYNBasic *>(parent);
	if (!main)
		main = VYNBasic::Get();

	ui->setupUi(this);
	setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
	setWindowTitle(LocaleText("About"));

	ui->version->setText(QString::fromUtf8(vyn_get_version_string()) + " (64 bit)");
	ui->info->setText(LocaleText("About.Info"));
	ui->contribute->setText(LocaleText("About.Contribute"));

	if (Launch().steamLaunch) {
		delete ui->donate;
		ui->donate = nullptr;
	} else if (ApplyServiceAddress(ui->donate, ServiceAddress::WebSite, LocaleText("About.Donate"))) {
		ui->donate->setText(OutsideLink(WebSiteAddress("/contribute"), LocaleText("About.Donate")));
	}
	if (ApplyServiceAddress(ui->getInvolved, ServiceAddress::SourceRepository, LocaleText("About.GetInvolved")))
		ui->getInvolved->setText(OutsideLink(SourceRepositoryAddress("/blob/HEAD/CONTRIBUTING.md"),
						     LocaleText("About.GetInvolved")));

	ui->about->setText(Link(LocaleText("About")));
	ui->authors->setText(Link(LocaleText("About.Authors")));
	ui->license->setText(Link(LocaleText("About.License")));

	connect(ui->about, &QLabel::linkActivated, this, &VYNAbout::ShowAbout);
	connect(ui->authors, &QLabel::linkActivated, this, &VYNAbout::ShowAuthors);
	connect(ui->license, &QLabel::linkActivated, this, &VYNAbout::ShowLicense);
	// Contributor links come from the server: only web pages are opened.
	connect(ui->textBrowser, &QTextBrowser::anchorClicked, this, &VYNAbout::OpenLink);

	if (!main)
		return;
	if (!main->PatronJson().isEmpty() || main->PatronJsonRequested()) {
		ShowAbout();
		return;
	}
	// Without a web site there is nobody to ask for the list.
	if (!IsServiceAddressSet(ServiceAddress::WebSite))
		return;

	auto *thread =
	    new RemoteTextThread(WebSiteAddress("/patreon/about-box.json").toStdString(), "application/json");
	// The slots run in connection order: the list must be stored before ShowAbout reads it. If the
	// dialog is destroyed first, just its own connection goes and the main window still gets the
	// list.
	connect(thread, &RemoteTextThread::Result, main, &VYNBasic::UpdatePatronJson);
	connect(thread, &RemoteTextThread::Result, this, &VYNAbout::ShowAbout);
	main->SetPatronJsonThread(thread);
	thread->start();
}

VYNAbout::~VYNAbout() = default;

QString VYNAbout::ContributorsHtml(const QByteArray &json)
{
	// Text that is not a JSON array gives an empty array, so just the heading is shown.
	const QJsonArray items = QJsonDocument::fromJson(json).array();

	QString text = QStringLiteral("<h1>Top Patreon contributors:</h1>");
	text += QStringLiteral("<p style=\"font-size:16px;\">");
	bool bigParagraph = true;
	bool first = true;

	for (const QJsonValue &value : items) {
		const QJsonObject item = value.toObject();
		const QString name = item["name"].toString();
		const QString link = item["link"].toString();
		const int amount = item["amount"].toInt();

		// Expects descending amounts. For 12000, 10000, 500 and 300 the second name follows a line
		// break in the large paragraph, 500 closes that paragraph, and 300 gets a line break
		// again; a larger amount after that would stay outside the large paragraph.
		if (bigParagraph && amount < 10000) {
			text += QStringLiteral("</p>");
			bigParagraph = false;
		} else if (!first) {
			text += QStringLiteral("<br/>");
		}
		first = false;

		if (!link.isEmpty())
			text += QStringLiteral("<a href=\"") + link.toHtmlEscaped() + QStringLiteral("\">");
		text += name.toHtmlEscaped();
		if (!link.isEmpty())
			text += QStringLiteral("</a>");
	}
	return text;
}

void VYNAbout::ShowAbout()
{
	// An empty list, as after a failed first fetch, leaves the browser's present text.
	if (!main || main->PatronJson().isEmpty())
		return;
	ui->textBrowser->setHtml(ContributorsHtml(main->PatronJson()));
}

void VYNAbout::ShowBundleText(const char *file, const char *repositoryPath)
{
	const QString fallback = LocaleText("About.Error").arg(SourceRepositoryAddress(repositoryPath));

	std::string path;
	if (!FindBundleDataFile(file, path)) {
		ui->textBrowser->setPlainText(fallback);
		return;
	}
	QFile in(QString::fromStdString(path));
	// A file that cannot be opened and an empty one both give empty text and so end in the
	// fallback.
	const QString text = in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
	ui->textBrowser->setPlainText(text.isEmpty() ? fallback : text);
}

void VYNAbout::ShowAuthors()
{
	ShowBundleText("AUTHORS", "/blob/HEAD/AUTHORS");
}

void VYNAbout::ShowLicense()
{
	ShowBundleText("license/gplv2.txt", "/blob/HEAD/COPYING");
}

void VYNAbout::OpenLink(const QUrl &url)
{
	if (IsWebLink(url))
		QDesktopServices::openUrl(url);
}
