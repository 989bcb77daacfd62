/*
 * Shows a colour setting on a label and lets the user pick a new one. The constructor reads the
 * setting into color, and UpdateColor paints the label from that member. A new choice passes
 * through the same member before it is written to the source.
 */
#include "source-dialogs/color-source-toolbar.hpp"

#include "source-dialogs/property-values.hpp"
#include "ui_ColorSourceToolbar.h"

#include <vyn.h>

#include <QColorDialog>

ColorSourceToolbar::ColorSourceToolbar(QWidget *parent, VYNSource source)
    : SourceToolbar(parent, source), ui(new Ui::ColorSourceToolbar)
{
	ui->setupUi(this);
	VYNData settings = Adopt(vyn_source_get_settings(source));
	color = ColorFromSetting(vyn_data_get_int(settings, "color"), true);
	UpdateColor();
}

ColorSourceToolbar::~ColorSourceToolbar() = default;

void ColorSourceToolbar::UpdateColor()
{
	// QPalette takes the colour as Window and derives a contrasting WindowText from it. HexRgb
	// leaves alpha out: red at alpha 128 shows as #ff0000, while color keeps the 128.
	QPalette palette(color);
	ui->color->setFrameStyle(QFrame::Sunken | QFrame::Panel);
	ui->color->setText(color.name(QColor::HexRgb));
	ui->color->setPalette(palette);
	ui->color->setStyleSheet(QString("background-color :%1; color: %2;")
				     .arg(palette.color(QPalette::Window).name(QColor::HexRgb),
					  palette.color(QPalette::WindowText).name(QColor::HexRgb)));
	ui->color->setAutoFillBackground(true);
	ui->color->setAlignment(Qt::AlignCenter);
}

void ColorSourceToolbar::on_choose_clicked()
{
	VYNSource source = GetSource();
	if (!source)
		return;
	vyn_property_t *p = vyn_properties_get(props, "color");
	const QString title = p ? QString::fromUtf8(vyn_property_description(p)) : QString();
	const QColor chosen = QColorDialog::getColor(color, this, title, QColorDialog::ShowAlphaChannel);
	// Cancelling the dialog gives an invalid colour, and then nothing is changed or recorded.
	if (!chosen.isValid())
		return;

	color = chosen;
	UpdateColor();
	// Has to come before the update, while the source still holds the old settings.
	SaveOldSettings(source);
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_int(settings, "color", ColorToSetting(color));
	vyn_source_update(source, settings);
	SetUndoProperties(source);
}
