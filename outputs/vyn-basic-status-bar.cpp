#include "outputs/vyn-basic-status-bar.hpp"

#include "main-window/vyn-basic.hpp"

#include <util/platform.h>

#include <QLabel>

VYNBasicStatusBar::VYNBasicStatusBar(QWidget *parent) : QStatusBar(parent), cpuUsage(new QLabel(this))
{
	cpuUsage->setObjectName("cpuUsage");
	cpuUsage->setText(QStringLiteral("CPU: 0.0%"));
	addPermanentWidget(cpuUsage);
}

void VYNBasicStatusBar::UpdateCPUUsage()
{
	VYNBasic *main = qobject_cast<VYNBasic *>(parent());
	if (!main || !main->cpuUsageInfo)
		return;
	const double usage = os_cpu_usage_info_query(main->cpuUsageInfo);
	// The figure never follows the user's locale.
	cpuUsage->setText(QStringLiteral("CPU: %1%").arg(QString::number(usage, 'f', 1)));
}
