#include "outputs/vyn-remux.hpp"

#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"

#include <QCloseEvent>

VYNRemux::VYNRemux(const char *recPath, QWidget *parent, bool autoRemux)
    : QDialog(parent), recPath(QString::fromUtf8(recPath ? recPath : "")), autoRemux(autoRemux)
{
	setObjectName("VYNRemux");
	setWindowTitle(LocaleText("Remux.Title"));
}

bool VYNRemux::StopRemux()
{
	if (!running)
		return true;
	if (QuestionBox(this, LocaleText("Remux.ExitUnfinishedTitle"), LocaleText("Remux.ExitUnfinished")) !=
	    QMessageBox::Yes)
		return false;
	running = false;
	return true;
}

void VYNRemux::closeEvent(QCloseEvent *event)
{
	if (!StopRemux()) {
		event->ignore();
		return;
	}
	QDialog::closeEvent(event);
}
