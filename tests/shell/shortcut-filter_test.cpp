#include "shell/shortcut-filter.hpp"

#include "shell/vyn-event-filter.hpp"

#include <standin-control.h>

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Injected {
	uint32_t modifiers;
	uint32_t key;
	bool pressed;
	bool operator==(const Injected &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Injected &e)
{
	return os << "{mods 0x" << std::hex << e.modifiers << ", key 0x" << e.key << std::dec << ", "
		  << (e.pressed ? "press" : "release") << "}";
}

std::vector<Injected> InjectedEvents()
{
	std::vector<standin_injected_event> raw(standin_injected_events(nullptr, 0));
	standin_injected_events(raw.data(), raw.size());
	std::vector<Injected> out;
	for (const auto &e : raw)
		out.push_back({e.combination.modifiers, e.combination.key, e.pressed});
	return out;
}

class ShortcutFilterTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		standin_reset();
		// The callback holds a pointer to this fixture and reads the flag at each call, so a test
		// can change it midway. TearDown clears the callback before the fixture goes away.
		SetShortcutFilterFocusSource([this] { return whileActive; });
		window.installEventFilter(filter.get());
		dialog.installEventFilter(filter.get());
	}
	void TearDown() override { SetShortcutFilterFocusSource(nullptr); }

	// Sends a key event carrying the native code of an engine key.
	void Key(QWidget *target, QEvent::Type type, int qtKey, vyn_key_t engineKey,
		 Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false)
	{
		// VYN_KEY_NONE sends the native code 0, which leaves the Qt key as the only sign of which
		// key it was. Shift and Caps Lock are tested this way.
		const int vk = engineKey == VYN_KEY_NONE ? 0 : standin_virtual_key_for(engineKey);
		QKeyEvent event(type, qtKey, mods, 0, quint32(vk), 0, QString(), autoRepeat);
		QCoreApplication::sendEvent(target, &event);
	}

	void Mouse(QWidget *target, QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers mods = {})
	{
		QMouseEvent event(type, QPointF(1, 1), QPointF(1, 1), button, button, mods);
		QCoreApplication::sendEvent(target, &event);
	}

	bool whileActive = true;
	// Declared before the widgets and therefore destroyed after them, so the filter outlives the
	// objects it is installed on.
	std::unique_ptr<VYNEventFilter> filter{CreateShortcutFilter()};
	QWidget window;
	QDialog dialog;
};

} // namespace

TEST(ShortcutFilter, TranslatesQtModifiers)
{
	struct Case {
		Qt::KeyboardModifiers qt;
		uint32_t engine;
	};
	// Keypad and group switch have no engine counterpart and must add no bits. The last case
	// therefore gives 0x8E, the sum of the four known modifiers alone.
	const Case cases[] = {
	    {Qt::NoModifier, 0},
	    {Qt::ShiftModifier, VYN_MOD_SHIFT},
	    {Qt::AltModifier, VYN_MOD_ALT},
	    {Qt::ControlModifier, VYN_MOD_CONTROL},
	    {Qt::MetaModifier, VYN_MOD_COMMAND},
	    {Qt::KeypadModifier | Qt::GroupSwitchModifier, 0},
	    {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier,
	     0x2 | 0x4 | 0x8 | 0x80},
	};
	for (const Case &c : cases)
		EXPECT_EQ(TranslateQtModifiers(uint32_t(c.qt.toInt())), c.engine) << c.qt.toInt();
}

TEST_F(ShortcutFilterTest, KeysInTheWindowAreInjectedWithTheirModifiers)
{
	Key(&window, QEvent::KeyPress, Qt::Key_A, VYN_KEY_A, Qt::ShiftModifier | Qt::ControlModifier);
	Key(&window, QEvent::KeyPress, Qt::Key_A, VYN_KEY_A, Qt::ShiftModifier, true);
	Key(&window, QEvent::KeyRelease, Qt::Key_A, VYN_KEY_A, Qt::ShiftModifier);
	Key(&window, QEvent::KeyPress, Qt::Key_Return, VYN_KEY_RETURN);
	Key(&window, QEvent::KeyRelease, Qt::Key_Return, VYN_KEY_RETURN);
	// As from the keyboard: the state before the press, which the event turns into "Shift held".
	Key(&window, QEvent::KeyPress, Qt::Key_Shift, VYN_KEY_NONE);

	const std::vector<Injected> expected = {
	    {VYN_MOD_SHIFT | VYN_MOD_CONTROL, VYN_KEY_A, true}, // the repeat is swallowed
	    {VYN_MOD_SHIFT, VYN_KEY_A, false},
	    {0, VYN_KEY_RETURN, true},
	    {0, VYN_KEY_RETURN, false},
	    {VYN_MOD_SHIFT, VYN_KEY_NONE, true},
	};
	EXPECT_EQ(InjectedEvents(), expected);
}

