/*
 * Tests two property editors, the editable list and the frame rate, through the widgets a user
 * would touch, and checks most actions by what they leave in the settings data. OpenList and
 * OpenRates build a property set, open it in the fixture's view and return the editor's widget,
 * while Stored and StoredRate read the settings back. Values the editor should start with have to
 * be stored before the view opens. Answers to dialogs and menus have to be queued in a
 * ModalAnswerer before the click that opens them.
 */
#include "properties-fixture.hpp"

#include "source-dialogs/editable-item-dialog.hpp"
#include "source-dialogs/vyn-frame-rate-property-widget.hpp"

#include "harness/modal-answerer.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>

namespace {

struct Entry {
	std::string value;
	bool selected;
	bool hidden;
};

// Reads the array back in stored order. Each text is copied into a std::string, so the entries
// stay valid after the data handles go out of scope.
std::vector<Entry> Stored(vyn_data_t *settings, const char *name)
{
	std::vector<Entry> entries;
	VYNDataArray array = Adopt(vyn_data_get_array(settings, name));
	for (size_t i = 0; i < vyn_data_array_count(array); i++) {
		VYNData e = Adopt(vyn_data_array_item(array, i));
		entries.push_back({vyn_data_get_string(e, "value"), vyn_data_get_bool(e, "selected"),
				   vyn_data_get_bool(e, "hidden")});
	}
	return entries;
}

// Drops the flags, so that order and content can be compared in one go.
std::vector<std::string> Values(const std::vector<Entry> &entries)
{
	std::vector<std::string> values;
	for (const Entry &e : entries)
		values.push_back(e.value);
	return values;
}

} // namespace

class EditableListTest : public PropertiesViewTest {
protected:
	// Stores the entries first and then opens a view whose property has the same name, "files", as
	// the settings key; that shared name is what ties the editor to the data.
	QListWidget *OpenList(vyn_editable_list_type kind, std::initializer_list<Entry> entries)
	{
		VYNDataArray array = Adopt(vyn_data_array_create());
		for (const Entry &e : entries) {
			VYNData item = Adopt(vyn_data_create());
			vyn_data_set_string(item, "value", e.value.c_str());
			vyn_data_set_bool(item, "selected", e.selected);
			vyn_data_set_bool(item, "hidden", e.hidden);
			vyn_data_array_push_back(array, item);
		}
		vyn_data_set_array(settings, "files", array);
		Open([kind] {
			vyn_properties_t *props = vyn_properties_create();
			vyn_properties_add_editable_list(props, "files", "Files", kind, "*.png", "/tmp");
			return props;
		});
		return Find<QListWidget>();
	}
	// Buttons are told apart by their themeID property. The result is null when no button carries
	// the given one.
	QPushButton *Button(const char *themeID)
	{
		for (QPushButton *button : FindAll<QPushButton>())
			if (button->property("themeID").toString() == themeID)
				return button;
		return nullptr;
	}
	// Clears the old selection first, so exactly the given rows end up selected. Each row must
	// exist, as item() returns null for one outside the list.
	void Select(QListWidget *list, std::initializer_list<int> rows)
	{
		list->clearSelection();
		for (int row : rows)
			list->item(row)->setSelected(true);
	}
};

