/*
 * Tests how the properties view turns a property set into form rows and how edits travel back. An
 * edit goes into the settings at once, with a Changed signal and a visual update; the delayed
 * update follows once per burst, with the settings from before it. Rebuilds wait for the next turn
 * of the event loop, so tests call processEvents and then look their widgets up again. Most tests
 * build small sets of their own through the fixture, while the later ones also use the properties
 * of real source types.
 */
#include "properties-fixture.hpp"

#include "harness/eventually.hpp"
#include "source-dialogs/widget-info.hpp"

#include "harness/modal-answerer.hpp"
#include "harness/url-catcher.hpp"

#include <QCheckBox>
#include <QColorDialog>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Makes the property "other" visible just while "toggle" is off. Returning true asks the view for
// a rebuild, without which the row would stay as it was.
bool HideOthers(void *, vyn_properties_t *props, vyn_property_t *, vyn_data_t *settings)
{
	vyn_property_set_visible(vyn_properties_get(props, "other"), !vyn_data_get_bool(settings, "toggle"));
	return true;
}

// Counts across tests, as the callback gets no test pointer here; a test sets it to 0 before it
// clicks.
int buttonPresses = 0;
bool RebuildOnClick(vyn_properties_t *, vyn_property_t *, void *)
{
	buttonPresses++;
	return true;
}

} // namespace

