#pragma once

#include <QString>
#include <QWizardPage>

#include <memory>
#include <string>

class Auth;
class AutoConfig;

namespace Ui {
class AutoConfigStreamPage;
}

// Third page: service, server, key or account, and the bitrate or the bandwidth test.
class AutoConfigStreamPage : public QWizardPage {
	Q_OBJECT

	friend class AutoConfig;

public:
	enum class ServiceListEntry {
		Normal,
		ShowAll,
		Custom,
	};

	explicit AutoConfigStreamPage(QWidget *parent = nullptr);
	~AutoConfigStreamPage() override;

	bool validatePage() override;
	bool isComplete() const override;
	int nextId() const override;

	void LoadServices(bool showAll);

	// The account signed in on this page, handed to the main window at Finish.
	std::shared_ptr<Auth> auth;

public slots:
	void on_show_clicked();
	void on_connectAccount_clicked();
	void on_disconnectAccount_clicked();
	void on_useStreamKey_clicked();
	void ServiceChanged();
	void UpdateKeyLink();
	void UpdateMoreInfoLink();
	void UpdateServerList();
	void UpdateCompleted();
	void reset_service_ui_fields(std::string &service);

private:
	AutoConfig *Config() const;
	bool CustomSelected() const;
	std::string SelectedService() const;
	void PlaceServerRow(int row);

	void OnAuthConnected();
	void OnStreamKeyAccountConnected();
	void ShowYouTubeChannel();

	std::unique_ptr<Ui::AutoConfigStreamPage> ui;
	std::string lastService;
	bool ready = false;
	// The key of the test stream inserted on the user's channel; one per page life.
	QString testStreamKey;
};