TEST_F(EditableListTest, RemoveAndMoveStoreTheWholeListKeepingHiddenEntries)
{
	QListWidget *list = OpenList(
	    VYN_EDITABLE_LIST_TYPE_STRINGS,
	    {{"a", false, false}, {"b", true, false}, {"c", false, true}, {"d", true, false}, {"e", false, false}});
	ASSERT_NE(list, nullptr);
	EXPECT_EQ(list->count(), 5);
	// A hidden entry keeps its row, so row numbers still match positions in the stored array.
	EXPECT_TRUE(list->item(2)->isHidden());
	EXPECT_EQ(list->selectedItems().size(), 2);
	for (const char *id :
	     {"addIconSmall", "removeIconSmall", "configIconSmall", "upArrowIconSmall", "downArrowIconSmall"}) {
		ASSERT_NE(Button(id), nullptr) << id;
		EXPECT_TRUE(Button(id)->property("toolButton").toBool());
	}

	// The stored flags have already selected "b" and "d", so these two go, while the hidden "c"
	// stays along with its flag.
	Button("removeIconSmall")->click();
	const std::vector<Entry> afterRemove = Stored(settings, "files");
	EXPECT_EQ(Values(afterRemove), (std::vector<std::string>{"a", "c", "e"}));
	EXPECT_TRUE(afterRemove[1].hidden);

	// Up: a block at the top stays; a block further down moves up by one row and stays selected.
	Select(list, {0, 1});
	Button("upArrowIconSmall")->click();
	EXPECT_EQ(Values(Stored(settings, "files")), (std::vector<std::string>{"a", "c", "e"}));
	// Rows 1 and 2 of a, c, e are "c" and "e"; both move up one row and "a" drops below them.
	Select(list, {1, 2});
	Button("upArrowIconSmall")->click();
	EXPECT_EQ(Values(Stored(settings, "files")), (std::vector<std::string>{"c", "e", "a"}));
	EXPECT_TRUE(list->item(0)->isSelected());
	EXPECT_TRUE(list->item(1)->isSelected());
	EXPECT_FALSE(list->item(2)->isSelected());

	// The last row has nowhere to go, so moving it down changes nothing. Row 0, tried next, swaps
	// "c" with "e".
	Select(list, {2});
	Button("downArrowIconSmall")->click();
	EXPECT_EQ(Values(Stored(settings, "files")), (std::vector<std::string>{"c", "e", "a"}));
	Select(list, {0});
	Button("downArrowIconSmall")->click();
	EXPECT_EQ(Values(Stored(settings, "files")), (std::vector<std::string>{"e", "c", "a"}));

	// Dragging is a model move and is stored at once.
	list->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0);
	// The move took "a" from row 2 to the front of e, c, a.
	EXPECT_EQ(Values(Stored(settings, "files")), (std::vector<std::string>{"a", "e", "c"}));
	EXPECT_GE(visualUpdates.size(), 5u);
}

TEST_F(EditableListTest, AddAndEditGoThroughTheEntryDialog)
{
	QListWidget *list = OpenList(VYN_EDITABLE_LIST_TYPE_STRINGS, {{"one", false, false}});
	ModalAnswerer answerer;
	// Starts as true, so the check below also fails if the dialog never opened.
	bool browse = true;
	answerer.then([&](QWidget *w) {
		auto *dialog = qobject_cast<EditableItemDialog *>(w);
		ASSERT_NE(dialog, nullptr);
		browse = !dialog->findChildren<QPushButton *>().isEmpty() &&
			 dialog->findChildren<QPushButton *>().first()->text() == "Browse";
		dialog->findChild<QLineEdit *>()->setText("two");
		dialog->accept();
	});
	// The answer is queued beforehand because click() returns only once the modal dialog has been
	// closed.
	Button("addIconSmall")->click();
	EXPECT_FALSE(browse);
	EXPECT_EQ(answerer.seen().at(0).title, "Add entry to 'Files'");
	EXPECT_EQ(Values(Stored(settings, "files")), (std::vector<std::string>{"one", "two"}));

	// An emptied text or a cancel changes nothing.
	Select(list, {0});
	// Answers are used in the order they are queued: the first click below gets the emptied text,
	// the second the cancel.
	answerer.then([](QWidget *w) {
		w->findChild<QLineEdit *>()->clear();
		qobject_cast<QDialog *>(w)->accept();
	});
	answerer.reject();
	Button("configIconSmall")->click();
	Button("configIconSmall")->click();
	EXPECT_EQ(Values(Stored(settings, "files")), (std::vector<std::string>{"one", "two"}));
	EXPECT_EQ(list->item(0)->text(), "one");
}

TEST_F(EditableListTest, FilesAndAddressesOfferThreeWaysToAdd)
{
	// The entry is stored as selected, so the edit button has something to work on.
	OpenList(VYN_EDITABLE_LIST_TYPE_FILES_AND_URLS, {{"https://a.example/", true, false}});
	ModalAnswerer answerer;
	QStringList entries;
	answerer.then([&](QWidget *w) {
		auto *menu = qobject_cast<QMenu *>(w);
		ASSERT_NE(menu, nullptr);
		for (QAction *action : menu->actions())
			entries << action->text();
		// Closed without a choice, so the add click ends here and the next answer is left for the
		// edit dialog.
		menu->close();
	});
	bool browse = false;
	// Unlike the dialog for plain strings, the one for this kind of list must offer a Browse
	// button.
	answerer.then([&](QWidget *w) {
		for (QPushButton *b : w->findChildren<QPushButton *>())
			browse = browse || b->text() == "Browse";
		qobject_cast<QDialog *>(w)->reject();
	});
	Button("addIconSmall")->click();
	EXPECT_EQ(entries, (QStringList{"Add Files", "Add Directory", "Add Path/URL"}));
	Button("configIconSmall")->click();
	EXPECT_TRUE(browse);
}

