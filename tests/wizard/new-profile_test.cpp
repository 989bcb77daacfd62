/*
 * Triggers the new-profile action with two scripted dialog answers and checks that the wizard it
 * opens runs under one output lock, that the lock is released afterwards, and that rejecting the
 * wizard still leaves the new profile current.
 */
#include "main-window/switching-fixture.hpp"
#include "shell/blocking-task.hpp"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

TEST_F(SwitchingFixture, NewProfileThatAsksForConfigurationRunsTheWizardLocked)
{
	OpenCurrent("Untitled", "Untitled");
	// Both answers are queued beforehand because the dialogs run inside the action's call.
	ModalAnswerer answerer;
	answerer.then([](QWidget *w) {
		w->findChild<QLineEdit *>()->setText("Evening");
		w->findChild<QCheckBox *>()->setChecked(true);
		qobject_cast<QDialog *>(w)->accept();
	});
	int lockWhileOpen = -1;
	answerer.then([&](QWidget *w) {
		lockWhileOpen = main->OutputLockCount();
		qobject_cast<QDialog *>(w)->reject();
	});
	QMetaObject::invokeMethod(main.get(), "on_actionNewProfile_triggered");

	ASSERT_EQ(answerer.seen().size(), 2);
	EXPECT_EQ(answerer.seen()[1].className, "AutoConfig");
	EXPECT_EQ(lockWhileOpen, 1);
	EXPECT_EQ(main->OutputLockCount(), 0);
	EXPECT_EQ(GlobalValue("Profile"), "Evening");
	EXPECT_FALSE(QFile::exists(root.userPath("basic/profiles/Evening/service.json")));
}
