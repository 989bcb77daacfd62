/*
 * Declares the toolbar with one slot per combo box and the helpers they share.
 */
#pragma once

#include "source-dialogs/source-toolbar.hpp"

#include <memory>

namespace Ui {
class GameCaptureToolbar;
}

// The capture mode and window of a game capture.
class GameCaptureToolbar : public SourceToolbar {
	Q_OBJECT

public:
	GameCaptureToolbar(QWidget *parent, VYNSource source);
	~GameCaptureToolbar() override;

public slots:
	void on_mode_currentIndexChanged(int index);
	void on_window_currentIndexChanged(int index);

private:
	void UpdateWindowVisibility();
	// Writes one string setting with its undo record; does nothing when the source is gone.
	void ApplyString(const char *name, const QString &value);

	std::unique_ptr<Ui::GameCaptureToolbar> ui;
};