class FrameRateTest : public PropertiesViewTest {
protected:
	// Ranges are pairs of minimum and maximum. Option texts are captured as bare pointers, so
	// callers should pass string literals that outlive the view.
	VYNFrameRatePropertyWidget *OpenRates(std::vector<VYNFrameRatePropertyWidget::Range> ranges,
					      std::vector<std::pair<const char *, const char *>> options = {})
	{
		Open([ranges, options] {
			vyn_properties_t *props = vyn_properties_create();
			vyn_property_t *p = vyn_properties_add_frame_rate(props, "fps", "FPS");
			for (const auto &[min, max] : ranges)
				vyn_property_frame_rate_fps_range_add(p, min, max);
			for (const auto &[name, description] : options)
				vyn_property_frame_rate_option_add(p, name, description);
			return props;
		});
		return Find<VYNFrameRatePropertyWidget>();
	}
	// Stores an empty object first, so that there is an item called "fps" to look up and fill.
	// With an option name, the rate can be 0/0, as the option is what counts.
	void StoreRate(uint32_t num, uint32_t den, const char *option = nullptr)
	{
		VYNData empty = Adopt(vyn_data_create());
		vyn_data_set_obj(settings, "fps", empty);
		vyn_data_item_t *item = vyn_data_item_byname(settings, "fps");
		vyn_data_item_set_frames_per_second(item, {num, den}, option);
		vyn_data_item_release(&item);
	}
	// Copies the option name before the item is released, and gives an empty string where no
	// option is stored.
	media_frames_per_second StoredRate(std::string *option = nullptr)
	{
		media_frames_per_second rate{0, 0};
		const char *opt = nullptr;
		vyn_data_item_t *item = vyn_data_item_byname(settings, "fps");
		vyn_data_item_get_frames_per_second(item, &rate, &opt);
		if (option)
			*option = opt ? opt : "";
		vyn_data_item_release(&item);
		return rate;
	}
	// Matches the start of the text, so "FPS:" does not find the "Max FPS:" label. Returns null if
	// nothing matches, which callers check before they read the text.
	static QLabel *Info(QWidget *w, const QString &prefix)
	{
		for (QLabel *label : w->findChildren<QLabel *>())
			if (label->text().startsWith(prefix))
				return label;
		return nullptr;
	}
	static QStringList Texts(QComboBox *combo)
	{
		QStringList texts;
		for (int i = 0; i < combo->count(); i++)
			texts << combo->itemText(i);
		return texts;
	}
};

TEST_F(FrameRateTest, CommonRatesAreTheOnesTheRangesAdmitPlusTheLimits)
{
	VYNFrameRatePropertyWidget *w = OpenRates({{{1, 1}, {60, 1}}});
	ASSERT_NE(w, nullptr);
	// A blank entry comes first, then the rates from high to low. The maximum, 60, is also a
	// common rate and is listed once; the minimum, 1, is there only because it is a limit.
	EXPECT_EQ(Texts(w->CommonRateCombo()),
		  (QStringList{"", "60", "59.94", "50", "48", "30", "29.97", "25", "24", "23.976", "1"}));
	// Nothing stored: the row is marked and nothing is written.
	EXPECT_EQ(RowLabel(w)->objectName(), "errorLabel");
	EXPECT_FALSE(vyn_data_has_user_value(settings, "fps"));

	// A range maximum just below a common rate offers that name with the range's own rate.
	w = OpenRates({{{1, 1}, {5994, 100}}});
	// The usual 60000/1001 is about 59.94006 and lies just above this maximum of 59.94, so an
	// exact comparison would drop the entry.
	const int idx = w->CommonRateCombo()->findText("59.94");
	ASSERT_GE(idx, 0);
	const auto rate = w->CommonRateCombo()->itemData(idx).value<media_frames_per_second>();
	EXPECT_EQ(rate.numerator, 5994u);
	EXPECT_EQ(rate.denominator, 100u);
}

