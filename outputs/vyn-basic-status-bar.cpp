#include "outputs/vyn-basic-status-bar.hpp"

#include <QLabel>

VYNBasicStatusBar::VYNBasicStatusBar(QWidget *parent) : QStatusBar(parent), cpuUsage(new QLabel(this))
{
	cpuUsage->setObjectName("cpuUsage");
	cpuUsage->setText(QStringLiteral("CPU: 0.0%"));
	addPermanentWidget(cpuUsage);
}

void VYNBasicStatusBar::UpdateCPUUsage()
{
	// The figure comes with the status bar's engine statistics.
}
