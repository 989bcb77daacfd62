/*
 * Sets up the colour form and builds one style rule per preset: bgColor 1 gets 255,68,68 and 8
 * gets 255,255,255, each at 33% opacity.
 */
#include "widgets/color-select.hpp"

#include "ui_ColorSelect.h"

ColorSelect::ColorSelect(QWidget *parent) : QWidget(parent), ui(new Ui::ColorSelect)
{
	ui->setupUi(this);
}

ColorSelect::~ColorSelect() = default;

QString BackgroundColorPalette()
{
	static const char *const colors[] = {"255,68,68", "255,255,68", "68,255,68", "68,255,255",
					     "68,68,255", "255,68,255", "68,68,68",  "255,255,255"};
	QString sheet;
	for (int i = 0; i < 8; i++)
		sheet += QString("*[bgColor=\"%1\"]{background-color:rgba(%2,33%);}").arg(i + 1).arg(colors[i]);
	return sheet;
}
