#include "source-dialogs/vyn-hotkey-edit.hpp"
#include "source-dialogs/vyn-hotkey-label.hpp"
#include "source-dialogs/vyn-hotkey-widget.hpp"

#include <standin-control.h>
#include <standin/hotkey-control.h>
#include <vyn.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t controlModifier = 0x4;

// Delivers the event synchronously, so the result can be checked on the next line. The engine's
// native code goes in as the virtual key, beside the Qt key; scan code and native modifiers stay
// 0.
void SendKey(QWidget *target, QEvent::Type type, int key, Qt::KeyboardModifiers mods, int virtualKey,
	     bool repeat = false)
{
	QKeyEvent event(type, key, mods, 0, quint32(virtualKey), 0, QString(), repeat);
	QApplication::sendEvent(target, &event);
}

void Press(QWidget *target, Qt::MouseButton button)
{
	QMouseEvent event(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), button, button, Qt::NoModifier);
	QApplication::sendEvent(target, &event);
}

void Nothing(void *, vyn_hotkey_id, vyn_hotkey_t *, bool) {}

struct HotkeyWidgetsTest : ::testing::Test {
	void SetUp() override { standin_reset(); }
	void TearDown() override { standin_reset(); }

	// Reads the bindings from the engine, not from a widget, in enumeration order. The callback
	// has no captures and so can be passed as a plain function pointer; its state travels through
	// the data pointer. It returns true for other hotkeys too, so they are skipped without ending
	// the walk.
	static std::vector<vyn_key_combination_t> Bindings(vyn_hotkey_id id)
	{
		struct Collect {
			vyn_hotkey_id id;
			std::vector<vyn_key_combination_t> combos;
		} c{id, {}};
		vyn_enum_hotkey_bindings(
		    [](void *data, size_t, vyn_hotkey_binding_t *b) {
			    auto *c = static_cast<Collect *>(data);
			    if (vyn_hotkey_binding_get_hotkey_id(b) == c->id)
				    c->combos.push_back(vyn_hotkey_binding_get_key_combination(b));
			    return true;
		    },
		    &c);
		return c.combos;
	}

	// Finds the button at index row among those with the given theme. The counter stands last in
	// the condition, so buttons of another theme or marked gone use up no index. With too few
	// matches the result is null.
	static QPushButton *Button(QWidget *widget, const char *theme, int row)
	{
		int seen = 0;
		for (QPushButton *b : widget->findChildren<QPushButton *>())
			if (b->property("themeID").toString() == theme && !b->property("gone").toBool() &&
			    seen++ == row)
				return b;
		return nullptr;
	}
};

} // namespace

TEST_F(HotkeyWidgetsTest, EditCapturesKeysOnceAndIgnoresRepeatsAndReleases)
{
	VYNHotkeyEdit edit(nullptr);
	QSignalSpy spy(&edit, &VYNHotkeyEdit::KeyChanged);
	const int sKey = standin_virtual_key_for(VYN_KEY_S);

	SendKey(&edit, QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, sKey);
	EXPECT_EQ(edit.key.modifiers, controlModifier);
	EXPECT_EQ(edit.key.key, uint32_t(VYN_KEY_S));
	EXPECT_FALSE(edit.text().isEmpty());
	EXPECT_TRUE(edit.changed);
	// The same combination again and an auto-repeated D both leave the signal count at 1.
	SendKey(&edit, QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, sKey);
	SendKey(&edit, QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, standin_virtual_key_for(VYN_KEY_D), true);
	EXPECT_EQ(spy.count(), 1);

	// Qt adds a modifier key to the modifiers of its own press, as the window system leaves it out.
	SendKey(&edit, QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, 0);
	EXPECT_EQ(edit.key.modifiers, 0x2u);
	EXPECT_EQ(edit.key.key, uint32_t(VYN_KEY_NONE));
	SendKey(&edit, QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, 0);
	EXPECT_EQ(edit.key.modifiers, 0x2u);
	EXPECT_EQ(spy.count(), 2);
}

TEST_F(HotkeyWidgetsTest, MouseButtonsMapToEngineCodes)
{
	// The codes follow Qt's button bits upwards from the middle button: MiddleButton is bit 2 and
	// gives 0x1B3, ExtraButton24 is bit 26 and gives 0x1B3 + 24 = 0x1CB. Left and right give 0,
	// and a left press leaves the edit unchanged.
	EXPECT_EQ(VYNHotkeyEdit::MouseButtonKey(Qt::MiddleButton), 0x1B3);
	EXPECT_EQ(VYNHotkeyEdit::MouseButtonKey(Qt::BackButton), 0x1B4);
	EXPECT_EQ(VYNHotkeyEdit::MouseButtonKey(Qt::ForwardButton), 0x1B5);
	EXPECT_EQ(VYNHotkeyEdit::MouseButtonKey(Qt::ExtraButton24), 0x1CB);
	EXPECT_EQ(VYNHotkeyEdit::MouseButtonKey(Qt::LeftButton), 0);
	EXPECT_EQ(VYNHotkeyEdit::MouseButtonKey(Qt::RightButton), 0);

	VYNHotkeyEdit edit(nullptr);
	Press(&edit, Qt::LeftButton);
	EXPECT_FALSE(edit.changed);
	Press(&edit, Qt::MiddleButton);
	EXPECT_EQ(edit.key.key, 0x1B3u);
}