TEST_F(PropertiesViewTest, RowsAppearOnTheNextTurnWithLabelsAndNothingIsWrittenOnOpen)
{
	// "gone" is none of the list's items, and 7 differs from the slider's minimum, so a default
	// written on opening would show up in the comparison with before.
	vyn_data_set_string(settings, "mode", "gone");
	vyn_data_set_int(settings, "count", 7);
	const std::string before = Json();

	build = [] {
		vyn_properties_t *props = vyn_properties_create();
		vyn_properties_add_bool(props, "flag", "Flag");
		vyn_properties_add_int_slider(props, "count", "Count", 0, 100, 5);
		vyn_properties_add_text(props, "name", "Name", VYN_TEXT_DEFAULT);
		vyn_property_t *list =
		    vyn_properties_add_list(props, "mode", "Mode", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
		vyn_property_list_add_string(list, "Fast", "fast");
		vyn_property_list_add_string(list, "Slow", "slow");
		vyn_property_set_visible(vyn_properties_add_bool(props, "hidden", "Hidden"), false);
		return props;
	};
	// Built by hand and not with Open, which would already run the event loop: the test has to see
	// the view while it is still empty, and to connect its spy before the rows exist.
	view = std::make_unique<VYNPropertiesView>(settings, source, Reload, Update, VisualUpdate);
	view->SetUpdateDelay(20);
	QSignalSpy changed(view.get(), &VYNPropertiesView::Changed);
	EXPECT_EQ(view->widget(), nullptr);

	QApplication::processEvents();
	ASSERT_NE(view->widget(), nullptr);
	EXPECT_EQ(view->widget()->objectName(), "PropertiesContainer");
	EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

	auto *box = Find<QCheckBox>();
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(box->text(), "Flag");
	// A check box carries its own text, so its row has no label.
	EXPECT_EQ(RowLabel(box), nullptr);
	auto *spin = Find<QSpinBox>();
	ASSERT_NE(spin, nullptr);
	EXPECT_EQ(spin->value(), 7);
	EXPECT_EQ(RowLabel(spin)->text(), "Count");
	auto *slider = Find<QSlider>();
	ASSERT_NE(slider, nullptr);
	EXPECT_EQ(slider->pageStep(), 5);
	EXPECT_EQ(RowLabel(Find<QLineEdit>())->text(), "Name");
	EXPECT_EQ(FindAll<QCheckBox>().size(), 1); // the invisible one has no row

	// A stored value that matches no item is shown as it is and marked, not replaced.
	auto *combo = Find<QComboBox>();
	ASSERT_NE(combo, nullptr);
	EXPECT_EQ(combo->currentIndex(), -1);
	EXPECT_EQ(combo->placeholderText(), "gone");
	EXPECT_EQ(RowLabel(combo)->objectName(), "errorLabel");

	// Well past the update delay: an edit made on open would have been delivered.
	QTest::qWait(100);
	EXPECT_EQ(Json(), before);
	EXPECT_EQ(changed.count(), 0);
	EXPECT_TRUE(updates.empty());
	EXPECT_TRUE(visualUpdates.empty());

	// Moving the slider goes through the spin box into the settings.
	slider->setValue(40);
	EXPECT_EQ(spin->value(), 40);
	EXPECT_EQ(vyn_data_get_int(settings, "count"), 40);
	// Index 1 is "Slow", whose value "slow" is what gets stored, not the text shown.
	combo->setCurrentIndex(1);
	EXPECT_STREQ(vyn_data_get_string(settings, "mode"), "slow");
	EXPECT_NE(RowLabel(combo)->objectName(), "errorLabel"); // a picked item is a valid choice
}

// A list value never set (a new source) is no choice yet: an empty combo, no mark, no "0".
TEST_F(PropertiesViewTest, UnsetListValueShowsNoPlaceholderAndNoMark)
{
	Open([] {
		vyn_properties_t *props = vyn_properties_create();
		vyn_property_t *list =
		    vyn_properties_add_list(props, "window", "Window", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_INT);
		vyn_property_list_add_int(list, "[xterm] one", 4711);
		vyn_property_list_add_int(list, "[xterm] two", 4712);
		return props;
	});
	auto *combo = Find<QComboBox>();
	ASSERT_NE(combo, nullptr);
	EXPECT_EQ(combo->currentIndex(), -1);
	EXPECT_EQ(combo->placeholderText(), "");
	EXPECT_NE(RowLabel(combo)->objectName(), "errorLabel");
	// Reading the number would give 0 both for an unset value and for a stored 0; this call tells
	// the two apart and shows that opening the view stored nothing.
	EXPECT_FALSE(vyn_data_has_user_value(settings, "window"));
}

TEST_F(PropertiesViewTest, BurstOfEditsGivesVisualUpdatesAtOnceAndOneUpdateWithTheSettingsBeforeIt)
{
	vyn_data_set_string(settings, "name", "ab");
	Open([] {
		vyn_properties_t *props = vyn_properties_create();
		vyn_properties_add_text(props, "name", "Name", VYN_TEXT_DEFAULT);
		vyn_properties_add_bool(props, "flag", "Flag");
		return props;
	});
	QSignalSpy changed(view.get(), &VYNPropertiesView::Changed);
	auto *edit = Find<QLineEdit>();
	ASSERT_NE(edit, nullptr);

	edit->setFocus();
	QTest::keyClicks(edit, "cdefg");
	// Five keys give five visual updates and five signals, while the delayed update is still
	// waiting for the typing to stop.
	EXPECT_EQ(visualUpdates.size(), 5u);
	EXPECT_EQ(changed.count(), 5);
	EXPECT_TRUE(updates.empty());
	EXPECT_STREQ(vyn_data_get_string(settings, "name"), "abcdefg");

	// A second row has its own burst.
	Find<QCheckBox>()->setChecked(true);

	// One update for the text and one for the check box. The text's burst began first, so it is
	// updates[0]: its old settings still hold "ab" from before the first key, its new ones the
	// whole "abcdefg".
	ASSERT_EVENTUALLY(updates.size() == size_t(2), 10000);
	VYNData old = Adopt(vyn_data_create_from_json(updates[0].oldJson.c_str()));
	EXPECT_STREQ(vyn_data_get_string(old, "name"), "ab");
	VYNData now = Adopt(vyn_data_create_from_json(updates[0].json.c_str()));
	EXPECT_STREQ(vyn_data_get_string(now, "name"), "abcdefg");
	// Leaves time for an extra update to arrive, so that the count of 2 is final.
	QTest::qWait(50);
	EXPECT_EQ(updates.size(), 2u);
}

TEST_F(PropertiesViewTest, ModifiedCallbackRebuildsWithFocusKeptAndPendingUpdateDelivered)
{
	Open([] {
		vyn_properties_t *props = vyn_properties_create();
		vyn_property_set_modified_callback(vyn_properties_add_bool(props, "toggle", "Toggle"), HideOthers,
						   nullptr);
		vyn_properties_add_text(props, "other", "Other", VYN_TEXT_DEFAULT);
		return props;
	});
	view->show();
	view->activateWindow();
	// hasFocus is true only in an active window, so the focus check at the end needs this wait.
	ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
	QSignalSpy refreshed(view.get(), &VYNPropertiesView::PropertiesRefreshed);
	Find<QCheckBox>()->click();
	// The click must not rebuild at once, since that would delete the box while its own click is
	// still being handled.
	EXPECT_EQ(refreshed.count(), 0);
	EXPECT_TRUE(updates.empty());

	QApplication::processEvents();
	EXPECT_EQ(refreshed.count(), 1);
	// The rebuild delivered the open burst before the new rows existed.
	EXPECT_EQ(updates.size(), 1u);
	// The rebuild replaced the rows, so the box is looked up anew. It is ticked because its value
	// came back from the settings, and "other" now has no row.
	auto *box = Find<QCheckBox>();
	ASSERT_NE(box, nullptr);
	EXPECT_TRUE(box->isChecked());
	EXPECT_TRUE(box->hasFocus());
	EXPECT_EQ(Find<QLineEdit>(), nullptr);
}

TEST_F(PropertiesViewTest, DeferredSetCallsNoUpdateButStillSignalsChanges)
{
	Open([] {
		vyn_properties_t *props = vyn_properties_create();
		vyn_properties_set_flags(props, VYN_PROPERTIES_DEFER_UPDATE);
		vyn_properties_add_bool(props, "flag", "Flag");
		return props;
	});
	EXPECT_TRUE(view->IsUpdateDeferred());
	view->SetUpdateDelay(20);
	QSignalSpy changed(view.get(), &VYNPropertiesView::Changed);
	Find<QCheckBox>()->click();
	Find<QCheckBox>()->click();
	// Well past the update delay.
	QTest::qWait(100);
	// The second click takes the flag back to off and still counts as a change of its own.
	EXPECT_EQ(changed.count(), 2);
	EXPECT_TRUE(updates.empty());
	EXPECT_TRUE(visualUpdates.empty());

	// The one way in this test to get a deferred set delivered. No burst was recorded, so Update
	// receives null as the old settings, which the fixture stores as an empty string.
	view->ApplySettingsNow();
	ASSERT_EQ(updates.size(), 1u);
	EXPECT_EQ(updates[0].oldJson, "");
}

TEST_F(PropertiesViewTest, GroupsDisabledStatesHelpIconsAndLabelWidth)
{
	Open(
	    [] {
		    vyn_properties_t *props = vyn_properties_create();
		    vyn_property_t *helped = vyn_properties_add_bool(props, "helped", "Helped");
		    vyn_property_set_long_description(helped, "More about it");
		    vyn_property_set_long_description(vyn_properties_add_text(props, "n", "Number", VYN_TEXT_DEFAULT),
						      "Count");
		    // Rows that their builder adds itself carry no icon.
		    vyn_property_set_long_description(vyn_properties_add_int(props, "i", "Int", 0, 9, 1), "Int");
		    vyn_property_t *button = vyn_properties_add_button(props, "b", "Press", nullptr);
		    vyn_property_set_long_description(button, "Presses");

		    vyn_properties_t *inner = vyn_properties_create();
		    vyn_properties_add_text(inner, "inside", "Inside", VYN_TEXT_DEFAULT);
		    vyn_property_set_enabled(vyn_properties_add_text(inner, "off", "Off", VYN_TEXT_DEFAULT), false);
		    vyn_property_t *group = vyn_properties_add_group(props, "grp", "Group", VYN_GROUP_CHECKABLE, inner);
		    // Disabling the group has to reach both inner fields: "inside" is enabled by itself,
		    // "off" is not.
		    vyn_property_set_enabled(group, false);
		    return props;
	    },
	    170);

	auto *groupBox = Find<QGroupBox>();
	ASSERT_NE(groupBox, nullptr);
	EXPECT_TRUE(groupBox->isCheckable());
	EXPECT_FALSE(groupBox->isChecked());
	EXPECT_FALSE(groupBox->isEnabled());
	EXPECT_EQ(groupBox->accessibleName(), "group");
	for (QLineEdit *edit : groupBox->findChildren<QLineEdit *>())
		EXPECT_FALSE(edit->isEnabled());

	// RowLabel stops at the group's inner form, so this shows that the minimum width of 170 and
	// the right alignment also hold inside groups.
	QLabel *insideLabel = RowLabel(groupBox->findChild<QLineEdit *>());
	ASSERT_NE(insideLabel, nullptr);
	EXPECT_GE(insideLabel->minimumWidth(), 170);
	EXPECT_TRUE(insideLabel->alignment() & Qt::AlignRight);

	// Help icons: after a label's text, behind a check box, never on a button.
	EXPECT_EQ(RowLabel(Find<QSpinBox>())->text(), "Int");
	// Searching direct children alone leaves out the line edits inside the group, so the first hit
	// is the "Number" field.
	QLabel *numberLabel = RowLabel(view->widget()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly).first());
	EXPECT_TRUE(numberLabel->text().startsWith("<html>Number <img src=':/res/images/help.svg'"));
	EXPECT_EQ(numberLabel->toolTip(), "Count");
	auto *box = Find<QCheckBox>();
	EXPECT_EQ(box->toolTip(), "More about it");
	// With a help icon the box sits in a wrapper widget together with the icon's label, so its
	// parent is no longer the container. The button below, which gets just a tooltip, stays a
	// direct child.
	ASSERT_NE(box->parentWidget(), view->widget());
	QLabel *icon = box->parentWidget()->findChild<QLabel *>();
	ASSERT_NE(icon, nullptr);
	EXPECT_TRUE(icon->text().contains("help.svg"));
	auto *button = Find<QPushButton>();
	EXPECT_EQ(button->toolTip(), "Presses");
	EXPECT_EQ(button->parentWidget(), view->widget());
}

