/*
 * Declares a dock widget that adds only its own close and show handling to Qt's, with constructors
 * that take the same arguments.
 */
#pragma once

#include <QDockWidget>

// Every dock of the main window.
class VYNDock : public QDockWidget {
	Q_OBJECT

public:
	explicit VYNDock(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags())
	    : QDockWidget(parent, flags)
	{
	}
	explicit VYNDock(const QString &title, QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags())
	    : QDockWidget(title, parent, flags)
	{
	}

protected:
	void closeEvent(QCloseEvent *event) override;
	void showEvent(QShowEvent *event) override;
};
