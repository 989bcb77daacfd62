/*
 * Shows a notice when a dock is closed, until the user ticks the box not to see it again. The
 * close handler only queues the notice, and the answer goes into the global configuration that the
 * handler reads.
 */
#include "services/vyn-dock.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-app.hpp"
#include "shell/config-save.hpp"

#include <util/config-file.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>

namespace {

void ShowDockCloseWarning()
{
	QMessageBox box(VYNBasic::Get());
	box.setWindowTitle(LocaleText("DockCloseWarning.Title"));
	box.setText(LocaleText("DockCloseWarning.Text"));
	box.setIcon(QMessageBox::Information);
	box.addButton(QMessageBox::Ok);
	auto *check = new QCheckBox(LocaleText("DoNotShowAgain"));
	box.setCheckBox(check);
	box.exec();

	config_t *global = VYNBasic::GlobalConfig();
	// The box is read after exec has returned, while the dialog still exists. Unless it is ticked
	// nothing is stored, and the next close warns again.
	if (check->isChecked() && global) {
		config_set_bool(global, "General", "WarnedAboutClosingDocks", true);
		SaveConfig(global, "global.ini");
	}
}

} // namespace

void VYNDock::closeEvent(QCloseEvent *event)
{
	// The warning comes once the close has finished.
	config_t *global = VYNBasic::GlobalConfig();
	if (global && !config_get_bool(global, "General", "WarnedAboutClosingDocks")) {
		if (App())
			QMetaObject::invokeMethod(App(), "Exec", Qt::QueuedConnection,
						  Q_ARG(VoidFunc, ShowDockCloseWarning));
		else // without the studio's application object (tests) the plain one queues it
			QMetaObject::invokeMethod(qApp, ShowDockCloseWarning, Qt::QueuedConnection);
	}
	// Runs whether or not a notice was queued, so the notice does not hold up the close.
	QDockWidget::closeEvent(event);
}

void VYNDock::showEvent(QShowEvent *event)
{
	QWidget::showEvent(event);
}
