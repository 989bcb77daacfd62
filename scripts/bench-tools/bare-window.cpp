// The floor of the start-up figures: a bare main window of the studio's shape (menus with their
// actions, docks around a central widget) that starts, shows and quits. With a file it parses
// that JSON file first; with --version it prints a line and quits without a window.
#include <nlohmann/json.hpp>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char **argv)
{
	if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
		QCoreApplication core(argc, argv);
		std::printf("bare window %s\n", qVersion());
		return 0;
	}
	QApplication app(argc, argv);
	if (argc > 1) {
		std::ifstream in(argv[1], std::ios::binary);
		const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		if (nlohmann::json::parse(text, nullptr, false).is_discarded())
			return 1;
	}
	QMainWindow window;
	window.resize(1100, 730);
	for (const char *title : {"File", "Edit", "View", "Docks", "Profile", "Scene Collection", "Tools", "Help"}) {
		QMenu *menu = window.menuBar()->addMenu(title);
		for (int i = 0; i < 12; i++)
			menu->addAction(QString("%1 action %2").arg(title).arg(i));
	}
	window.setCentralWidget(new QWidget);
	for (const char *title : {"Scenes", "Sources", "Audio Mixer", "Scene Transitions", "Controls", "Stats"}) {
		auto *dock = new QDockWidget(title, &window);
		auto *list = new QListWidget(dock);
		for (int i = 0; i < 4; i++)
			list->addItem(QString("%1 %2").arg(title).arg(i));
		dock->setWidget(list);
		window.addDockWidget(Qt::BottomDockWidgetArea, dock);
	}
	QToolBar *bar = window.addToolBar("Tools");
	for (int i = 0; i < 4; i++)
		bar->addAction(QString("Tool %1").arg(i));
	window.statusBar()->showMessage("Ready");
	window.show();
	QTimer::singleShot(0, &app, &QApplication::quit);
	return app.exec();
}