TEST_F(FrameRateTest, ChoosingASimpleRateStoresItAndFillsTheFraction)
{
	// With minimum and maximum equal, one rate is left, and it is listed once beside the blank
	// entry.
	VYNFrameRatePropertyWidget *w = OpenRates({{{30000, 1001}, {30000, 1001}}});
	EXPECT_EQ(Texts(w->CommonRateCombo()), (QStringList{"", "29.97"}));
	w->CommonRateCombo()->setCurrentIndex(1);
	const media_frames_per_second rate = StoredRate();
	EXPECT_EQ(rate.numerator, 30000u);
	EXPECT_EQ(rate.denominator, 1001u);
	EXPECT_EQ(w->NumeratorSpin()->value(), 30000);
	EXPECT_EQ(w->DenominatorSpin()->value(), 1001);
	EXPECT_EQ(RowLabel(w)->objectName(), "");
	// The combo box and both spin boxes changed, yet the one choice counts as a single update.
	EXPECT_EQ(visualUpdates.size(), 1u);
}

TEST_F(FrameRateTest, TypedFractionsSelectTheMatchingCommonRate)
{
	StoreRate(30, 1);
	// The two ranges leave a gap between 120 and 200.
	VYNFrameRatePropertyWidget *w = OpenRates({{{1, 1}, {120, 1}}, {{200, 1}, {240, 1}}});
	EXPECT_EQ(w->ModeCombo()->currentIndex(), 0);
	EXPECT_EQ(w->CommonRateCombo()->currentText(), "30");

	// Index 1 is the mode for typed fractions; index 0, seen above, is the one with common rates.
	w->ModeCombo()->setCurrentIndex(1);
	EXPECT_EQ(w->PageStack()->currentIndex(), 1);
	w->NumeratorSpin()->setValue(60);
	EXPECT_EQ(w->CommonRateCombo()->currentText(), "60");
	EXPECT_EQ(StoredRate().numerator, 60u);
	w->NumeratorSpin()->setValue(61);
	// No common rate equals 61/1, so the combo box goes back to its blank entry at index 0.
	EXPECT_EQ(w->CommonRateCombo()->currentIndex(), 0);

	// Choosing a range only changes the limits shown.
	const size_t updatesBefore = visualUpdates.size();
	w->RangeCombo()->setCurrentIndex(1);
	EXPECT_EQ(visualUpdates.size(), updatesBefore);
	ASSERT_NE(Info(w, "Max FPS:"), nullptr);
	EXPECT_EQ(Info(w, "Max FPS:")->text(), "Max FPS: 240/1");
	// 61/1 is inside the first range, so the row is not marked.
	EXPECT_EQ(RowLabel(w)->objectName(), "");
}

TEST_F(FrameRateTest, StoredOptionSelectsItAndChoosingItAgainChangesNothing)
{
	StoreRate(0, 0, "match");
	VYNFrameRatePropertyWidget *w = OpenRates({{{1, 1}, {60, 1}}}, {{"match", "Match Output"}, {"any", "Any"}});
	EXPECT_EQ(w->ModeCombo()->currentText(), "Match Output");
	// Options share page 2, after the pages for common rates and typed fractions.
	EXPECT_EQ(w->PageStack()->currentIndex(), 2);
	EXPECT_EQ(RowLabel(w)->objectName(), "");

	// Found by its description "Any", but the settings hold the name "any".
	w->ModeCombo()->setCurrentIndex(w->ModeCombo()->findText("Any"));
	std::string option;
	StoredRate(&option);
	EXPECT_EQ(option, "any");
	EXPECT_EQ(visualUpdates.size(), 1u);
}

TEST_F(FrameRateTest, AutoSelectedRateIsWhatTheInfoShows)
{
	StoreRate(30, 1);
	vyn_data_item_t *item = vyn_data_item_byname(settings, "fps");
	// The stored rate remains 30/1 beside this automatic one, and the info labels must show the
	// automatic 25/1.
	vyn_data_item_set_autoselect_frames_per_second(item, {25, 1}, nullptr);
	vyn_data_item_release(&item);
	VYNFrameRatePropertyWidget *w = OpenRates({{{1, 1}, {60, 1}}});
	ASSERT_NE(Info(w, "FPS:"), nullptr);
	EXPECT_EQ(Info(w, "FPS:")->text(), "FPS: 25");
	ASSERT_NE(Info(w, "Frame Interval:"), nullptr);
	// The interval is 1000 ms divided by 25, which is 40 ms. The number and its unit are joined by
	// a no-break space, so a plain space here would not match.
	EXPECT_EQ(Info(w, "Frame Interval:")->text(), QString::fromUtf8("Frame Interval: 40\u00a0ms"));
}
