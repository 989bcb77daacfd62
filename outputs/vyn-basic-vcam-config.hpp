#pragma once

#include "outputs/vcam-config.hpp"

#include <QDialog>

#include <memory>

namespace Ui {
class VYNBasicVCamConfig;
}

// Chooses what the virtual camera shows. OK emits Accepted, or AcceptedAndRestart when the
// running camera has to switch between the program and a view of its own.
class VYNBasicVCamConfig : public QDialog {
	Q_OBJECT

public:
	VYNBasicVCamConfig(const VCamConfig &config, bool cameraRunning, QWidget *parent = nullptr);
	~VYNBasicVCamConfig() override;

	bool NeedsRestart() const { return needsRestart; }

signals:
	void Accepted(VCamConfig config);
	void AcceptedAndRestart(VCamConfig config);

private slots:
	void OutputTypeChanged();
	void UpdateConfig();

private:
	int ChosenType() const;

	VCamConfig config;
	bool cameraRunning;
	int runningType;
	bool needsRestart = false;
	std::unique_ptr<Ui::VYNBasicVCamConfig> ui;
};
