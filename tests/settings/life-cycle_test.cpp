/*
 * Checks what the settings dialog does to the rest of the program while it lives and what it gives
 * back when it is destroyed: the output lock, background hotkey presses and the message box around
 * blocking tasks. Further tests cover which widgets exist, how lists are filled, which resolutions
 * can be typed and how Escape closes the dialog. Engine changes are made on a second thread that
 * is joined first; Settle() then lets the dialog's thread catch up before the result is checked.
 * The standin_ calls set engine state or read it back.
 */
#include "settings-fixture.hpp"

#include "harness/eventually.hpp"
#include "source-dialogs/vyn-hotkey-widget.hpp"

#include <QApplication>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// Runs a short task through the blocking-task path and says whether it waited in a message box.
bool BlockingTaskShowsBox(ModalAnswerer &answerer)
{
	// The answerer keeps what it saw in earlier calls, so only growth of the count tells that a
	// box came up this time.
	const int before = int(answerer.seen().size());
	// Atomic, because the task may read the flag on another thread than the one that sets it.
	std::atomic<bool> shown{false};
	// The answer is optional, since the call without a dialog expects no box at all.
	answerer.then([&shown](QWidget *) { shown = true; }).ifShown();
	// The task ends as soon as the box is seen, or after 400 sleeps of 5 ms. Without a box it
	// therefore takes at least 2 s.
	ExecuteBlockingTask(
	    [&shown] {
		    // Long enough for the box to be seen; a wait without a box never sets the flag.
		    for (int i = 0; i < 400 && !shown; i++)
			    std::this_thread::sleep_for(std::chrono::milliseconds(5));
	    },
	    "title", "text");
	return int(answerer.seen().size()) > before;
}

} // namespace

TEST_F(SettingsTest, LivingDialogLocksOutputsTurnsHotkeysOffAndWaitsInBoxes)
{
	struct Case {
		int lockBefore;
		bool lockDroppedWhileOpen; // someone else lowered the count to 0 meanwhile
		int lockAfter;
	};
	// With 2 holders the count goes 2, 3 while open, and 2 again. In the last case it goes 1, 2,
	// then 0 by someone else's doing, and closing must leave it at 0 and not take it below.
	const Case cases[] = {{0, false, 0}, {2, false, 2}, {1, true, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.lockBefore);
		// Other holders of the lock, as the wizard would be.
		while (main->OutputLockCount() > c.lockBefore)
			main->UnlockOutputs();
		// The count carries over from case to case, so it is moved up or down to the start value:
		// two locks for the second case, one unlock for the third.
		while (main->OutputLockCount() < c.lockBefore)
			main->LockOutputs();
		// Turned on first, so that the false after Open() is the dialog's doing.
		vyn_hotkey_enable_background_press(true);

		Open();
		EXPECT_EQ(main->OutputLockCount(), c.lockBefore + 1);
		EXPECT_FALSE(standin_background_press_enabled());
		EXPECT_FALSE(ApplyEnabled());
		EXPECT_TRUE(BlockingTaskShowsBox(answerer));
		if (c.lockDroppedWhileOpen)
			while (main->OutputLockCount() > 0)
				main->UnlockOutputs();

		dialog.reset();
		EXPECT_EQ(main->OutputLockCount(), c.lockAfter);
		EXPECT_TRUE(standin_background_press_enabled());
	}
	// Without a dialog the wait has no box; answer nothing that was never shown.
	EXPECT_FALSE(BlockingTaskShowsBox(answerer));
}

TEST_F(SettingsTest, HotkeysFollowTheFocusSettingAgainAfterClosing)
{
	// With this setting the state after closing depends on whether the application is active. The
	// last check compares with that state and not with a fixed false, so it also holds where a
	// window has the focus.
	config_set_string(global, "General", "HotkeyFocusType", "DisableHotkeysOutOfFocus");
	Open();
	EXPECT_FALSE(standin_background_press_enabled());
	dialog.reset();
	// Offscreen the application is not active, so out-of-focus presses stay off.
	EXPECT_EQ(standin_background_press_enabled(), QGuiApplication::applicationState() == Qt::ApplicationActive);
}

