/*
 * Sets up the form and destroys it where its type is complete.
 */
#include "outputs/status-bar-widget.hpp"

#include "ui_StatusBarWidget.h"

StatusBarWidget::StatusBarWidget(QWidget *parent) : QWidget(parent), ui(new Ui::StatusBarWidget)
{
	ui->setupUi(this);
}

StatusBarWidget::~StatusBarWidget() = default;