TEST_F(PropertiesViewTest, EmptySetShowsTheNoPropertiesText)
{
	Open([] { return vyn_properties_create(); });
	// The text is a label of its own and the sole one in the container, so an empty set does not
	// leave a blank view.
	ASSERT_EQ(FindAll<QLabel>().size(), 1);
	EXPECT_EQ(FindAll<QLabel>().first()->text(), "No properties available");
}

TEST_F(PropertiesViewTest, FloatDecimalsFollowTheStep)
{
	// The decimals are those the step needs, held between 2 and 8: 0.001 needs 3, 0.5 would need 1
	// and gets 2, and 1e-12 would need 12 and gets 8.
	const std::pair<double, int> cases[] = {{0.001, 3}, {0.0000001, 7}, {1e-12, 8}, {0.5, 2}, {2.0, 2}};
	for (const auto &[step, decimals] : cases) {
		// The step is captured by value because the builder is stored in the fixture and runs
		// later, from the event loop.
		Open([step] {
			vyn_properties_t *props = vyn_properties_create();
			vyn_properties_add_float_slider(props, "f", "F", 0.0, 10.0, step);
			return props;
		});
		auto *spin = Find<QDoubleSpinBox>();
		ASSERT_NE(spin, nullptr);
		EXPECT_EQ(spin->decimals(), decimals) << step;
	}
}