TEST_F(HotkeyWidgetsTest, RowsClearRevertRemoveAndSave)
{
	const vyn_hotkey_id id = vyn_hotkey_register_frontend("test.key", "Test", Nothing, nullptr);
	vyn_key_combination_t saved{controlModifier, uint32_t(VYN_KEY_S)};
	vyn_hotkey_load_bindings(id, &saved, 1);

	VYNHotkeyWidget widget(nullptr, id, "test.key", nullptr, Bindings(id));
	ASSERT_EQ(widget.edits.size(), 1u);
	EXPECT_FALSE(Button(&widget, "removeIconSmall", 0)->isEnabled());
	EXPECT_FALSE(widget.HasPendingChanges());

	// Clear, then revert.
	QPushButton *clear = Button(&widget, "clearIconSmall", 0);
	QPushButton *revert = Button(&widget, "revertIcon", 0);
	clear->click();
	EXPECT_TRUE(widget.HasPendingChanges());
	EXPECT_FALSE(clear->isEnabled());
	EXPECT_TRUE(revert->isEnabled());
	revert->click();
	EXPECT_FALSE(widget.HasPendingChanges());
	EXPECT_EQ(widget.edits[0]->key, saved);

	// An added row enables the first row's remove; removing an unsaved row changes nothing pending.
	Button(&widget, "addIconSmall", 0)->click();
	ASSERT_EQ(widget.edits.size(), 2u);
	EXPECT_TRUE(Button(&widget, "removeIconSmall", 0)->isEnabled());
	vyn_key_combination_t second{0, uint32_t(VYN_KEY_D)};
	widget.edits[1]->HandleNewKey(second);
	widget.SaveBindings();
	EXPECT_FALSE(widget.HasPendingChanges());
	EXPECT_EQ(Bindings(id), (std::vector<vyn_key_combination_t>{saved, second}));

	// Removing a saved row is a pending change.
	QPushButton *removeFirst = Button(&widget, "removeIconSmall", 0);
	removeFirst->click();
	// The removed row's button is still used here, so the click must not delete it at once.
	// Marking it gone makes Button skip it.
	removeFirst->setProperty("gone", true);
	EXPECT_TRUE(widget.changed);
	ASSERT_EQ(widget.edits.size(), 1u);
	widget.SaveBindings();
	EXPECT_EQ(Bindings(id), (std::vector<vyn_key_combination_t>{second}));
	vyn_hotkey_unregister(id);
}

TEST_F(HotkeyWidgetsTest, EngineChangesRebuildOnlyTheirOwnHotkey)
{
	const vyn_hotkey_id id = vyn_hotkey_register_frontend("test.mine", "Mine", Nothing, nullptr);
	const vyn_hotkey_id other = vyn_hotkey_register_frontend("test.other", "Other", Nothing, nullptr);
	VYNHotkeyWidget widget(nullptr, id, "test.mine", nullptr);
	ASSERT_EQ(widget.edits.size(), 1u);

	vyn_key_combination_t combos[] = {{0, uint32_t(VYN_KEY_A)}, {0x2, uint32_t(VYN_KEY_B)}};
	vyn_hotkey_load_bindings(other, combos, 2);
	// Without this turn of the event loop the unchanged row count would prove nothing, as a
	// rebuild could still be pending.
	QApplication::processEvents();
	EXPECT_EQ(widget.edits.size(), 1u);

	vyn_hotkey_load_bindings(id, combos, 2);
	QApplication::processEvents();
	ASSERT_EQ(widget.edits.size(), 2u);
	EXPECT_EQ(widget.edits[1]->key, combos[1]);
	EXPECT_FALSE(widget.HasPendingChanges());
	vyn_hotkey_unregister(id);
	vyn_hotkey_unregister(other);
}

TEST_F(HotkeyWidgetsTest, PairedLabelsHoverTogetherAndDuplicatesAskToSearch)
{
	VYNHotkeyLabel a, b;
	// The two pointers form a cycle, so a label has to update its partner without the partner
	// passing the hover back, or the calls would never end.
	a.pairPartner = &b;
	b.pairPartner = &a;
	a.SetPairHover(true);
	EXPECT_TRUE(a.property("hotkeyPairHover").toBool());
	EXPECT_TRUE(b.property("hotkeyPairHover").toBool());
	a.SetPairHover(false);
	EXPECT_FALSE(b.property("hotkeyPairHover").toBool());

	VYNHotkeyEdit edit(nullptr, vyn_key_combination_t{0, uint32_t(VYN_KEY_A)}, nullptr);
	QSignalSpy search(&edit, &VYNHotkeyEdit::SearchKey);
	edit.hasDuplicate = true;
	edit.RefreshDuplicateWarning();
	ASSERT_EQ(edit.actions().size(), 1);
	EXPECT_TRUE(edit.actions().front()->isVisible());
	edit.actions().front()->trigger();
	ASSERT_EQ(search.count(), 1);
	EXPECT_EQ(search.front().front().value<vyn_key_combination_t>().key, uint32_t(VYN_KEY_A));
	edit.hasDuplicate = false;
	// The action is hidden, not removed, so the list still has a front element to look at.
	edit.RefreshDuplicateWarning();
	EXPECT_FALSE(edit.actions().front()->isVisible());
}