TEST_F(SettingsTest, PlatformWidgetsAreGoneAndMonitoringFollowsTheEngine)
{
	const char *const platformOnly[] = {
	    "rendererLabel",        "renderer",           "adapterLabel",        "adapter",
	    "processPriorityLabel", "processPriority",    "enableNewSocketLoop", "enableLowLatencyMode",
	    "hideVYNFromCapture",   "disableAudioDucking"};
	for (bool monitoring : {false, true}) {
		SCOPED_TRACE(monitoring);
		const char *const devices[] = {"Speakers", "speakers-id", nullptr};
		// The list alternates names and ids and ends with null. It is set before Open(), because
		// the dialog decides on the monitoring widgets while it is being made.
		standin_set_monitoring(monitoring, devices);
		Open();
		for (const char *name : platformOnly)
			EXPECT_EQ(dialog->findChild<QWidget *>(name), nullptr) << name;
		// The form's pointers must be null as well, or code that tests them would go on to use a
		// widget that no longer exists.
		EXPECT_EQ(Form().renderer, nullptr);
		EXPECT_EQ(Form().hideVYNFromCapture, nullptr);

		auto *device = dialog->findChild<QComboBox *>("monitoringDevice");
		EXPECT_EQ(device != nullptr, monitoring);
		EXPECT_EQ(dialog->findChild<QWidget *>("monitoringDeviceLabel") != nullptr, monitoring);
		if (device) {
			// Filling the list while loading does not count as a change; only the selection made
			// below does.
			EXPECT_FALSE(device->property("changed").toBool());
			dialog->pagesLoading = false;
			device->addItem("a");
			device->addItem("b");
			device->setCurrentIndex(1);
			EXPECT_TRUE(dialog->advancedModified);
			EXPECT_TRUE(device->property("changed").toBool());
		}
		dialog.reset();
	}
}

TEST_F(SettingsTest, NetworkListsComeFromTheStreamOutputsProperties)
{
	const char *const extra[] = {"eth0 (10.0.0.2)", "10.0.0.2", nullptr};
	standin_set_bind_ips(extra);
	Open();
	ASSERT_GE(Form().bindToIP->count(), 2);
	// The address from the properties comes last, after at least one other entry.
	EXPECT_EQ(Form().bindToIP->findData("10.0.0.2"), Form().bindToIP->count() - 1);
	EXPECT_GT(Form().ipFamily->count(), 0);
	EXPECT_EQ(Form().hotkeyFocusType->count(), 3);
	EXPECT_EQ(Form().hotkeyFocusType->itemData(1).toString(), "DisableHotkeysInFocus");
}

TEST_F(SettingsTest, ResolutionEditorsTakeOnlyWidthByHeight)
{
	Open();
	const QValidator *validator = Form().baseResolution->lineEdit()->validator();
	ASSERT_NE(validator, nullptr);
	// Comparing pointers shows that all the editors share one validator, so the cases below need
	// to try only one.
	for (QComboBox *combo :
	     {Form().outputResolution, Form().advOutRescale, Form().advOutRecRescale, Form().advOutFFRescale})
		EXPECT_EQ(combo->lineEdit()->validator(), validator) << combo->objectName().toStdString();

	struct Case {
		const char *text;
		QValidator::State state;
	};
	// "1920x" is unfinished but can still become valid, so typing may go on. An Invalid text can't
	// be completed by typing more: six digits are too many for a width, and only "x" separates the
	// numbers.
	const Case cases[] = {{"1920x1080", QValidator::Acceptable},
			      {"1920x", QValidator::Intermediate},
			      {"123456x1", QValidator::Invalid},
			      {"19.2x10", QValidator::Invalid},
			      {"1920*1080", QValidator::Invalid}};
	for (const Case &c : cases) {
		// validate() takes its text by non-const reference, so it needs a string of its own.
		QString text = c.text;
		int pos = 0;
		EXPECT_EQ(validator->validate(text, pos), c.state) << c.text;
	}
}

