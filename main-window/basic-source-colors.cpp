/*
 * Gives rows of the source list a background colour and remembers it in each scene item's private
 * settings. FillBackgroundColorMenu tags every entry with a bgColor property, and ColorChange
 * reads that tag from whichever action or button sent the signal, so one slot serves them all. The
 * stored preset is 0 for no colour, 1 for a custom colour and 2 to 9 for the eight buttons. Custom
 * colours go through a dialog whose handlers preview, apply or take back the colour after
 * ColorChange has returned.
 */
#include "main-window/vyn-basic.hpp"

#include "shell/locale-text.hpp"
#include "ui_VYNBasic.h"
#include "widgets/color-select.hpp"
#include "widgets/source-tree-item.hpp"
#include "widgets/source-tree-model.hpp"

#include <QColorDialog>
#include <QMenu>
#include <QPushButton>
#include <QWidgetAction>

// Background colours of source rows, kept in the items' private settings.

namespace {

// Both keys are written together, so picking a preset or clearing also blanks an earlier custom
// colour.
void StoreColor(vyn_sceneitem_t *item, int preset, const QString &color)
{
	VYNData priv = Adopt(vyn_sceneitem_get_private_settings(item));
	vyn_data_set_int(priv, "color-preset", preset);
	vyn_data_set_string(priv, "color", color.toUtf8().constData());
}

// Accepts a null row, as an item may have no row widget at the moment. An invalid bgColor leaves
// the row's property as it was.
void ShowRowColor(SourceTreeItem *row, const QString &styleSheet, const QVariant &bgColor)
{
	if (!row)
		return;
	row->setStyleSheet(styleSheet);
	if (bgColor.isValid())
		row->setProperty("bgColor", bgColor);
	// Comes after the property is set, because Qt does not re-evaluate style sheet rules on a
	// property by itself.
	row->Repolish();
}

// An item that is still part of a scene and whose source is still there.
bool StillThere(vyn_sceneitem_t *item)
{
	return vyn_sceneitem_get_scene(item) && !vyn_source_removed(vyn_sceneitem_get_source(item));
}

} // namespace

SourceTreeItem *VYNBasic::GetItemWidgetFromSceneItem(vyn_sceneitem_t *item)
{
	return ui->sources->GetItemWidget(ui->sources->GetStm()->RowOf(item));
}

QMenu *VYNBasic::FillBackgroundColorMenu(QMenu *menu, QWidgetAction *widgetAction, ColorSelect *select,
					 vyn_sceneitem_t *item)
{
	menu->setStyleSheet(BackgroundColorPalette());

	VYNData priv = Adopt(vyn_sceneitem_get_private_settings(item));
	vyn_data_set_default_int(priv, "color-preset", 0);
	const auto preset = int32_t(vyn_data_get_int(priv, "color-preset"));

	QAction *clear = menu->addAction(LocaleText("Clear"), this, &VYNBasic::ColorChange);
	clear->setCheckable(true);
	clear->setProperty("bgColor", 0);
	clear->setChecked(preset == 0);

	QAction *custom = menu->addAction(LocaleText("CustomColor"), this, &VYNBasic::ColorChange);
	custom->setCheckable(true);
	custom->setProperty("bgColor", 1);
	custom->setChecked(preset == 1);

	menu->addSeparator();
	widgetAction->setDefaultWidget(select);

	for (int i = 1; i <= 8; i++) {
		auto *button = select->findChild<QPushButton *>(QString("preset%1").arg(i));
		if (!button)
			continue;
		// Stored presets are one above the button number: a stored 4 outlines preset3, and 1 is
		// left free for the custom colour.
		if (preset == i + 1)
			button->setStyleSheet("border: 2px solid black");
		button->setProperty("bgColor", i);
		connect(button, &QPushButton::released, this, &VYNBasic::ColorChange);
	}

	menu->addAction(widgetAction);
	return menu;
}

