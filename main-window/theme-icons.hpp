#pragma once

#include <QIcon>

// The source-type icons a theme's style sheet sets on the main window; empty until it does.
struct ThemeIcons {
	QIcon sceneIcon;
	QIcon groupIcon;
	QIcon imageIcon;
	QIcon colorIcon;
	QIcon slideshowIcon;
	QIcon audioInputIcon;
	QIcon audioOutputIcon;
	QIcon desktopCapIcon;
	QIcon windowCapIcon;
	QIcon gameCapIcon;
	QIcon cameraIcon;
	QIcon textIcon;
	QIcon mediaIcon;
	QIcon browserIcon;
	QIcon defaultIcon;
	QIcon audioProcessOutputIcon;
};
