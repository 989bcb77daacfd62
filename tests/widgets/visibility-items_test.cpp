/*
 * Tests list rows that show a source's name and a box to switch it on or off, and the delegate
 * that colours those rows and filters their keys. The first test runs changes from the engine to
 * the row and back, and counts signals to prove that neither side answers the other. The second
 * calls the delegate's paint directly with chosen states and reads the colours left on the row's
 * label and box. The last sends key events to the delegate's filter without showing any list.
 */
#include "shell/visibility-check-box.hpp"
#include "widgets/visibility-item-delegate.hpp"
#include "widgets/visibility-item-widget.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct VisibilityItemsTest : ::testing::Test {
	VisibilityItemsTest() { standin_reset(); }
	~VisibilityItemsTest() override
	{
		// Members are destroyed after this body has run, so the reference is dropped by hand;
		// otherwise the source would still be held during the reset and the wait.
		filter = nullptr;
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	static void CountEnable(void *data, calldata_t *) { ++*static_cast<int *>(data); }

	VYNSource filter = Adopt(vyn_source_create_private("color_source", "Colour Correction", nullptr));
};

} // namespace

TEST_F(VisibilityItemsTest, RowFollowsAndSwitchesTheSourceWithoutEchoes)
{
	VisibilityItemWidget row(filter);
	EXPECT_TRUE(row.Box()->isChecked());
	EXPECT_EQ(row.Label()->text(), "Colour Correction");
	EXPECT_EQ(row.styleSheet(), "background-color: rgba(255, 255, 255, 0);");

	int enables = 0;
	VYNSignal counter(vyn_source_get_signal_handler(filter), "enable", CountEnable, &enables);
	// Qt emits clicked for a click but not for setChecked, so this spy tells the user's switching
	// from the row's own updating.
	QSignalSpy clicks(row.Box(), &QCheckBox::clicked);

	// Switched elsewhere: the box follows without a click, so no second engine call.
	vyn_source_set_enabled(filter, false);
	EXPECT_FALSE(row.Box()->isChecked());
	EXPECT_EQ(clicks.count(), 0);
	// One signal from the call above. A count of 2 would mean that the row had sent the change
	// back to the engine.
	EXPECT_EQ(enables, 1);

	// Switched in the row: one engine call, whose signal finds the box already right.
	row.Box()->click();
	EXPECT_TRUE(vyn_source_enabled(filter));
	EXPECT_TRUE(row.Box()->isChecked());
	EXPECT_EQ(enables, 2);

	vyn_source_set_name(filter, "Sharpen");
	EXPECT_EQ(row.Label()->text(), "Sharpen");
}

TEST_F(VisibilityItemsTest, DelegatePaintsRowsInTheListsSelectionColours)
{
	QListWidget list;
	QPalette pal = list.palette();
	// Four different colours, so that each result shows which palette group and role it was taken
	// from.
	pal.setColor(QPalette::Active, QPalette::HighlightedText, QColor("#112233"));
	pal.setColor(QPalette::Active, QPalette::WindowText, QColor("#445566"));
	pal.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor("#778899"));
	pal.setColor(QPalette::Inactive, QPalette::WindowText, QColor("#aabbcc"));
	list.setPalette(pal);
	auto *delegate = new VisibilityItemDelegate(&list);
	list.setItemDelegate(delegate);
	auto *item = new QListWidgetItem(&list);
	// Attaches the row widget to the item; the delegate finds it through the list when it paints.
	SetupVisibilityItem(&list, item, filter);
	auto *row = qobject_cast<VisibilityItemWidget *>(list.itemWidget(item));
	ASSERT_NE(row, nullptr);

	QImage image(200, 30, QImage::Format_ARGB32);
	QPainter painter(&image);
	// Stands in for the view: the state passed here decides the colours, so no window has to be
	// shown or activated.
	auto paint = [&](QStyle::State state) {
		QStyleOptionViewItem option;
		option.rect = QRect(0, 0, 200, 30);
		option.state = state | QStyle::State_Enabled;
		delegate->paint(&painter, option, list.indexFromItem(item));
	};

	struct {
		QStyle::State state;
		const char *colour;
	} const cases[] = {
	    {QStyle::State_Active | QStyle::State_Selected, "#112233"},
	    {QStyle::State_Active, "#445566"},
	    {QStyle::State_Selected, "#aabbcc"}, // selected in an inactive window: no highlight colour
	};
	for (const auto &c : cases) {
		paint(c.state);
		EXPECT_EQ(row->Label()->styleSheet(), QString("color: %1;").arg(c.colour)) << c.colour;
		// The box gets its colour in the inactive group even when the row was painted as active.
		EXPECT_EQ(row->Box()->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(c.colour));
	}

	// The same state again touches nothing.
	row->Label()->setStyleSheet("color: red;");
	paint(QStyle::State_Selected);
	EXPECT_EQ(row->Label()->styleSheet(), "color: red;");
	painter.end();
}

TEST_F(VisibilityItemsTest, DelegateLeavesTabToTheList)
{
	QListWidget list;
	// Opens the protected event filter to the test and takes over the base constructors.
	struct Probe : VisibilityItemDelegate {
		using VisibilityItemDelegate::eventFilter;
		using VisibilityItemDelegate::VisibilityItemDelegate;
	} delegate(&list);

	QLineEdit editor;
	for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
		QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
		// The Qt base class uses both keys to move between editors and would return true. False
		// lets the key go on to the list.
		EXPECT_FALSE(delegate.eventFilter(&editor, &press));
	}
	// Escape in an editor is the base delegate's: it closes the editor.
	QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
	EXPECT_TRUE(delegate.eventFilter(&editor, &escape));
	QObject plain;
	// An object that is no widget cannot be an editor, so the same Escape is not taken.
	EXPECT_FALSE(delegate.eventFilter(&plain, &escape));
}
