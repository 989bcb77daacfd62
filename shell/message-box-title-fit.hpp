#pragma once

#include <QObject>

class QMessageBox;
class QWidget;

// A message box sizes itself by its text and guesses its title's width with a plain font and a
// small margin; a window manager with a bold title, an icon and three buttons then cuts the
// title short. This widens a box to what its title needs. Installed on the application, it does
// so for every message box as it is shown, wherever the box was built.
class MessageBoxTitleFit : public QObject {
	Q_OBJECT

public:
	explicit MessageBoxTitleFit(QObject *parent = nullptr);

	// The narrowest width at which a window's title is shown whole (never wider than its screen).
	static int TitleWidth(const QWidget *window);
	// Makes the box at least that wide; calling it again follows a changed title.
	static void Fit(QMessageBox *box);

protected:
	bool eventFilter(QObject *watched, QEvent *event) override;
};