TEST_F(PropertiesViewTest, ListsShowDisabledAndAutoSelectedItems)
{
	vyn_data_set_int(settings, "res", 2);
	// The user's choice stays 2 while 1 is what is used instead, so the item's text names both:
	// "Large" as chosen and "Small" as the automatic replacement.
	vyn_data_set_autoselect_int(settings, "res", 1);
	vyn_data_set_string(settings, "codec", "old");
	Open([] {
		vyn_properties_t *props = vyn_properties_create();
		vyn_property_t *res =
		    vyn_properties_add_list(props, "res", "Res", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_INT);
		vyn_property_list_add_int(res, "Small", 1);
		vyn_property_list_add_int(res, "Large", 2);
		vyn_property_t *codec =
		    vyn_properties_add_list(props, "codec", "Codec", VYN_COMBO_TYPE_LIST, VYN_COMBO_FORMAT_STRING);
		vyn_property_list_add_string(codec, "New", "new");
		vyn_property_list_add_string(codec, "Old", "old");
		vyn_property_list_item_disable(codec, 1, true);
		vyn_properties_add_list(props, "radio", "Radio", VYN_COMBO_TYPE_RADIO, VYN_COMBO_FORMAT_INT);
		return props;
	});
	const QList<QComboBox *> combos = FindAll<QComboBox>();
	// The radio list has no items and makes no combo box, so two are left. The last check shows
	// that an empty radio list stores no value either.
	ASSERT_EQ(combos.size(), 2);
	EXPECT_EQ(combos[0]->currentText(), "Large (unsupported; autoselect: Small)");
	EXPECT_NE(RowLabel(combos[0])->objectName(), "errorLabel");
	// A disabled item that is the stored value is still shown, but its row is marked as an error.
	// The automatic replacement above is not marked.
	EXPECT_EQ(combos[1]->currentText(), "Old");
	EXPECT_EQ(RowLabel(combos[1])->objectName(), "errorLabel");
	EXPECT_FALSE(vyn_data_has_user_value(settings, "radio"));
}

