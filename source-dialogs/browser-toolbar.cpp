/*
 * Presses the source's refreshnocache property button when the toolbar's refresh button is
 * clicked; without a live source or that property, the click does nothing.
 */
#include "source-dialogs/browser-toolbar.hpp"

#include "ui_BrowserSourceToolbar.h"

#include <vyn.h>

BrowserToolbar::BrowserToolbar(QWidget *parent, VYNSource source)
    : SourceToolbar(parent, std::move(source)), ui(new Ui::BrowserSourceToolbar)
{
	ui->setupUi(this);
}

BrowserToolbar::~BrowserToolbar() = default;

void BrowserToolbar::on_refresh_clicked()
{
	VYNSource source = GetSource();
	if (!source)
		return;
	if (vyn_property_t *p = vyn_properties_get(props, "refreshnocache"))
		vyn_property_button_clicked(p, source.Get());
}
