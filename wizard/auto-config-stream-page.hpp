#pragma once

#include <QWizardPage>

#include <memory>
#include <string>

class Auth;
class AutoConfig;

namespace Ui {
class AutoConfigStreamPage;
}

// Third page: service, server, key and bitrate for streaming.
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
	void ServiceChanged();
	void UpdateKeyLink();
	void UpdateMoreInfoLink();
	void UpdateServerList();
	void UpdateCompleted();

private:
	AutoConfig *Config() const;
	bool CustomSelected() const;

	std::unique_ptr<Ui::AutoConfigStreamPage> ui;
	std::string lastService;
	bool ready = false;
};
