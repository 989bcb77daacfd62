#include "main-window/vyn-basic.hpp"

#include "ui_VYNBasic.h"

#include <QCloseEvent>
#include <QEvent>

VYNBasic::~VYNBasic()
{
	if (cpuUsageInfo)
		os_cpu_usage_info_destroy(cpuUsageInfo);
}

// TODO(stub): replaced by the full shutdown.
void VYNBasic::closeEvent(QCloseEvent *event)
{
	VYNMainWindow::closeEvent(event);
}

// TODO(stub): replaced by the tray handling.
void VYNBasic::changeEvent(QEvent *) {}

bool VYNBasic::nativeEvent(const QByteArray &, void *, qintptr *)
{
	return false;
}

// TODO(stub): replaced by the tray handling.
void VYNBasic::SetShowing(bool) {}
