#pragma once

#include <QStatusBar>

class QLabel;

// The main window's status bar.
class VYNBasicStatusBar : public QStatusBar {
	Q_OBJECT

public:
	explicit VYNBasicStatusBar(QWidget *parent);

public slots:
	void UpdateCPUUsage();

private:
	QLabel *cpuUsage;
};
