#pragma once

#include <QDialog>

// The remux dialog: recordings rewritten into another container.
class VYNRemux : public QDialog {
	Q_OBJECT

public:
	VYNRemux(const char *recPath, QWidget *parent = nullptr, bool autoRemux = false);

	bool Running() const { return running; }

protected:
	void closeEvent(QCloseEvent *event) override;

private:
	// Asks whether to stop a running remux; false keeps the dialog open.
	bool StopRemux();

	QString recPath;
	bool autoRemux;
	bool running = false;
};
