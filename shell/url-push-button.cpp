/*
 * Shows the target URL as tooltip and opens it on mouse press unless empty.
 */
#include "url-push-button.hpp"

#include <QDesktopServices>
#include <QMouseEvent>

void UrlPushButton::setTargetUrl(QUrl url)
{
	setToolTip(url.toString());
	m_targetUrl = std::move(url);
}

void UrlPushButton::mousePressEvent(QMouseEvent *)
{
	if (!m_targetUrl.isEmpty())
		QDesktopServices::openUrl(m_targetUrl);
}
