/*
 * Exercises the small shell widgets one by one, mostly by sending mouse, wheel, key or drag events
 * straight to them and reading back values, signals and accepted flags. Each test builds its own
 * widgets on the stack, so no state passes from one to the next. Where focus or geometry matters,
 * the test shows the widget and waits for the window system first, since both settle only after
 * events have been processed. The list helpers and the plain text editor are checked by their
 * results, without input events.
 */
#include "shell/clickable-label.hpp"
#include "shell/double-slider.hpp"
#include "shell/focus-list.hpp"
#include "shell/h-scroll-area.hpp"
#include "shell/line-edit-auto-resize.hpp"
#include "shell/list-item-utils.hpp"
#include "shell/media-slider.hpp"
#include "shell/menu-button.hpp"
#include "shell/slider-ignore-click.hpp"
#include "shell/spin-box-ignore-scroll.hpp"
#include "shell/url-push-button.hpp"
#include "shell/v-scroll-area.hpp"
#include "shell/vyn-event-filter.hpp"
#include "shell/vyn-plain-text-edit.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include "harness/url-catcher.hpp"
#include <gtest/gtest.h>

namespace {

// Returns whether the widget took the wheel turn; an ignored turn goes on to the scroll area.
bool SendWheel(QWidget *target, int delta = -120)
{
	// The turn is aimed at the middle of the widget; the default delta of -120 is one notch of a
	// common wheel, towards the user.
	const QPointF pos(target->width() / 2.0, target->height() / 2.0);
	QWheelEvent wheel(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
			  Qt::NoScrollPhase, false);
	QApplication::sendEvent(target, &wheel);
	return wheel.isAccepted();
}

void SendMouse(QWidget *target, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton)
{
	// Qt leaves the released button out of the buttons still held, so a release carries none.
	// Passing Qt::NoButton with a move gives a plain hover.
	const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
	QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, Qt::NoModifier);
	QApplication::sendEvent(target, &event);
}

} // namespace

TEST(SmallWidgets, WheelChangesValueOnlyWhenFocused)
{
	QWidget window;
	auto *layout = new QVBoxLayout(&window);
	auto *other = new QLineEdit;
	auto *slider = new SliderIgnoreScroll(Qt::Horizontal);
	auto *spin = new SpinBoxIgnoreScroll(nullptr);
	slider->setRange(0, 100);
	spin->setRange(0, 100);
	// The layout hands the widgets to the window as children, so they are deleted with it.
	layout->addWidget(other);
	layout->addWidget(slider);
	layout->addWidget(spin);
	window.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
	EXPECT_EQ(slider->focusPolicy(), Qt::StrongFocus);
	EXPECT_EQ(spin->focusPolicy(), Qt::StrongFocus);

	// Activation and focus may arrive later through the event loop, so this waits until the widget
	// really has focus and returns false on a timeout.
	const auto focus = [](QWidget *w) {
		w->activateWindow();
		w->setFocus();
		return QTest::qWaitFor([w] { return w->hasFocus(); });
	};
	ASSERT_TRUE(focus(other));
	for (QWidget *w : {static_cast<QWidget *>(slider), static_cast<QWidget *>(spin)}) {
		SCOPED_TRACE(w->metaObject()->className());
		// Both start in the middle of their range, so a turn in either direction could show, and a
		// turn over one that moves the other is noticed.
		slider->setValue(50);
		spin->setValue(50);
		EXPECT_FALSE(SendWheel(w));
		EXPECT_EQ(slider->value(), 50);
		EXPECT_EQ(spin->value(), 50);

		ASSERT_TRUE(focus(w));
		SendWheel(w);
		EXPECT_NE(w->property("value").toInt(), 50);
		// Takes the focus away again, so that the next widget in the loop starts without it.
		ASSERT_TRUE(focus(other));
	}
}

