/*
 * Declares a toolbar that keeps its own copy of the colour next to the label showing it.
 */
#pragma once

#include "source-dialogs/source-toolbar.hpp"

#include <QColor>

#include <memory>

namespace Ui {
class ColorSourceToolbar;
}

// The colour of a colour source.
class ColorSourceToolbar : public SourceToolbar {
	Q_OBJECT

public:
	ColorSourceToolbar(QWidget *parent, VYNSource source);
	~ColorSourceToolbar() override;

	// The colour last read or chosen here; a change made elsewhere does not reach it.
	QColor CurrentColor() const { return color; }

public slots:
	void on_choose_clicked();

private:
	void UpdateColor();

	std::unique_ptr<Ui::ColorSourceToolbar> ui;
	QColor color;
};
