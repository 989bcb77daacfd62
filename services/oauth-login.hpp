#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <string>

class BrowserWidget;

// The modal embedded sign-in page: it ends accepted at the first redirect to the authorisation
// service that carries a code.
class OAuthLogin : public QDialog {
	Q_OBJECT

public:
	OAuthLogin(QWidget *parent, const std::string &url);
	~OAuthLogin() override;

	int exec() override;
	void accept() override;
	void reject() override;

	QString GetCode() const { return code; }

public slots:
	void urlChanged(const QString &url);

private:
	void DropBrowser(bool later);

	QPointer<BrowserWidget> cefWidget;
	QString code;
	bool codeTaken = false;
};
