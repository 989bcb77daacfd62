/*
 * Pins down the helpers that dialogs use on their widgets: sorting key and focus events into
 * cancel and commit, cutting long label text, and changing theme ids, combo items and nested
 * layouts. The tests build their own widgets and share nothing, so their order is free. Being
 * QWidgets, these need a QApplication that exists before the tests run.
 */
#include "shell/dialog-utils.hpp"

#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(DialogUtilsTest, LineEditKeyTests)
{
	struct Case {
		QEvent *event;
		bool canceled;
		bool changed;
	};
	QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
	QKeyEvent escapeRelease(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
	QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
	QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
	QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
	QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
	QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
	QFocusEvent focusOut(QEvent::FocusOut);
	// Releasing Escape counts as neither, so one stroke of the key cancels once. Losing the focus
	// commits just as Tab and Return do.
	const Case cases[] = {
	    {&escape, true, false},     {&escapeRelease, false, false},
	    {&tab, false, true},        {&backtab, false, true},
	    {&ret, false, true},        {&enter, false, true},
	    {&backspace, false, false}, {&focusOut, false, true},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(LineEditCanceled(c.event), c.canceled) << c.event->type();
		EXPECT_EQ(LineEditChanged(c.event), c.changed) << c.event->type();
	}
}

TEST(DialogUtilsTest, TruncateLabelTextAtTheLimit)
{
	QLabel label;
	// A text of exactly the limit already gets the dots and the tooltip; with a limit of 5 only
	// four characters or fewer stay as they are.
	TruncateLabelText(&label, "abcde", 5);
	EXPECT_EQ(label.text(), "abcde...");
	EXPECT_EQ(label.toolTip(), "abcde");

	TruncateLabelText(&label, "abcdefgh", 5);
	EXPECT_EQ(label.text(), "abcde...");
	EXPECT_EQ(label.toolTip(), "abcdefgh");

	// The label still carries the tooltip of the call before, so this also shows that a short text
	// clears it.
	TruncateLabelText(&label, "abcd", 5);
	EXPECT_EQ(label.text(), "abcd");
	EXPECT_TRUE(label.toolTip().isEmpty());
}

TEST(DialogUtilsTest, SetThemeIDTouchesTheStyleSheetOnlyOnChange)
{
	QLabel label;
	label.setStyleSheet("QLabel[themeID=\"error\"] { color: red; }");
	SetThemeID(&label, "error");
	EXPECT_EQ(label.property("themeID").toString(), "error");
	EXPECT_EQ(label.styleSheet(), "QLabel[themeID=\"error\"] { color: red; }");

	// Same id: the sheet is left as it is, even one changed meanwhile.
	label.setStyleSheet("/* mine */");
	SetThemeID(&label, "error");
	EXPECT_EQ(label.styleSheet(), "/* mine */");
}

TEST(DialogUtilsTest, SetComboItemEnabledSwitchesItemFlags)
{
	QComboBox combo;
	combo.addItems({"a", "b"});
	auto *model = qobject_cast<QStandardItemModel *>(combo.model());
	SetComboItemEnabled(&combo, 1, false);
	EXPECT_EQ(model->item(1)->flags(), Qt::NoItemFlags);
	SetComboItemEnabled(&combo, 1, true);
	// The comparison is exact: the edit and drag flags a fresh QStandardItem has do not come back.
	EXPECT_EQ(model->item(1)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
	SetComboItemEnabled(&combo, 7, false); // out of range: nothing happens
}

TEST(DialogUtilsTest, DeleteLayoutRecursivelyDeletesEveryLevel)
{
	QWidget parent;
	auto *outer = new QVBoxLayout;
	auto *inner = new QHBoxLayout;
	// The labels belong to the parent widget, not to the layout, so deleting the layouts alone
	// would leave them alive. A QPointer turns null once its object is gone.
	QPointer<QLabel> top = new QLabel("top", &parent);
	QPointer<QLabel> nested = new QLabel("nested", &parent);
	outer->addWidget(top);
	inner->addWidget(nested);
	outer->addLayout(inner);
	// A stretch is an item with neither widget nor layout, which the recursion has to get past.
	outer->addStretch();

	QPointer<QObject> innerGuard = inner;
	DeleteLayoutRecursively(outer);
	EXPECT_TRUE(top.isNull());
	EXPECT_TRUE(nested.isNull());
	EXPECT_TRUE(innerGuard.isNull());
	DeleteLayoutRecursively(nullptr);
}
