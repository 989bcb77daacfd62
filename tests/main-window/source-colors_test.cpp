/*
 * Sets the background colours of source rows through the menu, through the stored settings and
 * through the custom colour dialog. An item's private settings hold a number and a text: 0 or less
 * means no colour, 1 means the custom colour in the text, and n from 2 on means preset n - 1. A
 * preset reaches the row as its bgColor property, the other two as a style sheet. Rows read the
 * settings again on Reload, so the tests compare both what is stored and what the row shows.
 */
#include "source-rows-fixture.hpp"

#include "harness/eventually.hpp"
#include "widgets/color-select.hpp"

#include <QColorDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWidgetAction>

namespace {

struct SourceColorsTest : SourceRowsTest {
	SourceColorsTest()
	{
		// Later sources lie on top, so the rows read Green, Blue, Red from index 0.
		scene = CurrentScene("Main");
		AddSource(scene, "Red");
		AddSource(scene, "Blue");
		AddSource(scene, "Green");
		ui().sources->selectionModel()->clearSelection();
	}

	// The background submenu as the source context menu builds it, for an item.
	void FillMenu(vyn_sceneitem_t *item)
	{
		// Replacing the menu deletes the old one together with its children, so the two raw
		// pointers are renewed with it. Actions and buttons taken from an earlier menu must not be
		// used after this.
		menu = std::make_unique<QMenu>();
		widgetAction = new QWidgetAction(menu.get());
		select = new ColorSelect(menu.get());
		main->FillBackgroundColorMenu(menu.get(), widgetAction, select, item);
	}
	QAction *Action(int bgColor) const
	{
		for (QAction *action : menu->actions()) {
			// The validity check is needed because an unset property also converts to 0, which is
			// the value of the "Clear" entry.
			if (action->property("bgColor").isValid() && action->property("bgColor").toInt() == bgColor)
				return action;
		}
		return nullptr;
	}
	QPushButton *Preset(int i) const { return select->findChild<QPushButton *>(QString("preset%1").arg(i)); }

	void SelectRows(std::initializer_list<int> rows)
	{
		ui().sources->selectionModel()->clearSelection();
		for (int row : rows)
			ui().sources->selectionModel()->select(stm()->index(row, 0), QItemSelectionModel::Select);
	}

	// An item that was never coloured reads as 0 and an empty text, the same as after "Clear".
	static std::pair<int64_t, std::string> Stored(vyn_sceneitem_t *item)
	{
		VYNData priv = Adopt(vyn_sceneitem_get_private_settings(item));
		return {vyn_data_get_int(priv, "color-preset"), vyn_data_get_string(priv, "color")};
	}

	SourceTreeItem *RowOfItem(vyn_sceneitem_t *item) const { return main->GetItemWidgetFromSceneItem(item); }

	VYNScene scene;
	std::unique_ptr<QMenu> menu;
	QWidgetAction *widgetAction = nullptr;
	ColorSelect *select = nullptr;
};

} // namespace

TEST_F(SourceColorsTest, PresetsAndClearAreStoredAndShownOnEverySelectedRow)
{
	VYNSceneItem green = stm()->Get(0), blue = stm()->Get(1), red = stm()->Get(2);
	FillMenu(green);
	// Never coloured: "Clear" is checked and no button is framed.
	EXPECT_TRUE(Action(0)->isChecked());
	EXPECT_FALSE(Action(1)->isChecked());
	EXPECT_EQ(Stored(green).first, 0);
	for (int i = 1; i <= 8; i++)
		EXPECT_TRUE(Preset(i)->styleSheet().isEmpty()) << i;
	EXPECT_EQ(menu->styleSheet().size(), 428);

	SelectRows({0, 1});
	Preset(3)->click();
	// The menu was built for green, yet the click reaches both selected rows. Preset 3 is stored
	// as 4, because 1 is taken by the custom colour.
	for (vyn_sceneitem_t *item : {green.Get(), blue.Get()}) {
		EXPECT_EQ(Stored(item), (std::pair<int64_t, std::string>{4, ""}));
		EXPECT_EQ(RowOfItem(item)->property("bgColor").toInt(), 3);
		EXPECT_TRUE(RowOfItem(item)->styleSheet().isEmpty());
	}
	EXPECT_EQ(Stored(red).first, 0);
	for (int i = 1; i <= 8; i++)
		EXPECT_EQ(Preset(i)->styleSheet(), i == 3 ? "border: 2px solid black" : "border: 1px solid black") << i;

	// The menu of a coloured item frames its preset; the row rebuilt from the settings keeps it.
	FillMenu(green);
	EXPECT_EQ(Preset(3)->styleSheet(), "border: 2px solid black");
	EXPECT_FALSE(Action(0)->isChecked());
	// The reload sets the rows up again from the settings, so the property cannot just be left
	// over from the click.
	stm()->Reload();
	EXPECT_EQ(RowOfItem(green)->property("bgColor").toInt(), 3);

	SelectRows({0});
	Action(0)->trigger();
	EXPECT_EQ(Stored(green), (std::pair<int64_t, std::string>{0, ""}));
	EXPECT_EQ(RowOfItem(green)->styleSheet(), "background: none");
	EXPECT_EQ(RowOfItem(green)->property("bgColor").toInt(), 0);
}

