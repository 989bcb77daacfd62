#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <memory>

class QUrl;
class VYNBasic;

namespace Ui {
class VYNAbout;
}

// The modeless about window. The main window keeps the contributors list it fetched, so a later
// window of the same run shows it without asking the server again.
class VYNAbout : public QDialog {
	Q_OBJECT

public:
	explicit VYNAbout(QWidget *parent = nullptr);
	~VYNAbout() override;

	// The contributors' JSON list as HTML: amounts of 10000 and more in a larger paragraph first.
	static QString ContributorsHtml(const QByteArray &json);

	std::unique_ptr<Ui::VYNAbout> ui;

private slots:
	void ShowAbout();
	void ShowAuthors();
	void ShowLicense();
	void OpenLink(const QUrl &url);

private:
	// Shows a bundle text file, or the error text pointing at its copy in the source repository.
	void ShowBundleText(const char *file, const char *repositoryPath);

	VYNBasic *main = nullptr;
};