TEST(SmallWidgets, DoubleSliderMapsDoublesToSteps)
{
	DoubleSlider slider;
	QSignalSpy spy(&slider, &DoubleSlider::doubleValChanged);

	// A range of 1.0 in steps of 0.3 gives 3.33 steps, cut to 3 whole ones. Position 3 therefore
	// stands for 0.9, and the upper limit of 1.0 cannot be reached.
	slider.SetDoubleConstraints(0.0, 1.0, 0.3, 0.5);
	EXPECT_EQ(slider.minimum(), 0);
	EXPECT_EQ(slider.maximum(), 3);
	EXPECT_EQ(slider.singleStep(), 1);
	EXPECT_EQ(slider.value(), 2); // 1.67 rounded

	slider.setValue(3);
	ASSERT_FALSE(spy.isEmpty());
	EXPECT_NEAR(spy.last().at(0).toDouble(), 0.9, 1e-9);

	struct Case {
		double min, max, step, value;
		int position;
	};
	const Case cases[] = {
	    {-1.0, 1.0, 0.5, -0.25, 2}, // -0.25 is 1.5 steps: half away from zero
	    {-1.0, 1.0, 0.5, -0.75, 1}, // 0.5 steps rounds up to 1
	    {10.0, 20.0, 2.5, 20.0, 4},
	};
	// Positions count steps from the minimum: -0.25 lies 0.75 above -1.0, which is 1.5 steps of
	// 0.5 and rounds to 2.
	for (const Case &c : cases) {
		slider.SetDoubleConstraints(c.min, c.max, c.step, c.value);
		EXPECT_EQ(slider.value(), c.position) << c.value;
	}
	slider.SetDoubleConstraints(10.0, 20.0, 2.5, 10.0);
	slider.setValue(1);
	// One step above the minimum: 10.0 + 1 * 2.5.
	EXPECT_NEAR(spy.last().at(0).toDouble(), 12.5, 1e-9);
}

TEST(SmallWidgets, MediaSliderReportsHoverAndIgnoresWheelAndArrows)
{
	MediaSlider slider;
	slider.setOrientation(Qt::Horizontal);
	slider.setRange(0, 1024);
	slider.resize(200, 20);
	QSignalSpy hovered(&slider, &MediaSlider::mediaSliderHovered);

	// The slider is 200 pixels wide for 1024 units, so x = 100 reports 512. Positions beyond
	// either end, such as 250 and -5, are held to the range.
	for (const auto &[x, expected] :
	     std::vector<std::pair<double, int>>{{0, 0}, {100, 512}, {250, 1024}, {-5, 0}}) {
		SendMouse(&slider, QEvent::MouseMove, QPointF(x, 10), Qt::NoButton);
		ASSERT_FALSE(hovered.isEmpty());
		EXPECT_EQ(hovered.last().at(0).toInt(), expected) << x;
	}

	// These are the buttons whose press makes the slider jump to the pointer instead of moving by
	// a page.
	EXPECT_EQ(slider.style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons),
		  int(Qt::LeftButton | Qt::MiddleButton));
	// Without tracking, Qt delivers moves only while a button is down. The moves above were sent
	// directly and would not reveal a missing setting.
	EXPECT_TRUE(slider.hasMouseTracking());

	slider.show();
	slider.activateWindow();
	slider.setFocus();
	ASSERT_TRUE(QTest::qWaitFor([&] { return slider.hasFocus(); }));
	slider.setValue(500);
	SendWheel(&slider);
	QTest::keyClick(&slider, Qt::Key_Up);
	QTest::keyClick(&slider, Qt::Key_Down);
	EXPECT_EQ(slider.value(), 500);
	// Right still changes the value, which shows that keys do reach the slider and that Up and
	// Down were really ignored.
	QTest::keyClick(&slider, Qt::Key_Right);
	EXPECT_NE(slider.value(), 500);
}

TEST(SmallWidgets, SliderIgnoreClickMovesOnlyByItsHandle)
{
	SliderIgnoreClick slider(Qt::Horizontal);
	slider.setRange(0, 100);
	slider.setValue(0);
	slider.resize(300, 30);
	slider.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));

	// QSlider's own initStyleOption is protected, so the option is filled by hand. It must match
	// the slider's range, value and size, or the style would place the handle elsewhere than on
	// the widget.
	QStyleOptionSlider option;
	option.initFrom(&slider);
	option.orientation = Qt::Horizontal;
	option.minimum = 0;
	option.maximum = 100;
	option.sliderPosition = 0;
	option.sliderValue = 0;
	const QRect handle =
	    slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
	const QPointF onHandle = handle.center();

	// A click and a drag that start on the groove leave the value.
	SendMouse(&slider, QEvent::MouseButtonPress, QPointF(250, onHandle.y()));
	SendMouse(&slider, QEvent::MouseMove, QPointF(280, onHandle.y()));
	SendMouse(&slider, QEvent::MouseButtonRelease, QPointF(280, onHandle.y()));
	EXPECT_EQ(slider.value(), 0);

	SendMouse(&slider, QEvent::MouseButtonPress, onHandle);
	SendMouse(&slider, QEvent::MouseMove, onHandle + QPointF(150, 0));
	SendMouse(&slider, QEvent::MouseButtonRelease, onHandle + QPointF(150, 0));
	// Dragging 150 of 300 pixels covers about half the range; the low bound of 30 leaves room for
	// the metrics of different styles.
	EXPECT_GT(slider.value(), 30);
}