TEST_F(SourceColorsTest, RowsTakeTheirLookFromTheStoredSettings)
{
	struct Case {
		int preset;
		const char *color;
		const char *sheet;
		int bgColor; // 0: no property
	};
	// Preset 9 gives bgColor 8 and 2 gives 1, while -3 is treated like 0. With preset 1 the text
	// goes into the sheet as it is, even when empty.
	for (const Case &c : {Case{0, "", "background: none", 0}, Case{-3, "", "background: none", 0},
			      Case{1, "#80112233", "background: #80112233", 0}, Case{1, "", "background: ", 0},
			      Case{2, "", "", 1}, Case{9, "", "", 8}}) {
		SCOPED_TRACE(c.preset);
		VYNSceneItem item = stm()->Get(0);
		VYNData priv = Adopt(vyn_sceneitem_get_private_settings(item));
		vyn_data_set_int(priv, "color-preset", c.preset);
		vyn_data_set_string(priv, "color", c.color);
		// The settings were changed behind the list's back, so the row shows them only after a
		// reload.
		stm()->Reload();
		EXPECT_EQ(Row(0)->styleSheet(), c.sheet);
		EXPECT_EQ(Row(0)->property("bgColor").toInt(), c.bgColor);
	}
}

TEST_F(SourceColorsTest, TheCustomColourDialogFollowsItsItemsThroughReloads)
{
	VYNSceneItem green = stm()->Get(0), blue = stm()->Get(1), red = stm()->Get(2);
	SelectRows({0, 1});
	FillMenu(green);
	// trigger() returns with the dialog still open, so the test can go on steering it.
	Action(1)->trigger();
	auto *dialog = main->findChild<QColorDialog *>();
	ASSERT_TRUE(dialog);
	EXPECT_EQ(dialog->currentColor().name(QColor::HexArgb), "#55ff0000");

	// Trying colours shows them on the first row only; Cancel puts its look back.
	dialog->setCurrentColor(QColor("#8000ff00"));
	EXPECT_EQ(RowOfItem(green)->styleSheet(), "background: #8000ff00");
	EXPECT_EQ(RowOfItem(blue)->styleSheet(), "background: none");
	dialog->reject();
	EXPECT_EQ(RowOfItem(green)->styleSheet(), "background: none");
	EXPECT_EQ(Stored(green).first, 0);
	// The closed dialog goes away later, and until then findChild could return it in place of the
	// next one.
	ASSERT_EVENTUALLY(!main->findChild<QColorDialog *>(), 5000);

	// The list is read again while the dialog is open, in a new order, and one of the items
	// leaves its scene: the choice reaches the remaining items and their new rows only.
	SelectRows({0, 1});
	Action(1)->trigger();
	dialog = main->findChild<QColorDialog *>();
	ASSERT_TRUE(dialog);
	// Moving red to the top and removing blue leaves Red in row 0 and Green in row 1. A dialog
	// that remembered row numbers or row widgets would now colour the wrong one.
	vyn_sceneitem_set_order(red, VYN_ORDER_MOVE_TOP);
	stm()->Reload();
	vyn_sceneitem_remove(blue);
	ASSERT_EQ(Rows(), (QStringList{"Red", "Green"}));
	dialog->setCurrentColor(QColor("#40123456"));
	dialog->accept();

	EXPECT_EQ(Stored(green), (std::pair<int64_t, std::string>{1, "#40123456"}));
	EXPECT_EQ(RowOfItem(green)->styleSheet(), "background: #40123456");
	EXPECT_EQ(Stored(blue).first, 0);
	EXPECT_EQ(Stored(red).first, 0);
	EXPECT_EQ(RowOfItem(red)->styleSheet(), "background: none");

	// The dialog of an item with a colour starts from it.
	SelectRows({1});
	// Green is the second row by now, which is why row 1 was selected.
	FillMenu(green);
	EXPECT_TRUE(Action(1)->isChecked());
	Action(1)->trigger();
	// The accepted dialog may still be waiting for its deletion, so wait until just the new one is
	// left.
	ASSERT_EVENTUALLY(main->findChildren<QColorDialog *>().size() == 1, 5000);
	EXPECT_EQ(main->findChild<QColorDialog *>()->currentColor().name(QColor::HexArgb), "#40123456");
}