TEST_F(PropertiesViewTest, ColourAndFontRowsShowTheStoredValues)
{
	vyn_data_set_int(settings, "c", 0x00ff0000); // blue, alpha 0
	VYNData font = Adopt(vyn_data_create());
	vyn_data_set_string(font, "face", "Sans");
	vyn_data_set_int(font, "size", 72);
	vyn_data_set_obj(settings, "font", font);
	Open([] {
		vyn_properties_t *props = vyn_properties_create();
		vyn_properties_add_color(props, "c", "Colour");
		vyn_properties_add_font(props, "font", "Font");
		return props;
	});
	const QList<QLabel *> labels = FindAll<QLabel>();
	QLabel *swatch = nullptr, *sample = nullptr;
	for (QLabel *label : labels) {
		if (label->text() == "#0000ff")
			swatch = label;
		if (label->text().startsWith("Sans"))
			sample = label;
	}
	ASSERT_NE(swatch, nullptr);
	EXPECT_TRUE(swatch->styleSheet().startsWith("background-color :#0000ff;"));
	ASSERT_NE(sample, nullptr);
	// The sample does not grow with the stored size of 72: it stops at 28 points, or at the
	// label's own size if that is larger.
	EXPECT_EQ(sample->font().pointSize(), std::max(28, RowLabel(swatch)->font().pointSize()));

	// A colour without alpha is always stored opaque.
	ModalAnswerer answerer;
	// Prepared before the click, because the colour dialog is modal and the click does not return
	// until it is answered.
	answerer.then([](QWidget *w) {
		auto *dialog = qobject_cast<QColorDialog *>(w);
		ASSERT_NE(dialog, nullptr);
		dialog->setCurrentColor(QColor(255, 0, 0, 10));
		dialog->accept();
	});
	RowLabel(swatch)->parentWidget()->findChildren<QPushButton *>().first()->click();
	// Red is in the lowest byte and alpha in the highest, so opaque red is 0xff0000ff. The alpha
	// of 10 picked in the dialog is replaced by 255.
	EXPECT_EQ(vyn_data_get_int(settings, "c"), 0xff0000ff);
}

