#include "shell/controls-split-button.hpp"
#include "shell/record-button.hpp"

#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The main window as far as the controls see it: Get(), two slots, the controls layout.
class FakeMainWindow : public QWidget {
public:
	FakeMainWindow()
	{
		// One pointer for the whole program, so only one such window may exist at a time. The
		// destructor clears it for the next test.
		instance = this;
		controls = new QVBoxLayout(this);
		controls->setObjectName("buttonsVLayout");
		stream = new QPushButton("stream");
		settings = new QPushButton("settings");
		controls->addWidget(stream);
		controls->addWidget(settings);
	}
	~FakeMainWindow() override { instance = nullptr; }

	static FakeMainWindow *Get() { return instance; }
	void MainClicked() { mainClicks++; }
	void IconClicked() { iconClicks++; }

	static inline FakeMainWindow *instance = nullptr;
	QVBoxLayout *controls;
	QPushButton *stream;
	QPushButton *settings;
	int mainClicks = 0;
	int iconClicks = 0;
};

// The widget Tab moves to (widgets without tab focus in the chain are passed over).
QWidget *NextTab(QWidget *w)
{
	// Steps at least once, so the start widget is not its own answer unless the ring leads back to
	// it. It needs some widget with tab focus in the chain, or it would never end.
	do
		w = w->nextInFocusChain();
	while (!(w->focusPolicy() & Qt::TabFocus));
	return w;
}

} // namespace

TEST(ControlsSplitButton, MainAndIconButtonsCallTheMainWindow)
{
	FakeMainWindow window;
	auto *split =
	    new ControlsSplitButton("Start Replay Buffer", "replayBufferButton", &FakeMainWindow::MainClicked);
	QPushButton *main = split->mainButton();
	EXPECT_TRUE(main->isCheckable());
	EXPECT_EQ(main->property("themeID").toString(), "replayBufferButton");
	EXPECT_EQ(main->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
	EXPECT_EQ(split->iconButton(), nullptr);

	split->insert(99); // clamped: at the end
	EXPECT_EQ(window.controls->indexOf(split), 2);
	split->addIcon("Save Replay", "replayIconSmall", &FakeMainWindow::IconClicked);
	QPushButton *icon = split->iconButton();
	ASSERT_NE(icon, nullptr);
	EXPECT_EQ(icon->toolTip(), "Save Replay");
	EXPECT_EQ(icon->accessibleName(), "Save Replay");
	EXPECT_EQ(split->indexOf(icon), 1);

	main->click();
	icon->click();
	EXPECT_EQ(window.mainClicks, 1);
	EXPECT_EQ(window.iconClicks, 1);

	// A new icon replaces the old one; removing deletes it.
	QPointer<QPushButton> old = icon;
	split->addIcon("Other", "configIconSmall", &FakeMainWindow::IconClicked);
	EXPECT_TRUE(old.isNull());
	QPointer<QPushButton> current = split->iconButton();
	split->removeIcon();
	EXPECT_TRUE(current.isNull());
	EXPECT_EQ(split->iconButton(), nullptr);
}

TEST(ControlsSplitButton, InsertKeepsTheTabOrderOfTheControls)
{
	FakeMainWindow window;
	auto *split = new ControlsSplitButton("Start", "vcamButton", &FakeMainWindow::MainClicked);
	// Here the icon is there before the button is placed, while further down it is added
	// afterwards. Both orders must give main button, icon, next control.
	split->addIcon("Configure", "configIconSmall", &FakeMainWindow::IconClicked);
	split->insert(1);
	EXPECT_EQ(window.controls->indexOf(split), 1);

	EXPECT_EQ(NextTab(window.stream), split->mainButton());
	EXPECT_EQ(NextTab(split->mainButton()), split->iconButton());
	EXPECT_EQ(NextTab(split->iconButton()), window.settings);

	auto *front = new ControlsSplitButton("Front", "x", &FakeMainWindow::MainClicked);
	// A negative index is clamped to the front.
	front->insert(-5);
	EXPECT_EQ(window.controls->indexOf(front), 0);
	EXPECT_EQ(NextTab(front->mainButton()), window.stream);

	// An icon added to a placed button goes between it and the next control.
	front->addIcon("Configure", "configIconSmall", &FakeMainWindow::IconClicked);
	EXPECT_EQ(NextTab(front->mainButton()), front->iconButton());
	EXPECT_EQ(NextTab(front->iconButton()), window.stream);
}

TEST(ControlsSplitButton, IconButtonStaysSquareWithTheMainButton)
{
	FakeMainWindow window;
	auto *split = new ControlsSplitButton("Start", "x", &FakeMainWindow::MainClicked);
	split->insert(0);
	split->addIcon("Save", "y", &FakeMainWindow::IconClicked);
	window.resize(300, 200);
	// Qt holds back resize events for hidden widgets, so the window must be visible for the resize
	// below to take effect at once.
	window.show();
	ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

	split->mainButton()->resize(150, 37);
	const QSize square(37, 37);
	// The side comes from the main button's height of 37, not its width of 150. Equal minimum and
	// maximum sizes leave the layout no room to stretch the icon.
	EXPECT_EQ(split->iconButton()->minimumSize(), square);
	EXPECT_EQ(split->iconButton()->maximumSize(), square);
}

TEST(RecordButton, KeepsThePauseButtonSquare)
{
	QWidget window;
	auto *controls = new QVBoxLayout(&window);
	auto *recordingLayout = new QHBoxLayout;
	controls->addLayout(recordingLayout);
	auto *record = new RecordButton;
	recordingLayout->addWidget(record);

	// No pause button: nothing to do.
	record->resize(120, 30);
	// This window is never shown, so resize() delivers no event by itself and the test sends one.
	QResizeEvent first(QSize(120, 30), QSize());
	QCoreApplication::sendEvent(record, &first);

	auto *pause = new QPushButton;
	recordingLayout->addWidget(pause);
	record->resize(120, 33);
	// The height grows from 30 to 33, and the pause button must take 33 for both sides.
	QResizeEvent second(QSize(120, 33), QSize(120, 30));
	QCoreApplication::sendEvent(record, &second);
	EXPECT_EQ(pause->minimumSize(), QSize(33, 33));
	EXPECT_EQ(pause->maximumSize(), QSize(33, 33));
}