// Each area scrolls in one direction and caps its content in the other: the horizontal one limits
// the height, the vertical one the width. The content's minimum of 1000 exceeds the viewport only
// along the scrolling direction.
TEST(SmallWidgets, ScrollAreasLimitTheirContentToTheViewport)
{
	HScrollArea horizontal;
	auto *wide = new QWidget;
	wide->setMinimumSize(1000, 10);
	horizontal.setWidget(wide);
	horizontal.setWidgetResizable(true);
	horizontal.resize(300, 150);
	horizontal.show();

	VScrollArea vertical;
	auto *tall = new QWidget;
	tall->setMinimumSize(10, 1000);
	vertical.setWidget(tall);
	vertical.setWidgetResizable(true);
	vertical.resize(150, 300);
	vertical.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&vertical));

	EXPECT_EQ(wide->maximumHeight(), horizontal.viewport()->height());
	EXPECT_EQ(tall->maximumWidth(), vertical.viewport()->width());
	// The cap has to follow a later resize, so both areas shrink across their scrolling direction
	// and the same comparison is made again.
	horizontal.resize(300, 120);
	vertical.resize(120, 300);
	QCoreApplication::processEvents();
	EXPECT_EQ(wide->maximumHeight(), horizontal.viewport()->height());
	EXPECT_EQ(tall->maximumWidth(), vertical.viewport()->width());
}

// On a button 200 pixels wide, a press at x = 180 opens the menu and one at 150 is an ordinary
// click, so the border lies somewhere between. Return and Enter click; Space and Down open the
// menu.
TEST(SmallWidgets, MenuButtonOpensItsMenuOnlyFromTheRightEdgeOrKeys)
{
	MenuButton button;
	QMenu menu;
	menu.addAction("entry");
	button.setMenu(&menu);
	button.resize(200, 30);
	button.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

	int menuShown = 0;
	QObject::connect(&menu, &QMenu::aboutToShow, [&] {
		menuShown++;
		// Closes the menu as soon as the event loop runs again, so that an open popup does not
		// hold up the following steps. The signal comes before the menu is visible, too early to
		// close it directly.
		QTimer::singleShot(0, &menu, &QMenu::close);
	});
	QSignalSpy clicked(&button, &QPushButton::clicked);

	SendMouse(&button, QEvent::MouseButtonPress, QPointF(180, 15));
	EXPECT_EQ(menuShown, 1);
	EXPECT_EQ(clicked.count(), 0);

	SendMouse(&button, QEvent::MouseButtonPress, QPointF(150, 15));
	EXPECT_TRUE(button.isDown());
	SendMouse(&button, QEvent::MouseButtonRelease, QPointF(150, 15));
	EXPECT_EQ(clicked.count(), 1);
	EXPECT_EQ(menuShown, 1);

	QTest::keyClick(&button, Qt::Key_Return);
	QTest::keyClick(&button, Qt::Key_Enter);
	// One mouse click plus Return and Enter. The menu count below is likewise one press at the
	// edge plus Space and Down.
	EXPECT_EQ(clicked.count(), 3);
	QTest::keyClick(&button, Qt::Key_Space);
	QTest::keyClick(&button, Qt::Key_Down);
	EXPECT_EQ(menuShown, 3);
	EXPECT_EQ(clicked.count(), 3);
}

// The press alone opens the target, as no release is sent. With no target set, a press opens
// nothing.
TEST(SmallWidgets, UrlPushButtonOpensItsTarget)
{
	UrlCatcher catcher({"vyntest"});

	UrlPushButton button;
	button.resize(100, 30);
	SendMouse(&button, QEvent::MouseButtonPress, QPointF(10, 10));
	EXPECT_TRUE(catcher.opened.isEmpty());

	// Set by property name, as a form would do; the getter and the tooltip must both follow.
	button.setProperty("targetUrl", QUrl("vyntest://host/page"));
	EXPECT_EQ(button.targetUrl(), QUrl("vyntest://host/page"));
	EXPECT_EQ(button.toolTip(), "vyntest://host/page");
	SendMouse(&button, QEvent::MouseButtonPress, QPointF(10, 10));
	EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl("vyntest://host/page")});
}