TEST_F(PropertiesViewTest, WebAddressesAreOpenedOnlyForHttpAfterAsking)
{
	UrlCatcher catcher;
	Open([] {
		vyn_properties_t *props = vyn_properties_create();
		vyn_property_t *ftp = vyn_properties_add_button(props, "ftp", "Ftp", nullptr);
		vyn_property_button_set_type(ftp, VYN_BUTTON_URL);
		vyn_property_button_set_url(ftp, "ftp://example.com/x");
		vyn_property_t *web = vyn_properties_add_button(props, "web", "Web", nullptr);
		vyn_property_button_set_type(web, VYN_BUTTON_URL);
		vyn_property_button_set_url(web, "https://example.com/help");
		vyn_properties_add_button(props, "plain", "Plain", RebuildOnClick);
		vyn_property_t *info = vyn_properties_add_text(props, "info", "Info", VYN_TEXT_INFO);
		vyn_property_text_set_info_type(info, VYN_TEXT_INFO_ERROR);
		return props;
	});
	const QList<QPushButton *> buttons = FindAll<QPushButton>();
	ASSERT_EQ(buttons.size(), 3);

	ModalAnswerer answerer;
	buttons[0]->click();
	// An ftp address brings up no question at all, so no answer is prepared for it.
	EXPECT_TRUE(answerer.seen().isEmpty());

	// Answers are used in order: the first click on "Web" is refused and opens nothing, the second
	// is accepted and opens the address.
	answerer.press(QMessageBox::No).press(QMessageBox::Yes);
	buttons[1]->click();
	EXPECT_TRUE(catcher.opened.isEmpty());
	buttons[1]->click();
	ASSERT_EQ(catcher.opened.size(), 1);
	EXPECT_EQ(catcher.opened[0], QUrl("https://example.com/help"));
	ASSERT_EQ(answerer.seen().size(), 2);
	EXPECT_EQ(answerer.seen()[0].title, "Open URL");

	// Links in information texts take the same way.
	auto *info = Find<QLabel>("errorLabel");
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(info->text(), "Info");
	// If the label opened links itself, they would bypass the scheme check and the question.
	EXPECT_FALSE(info->openExternalLinks());
	emit info->linkActivated("javascript:alert(1)");
	emit info->linkActivated("file:///etc/passwd");
	// Neither of the two schemes leads to a question, so the count stays at the 2 from the button.
	EXPECT_EQ(answerer.seen().size(), 2);
	answerer.press(QMessageBox::Yes);
	emit info->linkActivated("http://example.com/");
	EXPECT_EQ(catcher.opened.size(), 2);

	QSignalSpy refreshed(view.get(), &VYNPropertiesView::PropertiesRefreshed);
	QSignalSpy changed(view.get(), &VYNPropertiesView::Changed);
	buttonPresses = 0;
	// The callback returns true, which queues a rebuild. Pressing a button edits no setting, so
	// neither Changed nor an update follows.
	buttons[2]->click();
	EXPECT_EQ(buttonPresses, 1);
	EXPECT_EQ(refreshed.count(), 0);
	QApplication::processEvents();
	EXPECT_EQ(refreshed.count(), 1);
	EXPECT_EQ(changed.count(), 0);
	EXPECT_TRUE(updates.empty());
}

TEST_F(PropertiesViewTest, RebuildKeepsTheRelativeScrollPosition)
{
	Open([] {
		vyn_properties_t *props = vyn_properties_create();
		for (int i = 0; i < 60; i++)
			vyn_properties_add_text(props, ("t" + std::to_string(i)).c_str(), "Row", VYN_TEXT_DEFAULT);
		return props;
	});
	view->resize(300, 200);
	view->show();
	// Needed before the scroll bar is read: its range is known only after the 60 rows have been
	// laid out.
	QApplication::processEvents();
	QScrollBar *bar = view->verticalScrollBar();
	ASSERT_GT(bar->maximum(), 0);
	bar->setValue(bar->maximum() / 2);
	// Maximum plus page step is the height of the content, so this is the share of it above the
	// visible part. A value of 900 with a maximum of 1800 and a page of 200 would give 900 / 2000
	// = 0.45.
	const double relative = double(bar->value()) / (bar->maximum() + bar->pageStep());

	view->RefreshProperties();
	QApplication::processEvents();
	EXPECT_NEAR(double(bar->value()) / (bar->maximum() + bar->pageStep()), relative, 0.02);
}