// Press and release both arrive as a press, so the engine sees one press for each half of the
// keystroke.
TEST_F(ShortcutFilterTest, CapsLockIsAlwaysAPress)
{
	Key(&window, QEvent::KeyPress, Qt::Key_CapsLock, VYN_KEY_NONE);
	Key(&window, QEvent::KeyRelease, Qt::Key_CapsLock, VYN_KEY_NONE);
	const std::vector<Injected> expected = {{0, VYN_KEY_CAPSLOCK, true}, {0, VYN_KEY_CAPSLOCK, true}};
	EXPECT_EQ(InjectedEvents(), expected);
}

// The Escape press must still reach QDialog, which rejects on it, and is not injected. Its release
// is injected, while the Enter press is not, so three events leave one record.
TEST_F(ShortcutFilterTest, DialogsKeepEscapeAndReturnPresses)
{
	QSignalSpy rejected(&dialog, &QDialog::rejected);
	dialog.show();
	Key(&dialog, QEvent::KeyPress, Qt::Key_Escape, VYN_KEY_ESCAPE);
	EXPECT_EQ(rejected.count(), 1);
	Key(&dialog, QEvent::KeyRelease, Qt::Key_Escape, VYN_KEY_ESCAPE);
	Key(&dialog, QEvent::KeyPress, Qt::Key_Enter, VYN_KEY_ENTER, Qt::KeypadModifier);

	const std::vector<Injected> expected = {{0, VYN_KEY_ESCAPE, false}};
	EXPECT_EQ(InjectedEvents(), expected);
}

TEST_F(ShortcutFilterTest, MouseButtonsOtherThanLeftAndRightAreInjected)
{
	Mouse(&window, QEvent::MouseButtonPress, Qt::LeftButton);
	Mouse(&window, QEvent::MouseButtonPress, Qt::RightButton);
	Mouse(&window, QEvent::MouseButtonPress, Qt::MiddleButton, Qt::AltModifier);
	Mouse(&window, QEvent::MouseButtonRelease, Qt::MiddleButton);
	Mouse(&window, QEvent::MouseButtonPress, Qt::BackButton);
	Mouse(&window, QEvent::MouseButtonPress, Qt::ExtraButton24);
	Mouse(&window, QEvent::MouseButtonDblClick, Qt::MiddleButton);

	// The codes follow the button number: BackButton is the first extra button at 0x1B4, and
	// ExtraButton24 lies 23 further on, at 0x1CB. The double click adds no record, nor do the left
	// and right presses.
	const std::vector<Injected> expected = {
	    {VYN_MOD_ALT, 0x1B3, true}, {0, 0x1B3, false}, {0, 0x1B4, true}, {0, 0x1CB, true}};
	EXPECT_EQ(InjectedEvents(), expected);
}

TEST_F(ShortcutFilterTest, HotkeysDisabledInFocusSwallowWithoutInjecting)
{
	whileActive = false;

	// Sees only what the shortcut filter lets through (the filter installed last runs first).
	struct PassCounter : QObject {
		int keys = 0, presses = 0;
		bool eventFilter(QObject *, QEvent *event) override
		{
			keys += event->type() == QEvent::KeyPress;
			presses += event->type() == QEvent::MouseButtonPress;
			return false;
		}
	} counter;
	// SetUp has already installed the filter, so a counter added now would run before it and count
	// everything. Taking the filter off and putting it back places it in front of the counter.
	window.removeEventFilter(filter.get());
	window.installEventFilter(&counter);
	window.installEventFilter(filter.get());

	Key(&window, QEvent::KeyPress, Qt::Key_A, VYN_KEY_A);
	Key(&window, QEvent::KeyPress, Qt::Key_Return, VYN_KEY_RETURN);
	EXPECT_EQ(counter.keys, 0);

	QSignalSpy rejected(&dialog, &QDialog::rejected);
	dialog.show();
	Key(&dialog, QEvent::KeyPress, Qt::Key_Escape, VYN_KEY_ESCAPE);
	EXPECT_EQ(rejected.count(), 1);
	Key(&dialog, QEvent::KeyRelease, Qt::Key_Escape, VYN_KEY_ESCAPE);

	Mouse(&window, QEvent::MouseButtonPress, Qt::RightButton);
	Mouse(&window, QEvent::MouseButtonPress, Qt::MiddleButton);
	EXPECT_EQ(counter.presses, 0);
	// With hotkeys off, only the left press gets through to the counter; right and middle are
	// swallowed.
	Mouse(&window, QEvent::MouseButtonPress, Qt::LeftButton);
	EXPECT_EQ(counter.presses, 1);

	EXPECT_TRUE(InjectedEvents().empty());

	// The setting is read at every event.
	whileActive = true;
	Key(&window, QEvent::KeyPress, Qt::Key_A, VYN_KEY_A);
	EXPECT_EQ(InjectedEvents().size(), 1u);
	// An injected key is swallowed as well, so the counter stays at 0 in both modes.
	EXPECT_EQ(counter.keys, 0);
}