TEST_F(SettingsTest, NewAudioSourceFromAnotherThreadRebuildsTheRowsOnceAfterTheEvent)
{
	Open();
	QFormLayout *outer = Form().audioSourceLayout;
	ASSERT_EQ(outer->rowCount(), 1);
	// Turns null when the old container is destroyed, which the end of the test uses to show that
	// it was replaced and not just hidden.
	QPointer<QWidget> before = outer->itemAt(0)->widget();

	// Each rebuild puts a new container into the group.
	int rebuilds = 0;
	// Counts the children added to the group box. Returning false lets each event go on to the
	// box.
	struct Counter : QObject {
		int *count;
		bool eventFilter(QObject *, QEvent *event) override
		{
			if (event->type() == QEvent::ChildAdded)
				++*count;
			return false;
		}
	} counter;
	counter.count = &rebuilds;
	Form().audioHotkeysGroupBox->installEventFilter(&counter);

	VYNSource color;
	// A colour source has no audio, so its creation must not touch the rows.
	std::thread([&color] {
		color = Adopt(vyn_source_create("color_source_v3", "Colour", nullptr, nullptr));
	}).join();
	Settle();
	EXPECT_EQ(rebuilds, 0);
	EXPECT_TRUE(dialog->audioSourceRows.empty());

	VYNSource mic;
	std::thread([&mic] {
		mic = Adopt(vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr));
	}).join();
	// The source exists already, but the rows are rebuilt only when the dialog's thread handles
	// its events. Until then the count must stay at 0.
	EXPECT_EQ(rebuilds, 0);
	Settle();
	EXPECT_EQ(rebuilds, 1);
	ASSERT_EQ(dialog->audioSourceRows.size(), 1u);
	EXPECT_FALSE(Form().audioHotkeysGroupBox->isHidden());
	EXPECT_TRUE(before.isNull());

	// A row's edit marks the audio page only.
	dialog->audioSourceRows[0].pushToMute->setChecked(true);
	EXPECT_TRUE(dialog->audioModified);
	EXPECT_FALSE(dialog->outputsModified);
	Form().audioHotkeysGroupBox->removeEventFilter(&counter);
}

TEST_F(SettingsTest, UnregisteredHotkeyLeavesTheBuiltPageOnly)
{
	auto noop = [](void *, vyn_hotkey_id, vyn_hotkey_t *, bool) {};
	const vyn_hotkey_id first = vyn_hotkey_register_frontend("test.first", "First", noop, nullptr);
	const vyn_hotkey_id second = vyn_hotkey_register_frontend("test.second", "Second", noop, nullptr);
	// A record whose widget is gone is skipped, so it counts as no row.
	auto rowIds = [this] {
		std::vector<vyn_hotkey_id> ids;
		for (const VYNBasicSettings::HotkeyRow &row : dialog->hotkeyRows)
			if (row.widget)
				ids.push_back(row.widget->id);
		return ids;
	};
	auto has = [](const std::vector<vyn_hotkey_id> &ids, vyn_hotkey_id id) {
		return std::find(ids.begin(), ids.end(), id) != ids.end();
	};

	Open();
	std::thread([first] { vyn_hotkey_unregister(first); }).join();
	Settle();
	EXPECT_FALSE(dialog->hotkeyPageBuilt);
	EXPECT_TRUE(dialog->hotkeyRows.empty());

	// The first visit builds the page after a short timer.
	Form().listWidget->setCurrentRow(5);
	// Still false right after the selection, since the timer can only fire once the event loop
	// runs.
	EXPECT_FALSE(dialog->hotkeyPageBuilt);
	ASSERT_EVENTUALLY(dialog->hotkeyPageBuilt, 10000);
	EXPECT_EQ(dialog->currentPage, 5);
	ASSERT_TRUE(has(rowIds(), second));

	std::thread([second] { vyn_hotkey_unregister(second); }).join();
	Settle();
	EXPECT_FALSE(has(rowIds(), second));
}

TEST_F(SettingsTest, EscapeRejectsAndOtherKeysReachTheHotkeys)
{
	Open();
	dialog->show();
	QLineEdit *edit = Form().simpleOutputPath;

	// Keys that no child takes reach the dialog and its filter.
	standin_clear_injected_events();
	// F5 is sent to the dialog itself and must be passed on to the hotkeys, which shows as
	// injected events.
	QTest::keyClick(dialog.get(), Qt::Key_F5);
	standin_injected_event events[4];
	EXPECT_GT(standin_injected_events(events, 4), 0u);

	// With a page changed, Escape asks; cancelling keeps the dialog open.
	edit->setText("/tmp/elsewhere");
	ASSERT_TRUE(dialog->outputsModified);
	// The answer is queued before the key press, because the box blocks inside the key's handling
	// until it is answered.
	answerer.press(QMessageBox::Cancel);
	standin_clear_injected_events();
	QTest::keyClick(edit, Qt::Key_Escape);
	// Escape belongs to the dialog and must not be passed on as a hotkey, unlike F5 above.
	EXPECT_EQ(standin_injected_events(events, 4), 0u);
	ASSERT_EQ(answerer.seen().size(), 1);
	EXPECT_EQ(answerer.seen()[0].title, "Confirm Changes");
	EXPECT_TRUE(dialog->isVisible());

	// Discarding reloads the output page and closes.
	answerer.press(QMessageBox::No);
	QTest::keyClick(edit, Qt::Key_Escape);
	EXPECT_FALSE(dialog->isVisible());
	EXPECT_EQ(edit->text(), "");
	EXPECT_FALSE(dialog->outputsModified);
	EXPECT_FALSE(ApplyEnabled());
}
