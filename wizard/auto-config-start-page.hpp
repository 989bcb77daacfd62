#pragma once

#include <QWizardPage>

#include <memory>

class AutoConfig;

namespace Ui {
class AutoConfigStartPage;
}

// First page: what the settings are optimised for; the choice decides the pages that follow.
class AutoConfigStartPage : public QWizardPage {
	Q_OBJECT

	friend class AutoConfig;

public:
	explicit AutoConfigStartPage(QWidget *parent = nullptr);
	~AutoConfigStartPage() override;

	int nextId() const override;

public slots:
	void on_prioritizeStreaming_clicked();
	void on_prioritizeRecording_clicked();
	void PrioritizeVCam();

private:
	AutoConfig *Config() const;
	std::unique_ptr<Ui::AutoConfigStartPage> ui;
};
