/*
 * Shows an uploaded log's address and acts on the dialog's two buttons. The address field is where
 * the address is kept after construction, so both slots read it back from there. Analysing goes
 * through AnalyzerUrl, whose empty result makes the click do nothing.
 */
#include "shell/vyn-log-reply.hpp"

#include "shell/locale-text.hpp"
#include "shell/shortcut-filter.hpp"
#include "shell/vyn-event-filter.hpp"
#include "shell/web-addresses.hpp"
#include "ui_VYNLogReply.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <QUrlQuery>

VYNLogReply::VYNLogReply(QWidget *parent, const QString &url, bool crash) : QDialog(parent), ui(new Ui::VYNLogReply)
{
	setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
	// Also connects slots such as on_copyURL_clicked by name, so renaming a widget or its slot
	// breaks the button without a compile error.
	ui->setupUi(this);
	setWindowTitle(LocaleText("LogReturnDialog"));
	ui->description->setText(
	    LocaleText(crash ? "LogReturnDialog.Description.Crash" : "LogReturnDialog.Description"));
	ui->copyURL->setText(LocaleText("LogReturnDialog.CopyURL"));
	ui->analyzeURL->setText(LocaleText("LogReturnDialog.AnalyzeURL"));
	ui->urlEdit->setText(url);
	if (crash)
		ui->analyzeURL->hide();

	// The dialog becomes the filter's parent and so deletes it.
	VYNEventFilter *shortcutFilter = CreateShortcutFilter();
	shortcutFilter->setParent(this);
	installEventFilter(shortcutFilter);
}

VYNLogReply::~VYNLogReply() = default;

QUrl VYNLogReply::AnalyzerUrl(const QString &logUrl)
{
	const QString page = WebSiteAddress("/tools/analyzer");
	if (page.isEmpty())
		return QUrl();
	QUrl url(page, QUrl::TolerantMode);
	QUrlQuery query;
	// Encoded first so the address stays one query value: an "&" inside it goes in as "%26" and
	// cannot start a second parameter.
	query.addQueryItem("log_url", QString::fromUtf8(QUrl::toPercentEncoding(logUrl)));
	url.setQuery(query);
	return url;
}

void VYNLogReply::on_copyURL_clicked()
{
	QGuiApplication::clipboard()->setText(ui->urlEdit->text());
}

void VYNLogReply::on_analyzeURL_clicked()
{
	const QUrl url = AnalyzerUrl(ui->urlEdit->text());
	if (url.isValid())
		QDesktopServices::openUrl(url);
}