// Must run as a slot, since sender() tells a preset button from a menu action.
void VYNBasic::ColorChange()
{
	SourceTreeModel *stm = ui->sources->GetStm();
	const QModelIndexList selection = ui->sources->selectionModel()->selectedIndexes();
	if (selection.isEmpty())
		return;

	if (auto *button = qobject_cast<QPushButton *>(sender())) {
		const int value = button->property("bgColor").toInt();
		for (const QModelIndex &index : selection) {
			VYNSceneItem item = stm->Get(index.row());
			if (!item)
				continue;
			ShowRowColor(ui->sources->GetItemWidget(index.row()), "", value);
			// The row property keeps the button's tag while the settings get one more: button 3
			// shows 3 and stores 4.
			StoreColor(item, value + 1, QString());
		}
		SaveProject();
		if (QWidget *select = button->parentWidget()) {
			for (QPushButton *each : select->findChildren<QPushButton *>())
				each->setStyleSheet("border: 1px solid black");
		}
		button->setStyleSheet("border: 2px solid black");
		return;
	}

	auto *action = qobject_cast<QAction *>(sender());
	if (!action)
		return;
	const int value = action->property("bgColor").toInt();
	// Clear carries tag 0, which is shown and stored without an offset.
	if (value != 1) {
		for (const QModelIndex &index : selection) {
			VYNSceneItem item = stm->Get(index.row());
			if (!item)
				continue;
			ShowRowColor(ui->sources->GetItemWidget(index.row()), "background: none", value);
			StoreColor(item, value, QString());
		}
		SaveProject();
		return;
	}

	// The dialog stays open while the list may be read again: it keeps the items, not rows,
	// and looks for their row widgets each time it shows a colour.
	QList<VYNSceneItem> items;
	for (const QModelIndex &index : selection) {
		if (VYNSceneItem item = stm->Get(index.row()))
			items << item;
	}
	// The first selected item alone supplies the starting colour and shows the preview; the
	// accepted colour goes to all collected items.
	VYNSceneItem first = stm->Get(GetSelectedSourceRow());
	if (!first || items.isEmpty())
		return;

	VYNData priv = Adopt(vyn_sceneitem_get_private_settings(first));
	const auto savedPreset = int32_t(vyn_data_get_int(priv, "color-preset"));
	SourceTreeItem *firstRow = GetItemWidgetFromSceneItem(first);
	const QString savedSheet = firstRow ? firstRow->styleSheet() : QString();
	const QString stored = QString::fromUtf8(vyn_data_get_string(priv, "color"));

	auto *dialog = new QColorDialog(this);
	dialog->setOption(QColorDialog::ShowAlphaChannel);
	// The fallback is in #AARRGGBB form: alpha 0x55 is 85 of 255, a red about one third opaque.
	dialog->setCurrentColor(QColor(stored.isEmpty() ? QString("#55FF0000") : stored));
	dialog->setAttribute(Qt::WA_DeleteOnClose);

	connect(dialog, &QColorDialog::currentColorChanged, this, [this, first](const QColor &color) {
		SourceTreeItem *row = GetItemWidgetFromSceneItem(first);
		if (color.isValid() && row)
			row->setStyleSheet("background: " + color.name(QColor::HexArgb));
	});
	connect(dialog, &QColorDialog::colorSelected, this, [this, items](const QColor &color) {
		if (!color.isValid())
			return;
		// HexArgb keeps the alpha the user chose; the default name format would drop it.
		const QString name = color.name(QColor::HexArgb);
		for (const VYNSceneItem &item : items) {
			if (!StillThere(item))
				continue;
			ShowRowColor(GetItemWidgetFromSceneItem(item), "background: " + name, QVariant());
			StoreColor(item, 1, name);
		}
		SaveProject();
	});
	connect(dialog, &QDialog::rejected, this, [this, first, savedPreset, savedSheet]() {
		SourceTreeItem *row = GetItemWidgetFromSceneItem(first);
		if (!row)
			return;
		// The settings were not touched: the row goes back to the look they give.
		if (savedPreset == 0)
			ShowRowColor(row, "background: none", 0);
		else if (savedPreset == 1)
			ShowRowColor(row, savedSheet, 0);
		else
			ShowRowColor(row, "", savedPreset - 1);
	});
	// open() returns at once, so the handlers above capture their values by copy.
	dialog->open();
}
