#pragma once

#include <QPushButton>
#include <QUrl>

// A push button that opens its target URL with the desktop's URL handler.
class UrlPushButton : public QPushButton {
	Q_OBJECT
	Q_PROPERTY(QUrl targetUrl READ targetUrl WRITE setTargetUrl)

public:
	explicit UrlPushButton(QWidget *parent = nullptr) : QPushButton(parent) {}

	void setTargetUrl(QUrl url);
	QUrl targetUrl() const { return m_targetUrl; }

protected:
	void mousePressEvent(QMouseEvent *event) override;

private:
	QUrl m_targetUrl;
};