TEST_F(PropertiesViewTest, TextSourceTypingChangesTheSourcesText)
{
	VYNSource text = Adopt(vyn_source_create("text_ft2_source_v2", "Words", nullptr, nullptr));
	ASSERT_TRUE(text);
	VYNData textSettings = Adopt(vyn_source_get_settings(text));
	// The source's own update function takes the place of the visual update, and there is no
	// delayed one. Typed text therefore reaches the source at once, and the check below needs no
	// wait.
	view =
	    std::make_unique<VYNPropertiesView>(textSettings, text, vyn_source_properties, nullptr, vyn_source_update);
	QApplication::processEvents();
	auto *edit = Find<QPlainTextEdit>();
	ASSERT_NE(edit, nullptr);
	EXPECT_EQ(RowLabel(edit)->text(), "Text");
	QTest::keyClicks(edit, "Hi");
	VYNData now = Adopt(vyn_source_get_settings(text));
	EXPECT_STREQ(vyn_data_get_string(now, "text"), "Hi");
	view.reset();
}

TEST_F(PropertiesViewTest, MediaAndBrowserSourcesShowTheFileOrTheAddressAsTheirLocalFileBoxSays)
{
	struct Case {
		const char *type;
		const char *box;     // the tick's text
		const char *file;    // the file row's label
		const char *address; // the other row's label
	};
	const std::vector<Case> cases = {
	    {"ffmpeg_source", "Local File", "Local File", "Input"},
	    {"browser_source", "Local file", "Local file", "URL"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		// Hides the fixture's member of the same name. Open still passes the fixture's colour
		// source to the view, while the rows come from this source through the builder and the
		// values from its settings.
		VYNSource source = Adopt(vyn_source_create(c.type, "Source", nullptr, nullptr));
		ASSERT_TRUE(source);
		settings = Adopt(vyn_source_get_settings(source));
		Open([source] { return vyn_source_properties(source); });
		auto rowLabels = [this] {
			QStringList texts;
			for (QLabel *label : FindAll<QLabel>())
				texts << label->text();
			return texts;
		};
		// Looks the box up on each call, because ticking it rebuilds the rows. Its text can equal
		// the file row's label, as with "Local File", but a check box is no QLabel and so does not
		// appear in rowLabels.
		auto localBox = [this, &c]() -> QCheckBox * {
			for (QCheckBox *box : FindAll<QCheckBox>())
				if (box->text() == c.box)
					return box;
			return nullptr;
		};
		auto expectRows = [&](bool local) {
			ASSERT_NE(localBox(), nullptr);
			EXPECT_EQ(localBox()->isChecked(), local);
			EXPECT_EQ(rowLabels().contains(c.file), local);
			EXPECT_EQ(rowLabels().contains(c.address), !local);
		};
		ASSERT_NE(localBox(), nullptr);
		// The starting state is read, not assumed. Two clicks then cover both states and the way
		// back for each type.
		const bool local = localBox()->isChecked();
		expectRows(local);
		localBox()->click();
		QApplication::processEvents();
		expectRows(!local);
		localBox()->click();
		QApplication::processEvents();
		expectRows(local);
		// Done while this round's source still exists; the next Open makes a new view.
		view.reset();
	}
}

TEST_F(PropertiesViewTest, APathTypedIntoTheImageFileFieldIsTakenAsBrowsingToIt)
{
	QTemporaryDir dir;
	QImage picture(8, 8, QImage::Format_RGB32);
	picture.fill(Qt::red);
	const QString file = dir.filePath("typed.png");
	ASSERT_TRUE(picture.save(file));
	VYNSource image = Adopt(vyn_source_create("image_source", "Picture", nullptr, nullptr));
	settings = Adopt(vyn_source_get_settings(image));
	Open([image] { return vyn_source_properties(image); });
	auto *edit = Find<QLineEdit>();
	ASSERT_NE(edit, nullptr);
	EXPECT_EQ(RowLabel(edit)->text(), "Image File");
	ASSERT_FALSE(edit->isReadOnly());

	struct Case {
		QString typed;
		QString stored; // the setting afterwards
		bool message;   // a box says why it was not taken
	};
	// The cases run in order on one field and one setting: the first stores the path, the next
	// three are refused and must leave it in place, and the last one empties it.
	const std::vector<Case> cases = {
	    {file, file, false},       {dir.filePath("missing.png"), file, true},
	    {dir.path(), file, true},  // a folder is no image file
	    {"typed.png", file, true}, // relative to nothing the user sees
	    {"", "", false},           // emptied: no file
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.typed.toStdString());
		// A new answerer for each case, so that seen counts just this case's boxes.
		ModalAnswerer answer;
		if (c.message)
			answer.pressText("OK");
		edit->setFocus();
		edit->selectAll();
		QTest::keyClicks(edit, c.typed);
		// Typing an empty string sends no key and would leave the selected text in place, so it is
		// deleted with a key of its own.
		if (c.typed.isEmpty())
			QTest::keyClick(edit, Qt::Key_Delete);
		// Return ends the input; the path is checked then, and a refused one brings up its message
		// box before this call returns.
		QTest::keyClick(edit, Qt::Key_Return);
		EXPECT_EQ(QString::fromUtf8(vyn_data_get_string(settings, "file")), c.stored);
		ASSERT_EQ(answer.seen().size(), c.message ? 1 : 0);
		if (c.message) {
			EXPECT_TRUE(answer.seen().front().text.contains(c.typed))
			    << answer.seen().front().text.toStdString();
		}
	}
	view.reset();
}

