/*
 * Declares the toolbar that displays and changes an image path.
 */
#pragma once

#include "source-dialogs/source-toolbar.hpp"

#include <memory>

namespace Ui {
class ImageSourceToolbar;
}

// The file of an image source.
class ImageSourceToolbar : public SourceToolbar {
	Q_OBJECT

public:
	ImageSourceToolbar(QWidget *parent, VYNSource source);
	~ImageSourceToolbar() override;

public slots:
	// Changes the label and the source together, and only after a file was picked.
	void on_browse_clicked();

private:
	std::unique_ptr<Ui::ImageSourceToolbar> ui;
};