TEST(SmallWidgets, ClickableLabelAndEventFilter)
{
	ClickableLabel label("text");
	QSignalSpy clicked(&label, &ClickableLabel::clicked);
	SendMouse(&label, QEvent::MouseButtonPress, QPointF(1, 1));
	EXPECT_EQ(clicked.count(), 1);

	QList<QEvent::Type> seen;
	// The callback's return value decides the fate of the event: true stops it, false lets the
	// label have it. Here only presses are stopped.
	VYNEventFilter filter([&](QObject *obj, QEvent *event) {
		EXPECT_EQ(obj, &label);
		seen.append(event->type());
		return event->type() == QEvent::MouseButtonPress;
	});
	label.installEventFilter(&filter);
	SendMouse(&label, QEvent::MouseButtonPress, QPointF(1, 1));
	SendMouse(&label, QEvent::MouseButtonRelease, QPointF(1, 1));
	EXPECT_EQ(clicked.count(), 1); // the press was stopped by the filter
	EXPECT_TRUE(seen.contains(QEvent::MouseButtonPress));
	EXPECT_TRUE(seen.contains(QEvent::MouseButtonRelease));
}

// Typing into a full editor is refused, while longer inserted text is accepted first and then cut.
// The steps depend on each other, since each starts from the text and cursor that the previous one
// left.
TEST(SmallWidgets, LineEditAutoResizeKeepsToItsLimit)
{
	LineEditAutoResize edit;
	edit.setMaxLength(200);
	EXPECT_EQ(edit.property("maxLength").toInt(), 200);
	edit.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
	edit.setFocus();

	const QString full(200, 'a');
	edit.setPlainText(full);
	edit.moveCursor(QTextCursor::End);

	QTest::keyClick(&edit, Qt::Key_B);
	EXPECT_EQ(edit.toPlainText(), full);

	QTest::keyClick(&edit, Qt::Key_Backspace);
	EXPECT_EQ(edit.toPlainText().length(), 199);
	// With 199 characters there is room for one more: "b" fills the last place and "c" is refused.
	QTest::keyClick(&edit, Qt::Key_B);
	QTest::keyClick(&edit, Qt::Key_C);
	EXPECT_EQ(edit.toPlainText(), QString(199, 'a') + "b");

	// A letter replacing a selection is typed; the length stays at the limit.
	edit.moveCursor(QTextCursor::Start);
	// Selects the first character, so "z" replaces it and the total is 1 + 198 + 1 = 200.
	edit.moveCursor(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
	QTest::keyClick(&edit, Qt::Key_Z);
	EXPECT_EQ(edit.toPlainText(), "z" + QString(198, 'a') + "b");

	// Pasted text is cut back to the limit.
	edit.clear();
	edit.insertPlainText(QString(250, 'x'));
	EXPECT_EQ(edit.toPlainText(), QString(200, 'x'));
	// The cursor must sit at the end of the shortened text, not at position 250, which no longer
	// exists.
	EXPECT_EQ(edit.textCursor().position(), 200);
}

TEST(SmallWidgets, LineEditAutoResizeReturnSendsInsteadOfBreakingTheLine)
{
	LineEditAutoResize edit;
	edit.setMaxLength(200);
	edit.show();
	edit.setFocus();
	QSignalSpy returned(&edit, &LineEditAutoResize::returnPressed);

	edit.setPlainText("hello");
	edit.moveCursor(QTextCursor::End);
	QTest::keyClick(&edit, Qt::Key_Return);
	EXPECT_EQ(returned.count(), 1);
	EXPECT_EQ(edit.toPlainText(), "hello");

	// Enter on the keypad is the way to a line break: it inserts one and does not emit
	// returnPressed, so the count stays at 1.
	QTest::keyClick(&edit, Qt::Key_Enter, Qt::KeypadModifier);
	EXPECT_EQ(returned.count(), 1);
	EXPECT_EQ(edit.toPlainText(), "hello\n");
}

TEST(SmallWidgets, LineEditAutoResizeGrowsWithItsDocumentAndTakesPostedText)
{
	LineEditAutoResize edit;
	edit.resize(200, 300);
	edit.show();
	// Posted text arrives through the event queue, so the editor is still empty until the events
	// are processed.
	edit.PostPlainText("posted");
	EXPECT_EQ(edit.toPlainText(), "");
	QCoreApplication::processEvents();
	EXPECT_EQ(edit.toPlainText(), "posted");

	const QMargins m = edit.contentsMargins();
	// The maximum height is the document's height plus the top and bottom margins, cut to a whole
	// pixel. The test repeats the same sum, because the real numbers depend on the font.
	const int oneLine = int(edit.document()->size().height() + m.top() + m.bottom());
	EXPECT_EQ(edit.maximumHeight(), oneLine);
	edit.setPlainText("one\ntwo\nthree");
	EXPECT_EQ(edit.maximumHeight(), int(edit.document()->size().height() + m.top() + m.bottom()));
	EXPECT_GT(edit.maximumHeight(), oneLine);
}

// Makes the protected handler callable, so that the test can pass in a drag event without a real
// drag.
struct DragTestList : FocusList {
	using FocusList::dragMoveEvent;
};

TEST(SmallWidgets, FocusListReportsFocusAndRefusesNoOpDrops)
{
	DragTestList list;
	list.addItems({"zero", "one", "two"});
	list.setDragDropMode(QAbstractItemView::DragDrop);
	list.resize(200, 300);
	QSignalSpy gotFocus(&list, &FocusList::GotFocus);
	list.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

	list.activateWindow();
	list.setFocus();
	ASSERT_TRUE(QTest::qWaitFor([&] { return gotFocus.count() > 0; }));

	// Simulates dragging the current row to a position and tells whether the list would take the
	// drop. The event starts out accepted, so false means that the handler turned it down. The
	// caller of mimeData owns the result, hence the unique_ptr.
	const auto dragTo = [&](QPoint pos) {
		std::unique_ptr<QMimeData> mime(list.model()->mimeData({list.model()->index(list.currentRow(), 0)}));
		QDragMoveEvent event(pos, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
		event.setAccepted(true);
		list.dragMoveEvent(&event);
		return event.isAccepted();
	};
	const auto rowCenter = [&](int row) { return list.visualItemRect(list.item(row)).center(); };
	const QPoint belowRows(10, list.visualItemRect(list.item(2)).bottom() + 40);

	// Row 1 put in front of row 2 stays where it is, so the drop is refused; moving it to row 0
	// changes the order and is allowed.
	list.setCurrentRow(1);
	EXPECT_FALSE(dragTo(rowCenter(2)));
	EXPECT_TRUE(dragTo(rowCenter(0)));

	// Row 2 is already last, so dropping it below the rows would change nothing.
	list.setCurrentRow(2);
	EXPECT_FALSE(dragTo(belowRows));
	EXPECT_TRUE(dragTo(rowCenter(0)));
}

TEST(SmallWidgets, ListItemUtilitiesDeleteItemWidgets)
{
	QListWidget list;
	// A QPointer turns null once its widget is destroyed. No events are processed in this test, so
	// the helpers must delete the widgets at once rather than with deleteLater.
	QList<QPointer<QWidget>> widgets;
	for (int i = 0; i < 4; i++) {
		auto *item = new QListWidgetItem(QString::number(i), &list);
		auto *w = new QWidget;
		list.setItemWidget(item, w);
		widgets.append(w);
	}

	QListWidgetItem *taken = TakeListItem(&list, 1);
	ASSERT_NE(taken, nullptr);
	EXPECT_EQ(taken->text(), "1");
	EXPECT_TRUE(widgets[1].isNull());
	EXPECT_EQ(list.count(), 3);
	// A taken item no longer belongs to the list, so the caller deletes it.
	delete taken;

	// Items "0", "2" and "3" are left, so row 0 is still item "0". The null item is ignored, which
	// leaves 2 of 3.
	DeleteListItem(&list, list.item(0));
	DeleteListItem(&list, nullptr);
	EXPECT_TRUE(widgets[0].isNull());
	EXPECT_EQ(list.count(), 2);

	// Clearing is tried with a current row set, and must delete the widgets of both remaining
	// items.
	list.setCurrentRow(1);
	ClearListWidget(&list);
	EXPECT_EQ(list.count(), 0);
	EXPECT_TRUE(widgets[2].isNull());
	EXPECT_TRUE(widgets[3].isNull());
}

// With false as second argument the editor sets no style sheet of its own and keeps the inherited
// font; by default it takes the system's fixed font. The white-space rule applies to font
// elements, so the text below is wrapped in one; HTML would otherwise fold the four blanks into
// one.
TEST(SmallWidgets, PlainTextEditFonts)
{
	VYNPlainTextEdit inherited(nullptr, false);
	EXPECT_TRUE(inherited.styleSheet().isEmpty());
	EXPECT_EQ(inherited.document()->defaultStyleSheet(), "font { white-space: pre; }");

	VYNPlainTextEdit fixed;
	const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
	EXPECT_EQ(fixed.styleSheet(),
		  QString("font-family: %1; font-size: %2pt;").arg(font.family()).arg(font.pointSize()));

	// Runs of blanks in inserted rich text survive.
	fixed.appendHtml("<font>a    b</font>");
	EXPECT_EQ(fixed.toPlainText(), "a    b");
}