// A list with long item names fits the view's width; its row's label keeps its whole text.
TEST_F(PropertiesViewTest, LongListItemsLeaveTheLabelWhole)
{
	Open([] {
		vyn_properties_t *props = vyn_properties_create();
		vyn_property_t *list = vyn_properties_add_list(props, "level", "Page permissions", VYN_COMBO_TYPE_LIST,
							       VYN_COMBO_FORMAT_INT);
		vyn_property_list_add_int(list, "No access", 0);
		vyn_property_list_add_int(list,
					  "Advanced access (change scenes and transitions, start and stop the "
					  "replay buffer and the virtual camera)",
					  1);
		return props;
	});
	view->resize(640, 300);
	view->show();
	auto *combo = Find<QComboBox>();
	ASSERT_NE(combo, nullptr);
	QLabel *label = RowLabel(combo);
	ASSERT_NE(label, nullptr);
	ASSERT_EVENTUALLY(label->isVisible(), 5000);
	// Once the label is visible, another turn of the event loop lets the layout settle before
	// widths are compared.
	QApplication::processEvents();
	EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
	EXPECT_LE(combo->geometry().right(), view->viewport()->width());
	// The open list still shows whole names.
	EXPECT_GE(combo->view()->minimumWidth(), combo->fontMetrics().horizontalAdvance(combo->itemText(1)));
}

// A number's box is named by its row's label, also where a slider shares the row.
TEST_F(PropertiesViewTest, NumberBoxesAreNamedByTheirLabels)
{
	Open([] {
		vyn_properties_t *props = vyn_properties_create();
		vyn_properties_add_int(props, "width", "Width", 1, 100, 1);
		vyn_properties_add_int_slider(props, "opacity", "Opacity", 0, 100, 1);
		vyn_properties_add_float(props, "speed", "Speed", 0.0, 10.0, 0.1);
		return props;
	});
	std::vector<QAbstractSpinBox *> boxes;
	// The common base class covers the whole-number and the decimal boxes. The slider in the
	// "Opacity" row is not one of them, so three rows give three boxes.
	for (QAbstractSpinBox *box : FindAll<QAbstractSpinBox>())
		boxes.push_back(box);
	ASSERT_EQ(boxes.size(), 3u);
	QStringList names;
	for (QAbstractSpinBox *box : boxes) {
		QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
		ASSERT_NE(iface, nullptr);
		names << iface->text(QAccessible::Name);
	}
	// Sorted, because the test is about the names and not about the order in which the boxes are
	// found.
	names.sort();
	EXPECT_EQ(names, (QStringList{"Opacity", "Speed", "Width"}));
}
