/*
 * Works through a queue of answers to modal windows. The queueing methods append closures, and a
 * 10 ms timer calls poll(), which finds the window that blocks, takes the front answer and runs it
 * on that window. The static list of live answerers lets several share the work: one with an empty
 * queue reports a window only if no other would handle it. A separate application-wide timer
 * covers the time when no answerer exists. Everything relies on timers firing inside the nested
 * event loop that exec() runs.
 */
#include "modal-answerer.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QList<QAbstractButton *> buttonsOf(QWidget *window)
{
	if (auto *box = qobject_cast<QMessageBox *>(window))
		return box->buttons();
	QList<QAbstractButton *> result;
	for (auto *buttonBox : window->findChildren<QDialogButtonBox *>())
		result += buttonBox->buttons();
	// Dialogs without a button box fall back to any button they contain, including check boxes and
	// tool buttons, since those are QAbstractButton too.
	if (result.isEmpty())
		result = window->findChildren<QAbstractButton *>();
	return result;
}

QWidget *currentModal()
{
	if (QWidget *modal = QApplication::activeModalWidget())
		return modal;
	// Pop-up menus shown with exec() block like modal windows.
	if (QWidget *popup = QApplication::activePopupWidget())
		return popup;
	for (QWidget *w : QApplication::topLevelWidgets())
		if (w->isVisible() && w->isModal())
			return w;
	return nullptr;
}

// A combo box's list is a pop-up too, but nothing waits on it.
QWidget *blockingWindow()
{
	QWidget *modal = currentModal();
	// A combo box list is a non-modal Qt::Popup and gives null here, while a QMenu passes because
	// QMenu::exec() waits for a choice.
	if (modal && !modal->isModal() && modal->windowType() == Qt::Popup && !qobject_cast<QMenu *>(modal))
		return nullptr;
	return modal;
}

void FailAndClose(QWidget *window, const char *why)
{
	ADD_FAILURE() << why << ": " << window->metaObject()->className() << " \""
		      << window->windowTitle().toStdString() << "\"";
	// reject() ends a dialog's exec() with a rejected result; other windows, such as a menu, only
	// have close().
	if (auto *dialog = qobject_cast<QDialog *>(window))
		dialog->reject();
	else
		window->close();
}

} // namespace

ModalAnswerer::ModalAnswerer(QObject *parent) : QObject(parent)
{
	alive.append(this);
	// The timer fires only while this thread runs an event loop, and exec() provides one even
	// though the test's own code is stuck in that call.
	timer.setInterval(10);
	connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
	timer.start();
}

ModalAnswerer::~ModalAnswerer()
{
	alive.removeOne(this);
	// A test stopped by a failed assertion leaves its later answers unused anyway.
	const auto unused = std::count_if(answers.begin(), answers.end(), [](const Answer &a) { return !a.optional; });
	if (unused > 0 && !::testing::Test::HasFatalFailure())
		ADD_FAILURE() << unused << " queued answer(s) for modal windows were never used";
}

ModalAnswerer &ModalAnswerer::pressRole(QMessageBox::ButtonRole role)
{
	answers.push_back({[role](QWidget *w) {
		for (QAbstractButton *b : buttonsOf(w)) {
			// A button outside a button box keeps InvalidRole and so does not match an ordinary
			// role. The cast further down works because QMessageBox and QDialogButtonBox number
			// their roles alike. If no button matches, the dialog is rejected so that its exec()
			// still returns.
			QMessageBox::ButtonRole found = QMessageBox::InvalidRole;
			if (auto *box = qobject_cast<QMessageBox *>(w))
				found = box->buttonRole(b);
			else if (auto *bb = qobject_cast<QDialogButtonBox *>(b->parentWidget()))
				found = QMessageBox::ButtonRole(bb->buttonRole(b));
			if (found == role) {
				b->click();
				return;
			}
		}
		if (auto *d = qobject_cast<QDialog *>(w))
			d->reject();
	}});
	return *this;
}

ModalAnswerer &ModalAnswerer::press(QMessageBox::StandardButton button)
{
	answers.push_back({[button](QWidget *w) {
		if (auto *box = qobject_cast<QMessageBox *>(w)) {
			if (QAbstractButton *b = box->button(button)) {
				b->click();
				return;
			}
		}
		if (auto *d = qobject_cast<QDialog *>(w))
			d->reject();
	}});
	return *this;
}

ModalAnswerer &ModalAnswerer::pressText(const QString &text)
{
	answers.push_back({[text](QWidget *w) {
		for (QAbstractButton *b : buttonsOf(w)) {
			// The '&' marks the keyboard shortcut in a label, so "&Save" matches "Save". text()
			// returns a copy, which leaves the button's own label unchanged.
			if (b->text().remove('&') == text) {
				b->click();
				return;
			}
		}
		if (auto *d = qobject_cast<QDialog *>(w))
			d->reject();
	}});
	return *this;
}

ModalAnswerer &ModalAnswerer::accept()
{
	answers.push_back({[](QWidget *w) {
		if (auto *d = qobject_cast<QDialog *>(w))
			d->accept();
	}});
	return *this;
}

ModalAnswerer &ModalAnswerer::reject()
{
	answers.push_back({[](QWidget *w) {
		if (auto *d = qobject_cast<QDialog *>(w))
			d->reject();
	}});
	return *this;
}

ModalAnswerer &ModalAnswerer::ifShown()
{
	// Changes whichever answer is at the back of the queue now, so it has to directly follow the
	// call that queued it; on an empty queue it does nothing.
	if (!answers.empty())
		answers.back().optional = true;
	return *this;
}

ModalAnswerer &ModalAnswerer::then(std::function<void(QWidget *)> action)
{
	answers.push_back({std::move(action)});
	return *this;
}

bool ModalAnswerer::answeredEarlier(QWidget *window)
{
	// Hidden and destroyed windows are dropped first, so a dialog that is closed and shown again
	// counts as new. The QPointer entries turn null when their widget is deleted.
	answered.removeIf([](const QPointer<QWidget> &w) { return w.isNull() || !w->isVisible(); });
	return answered.contains(window);
}

bool ModalAnswerer::TakenCareOf(QWidget *window)
{
	// An answerer that still has answers counts whatever the window is, because its own poll()
	// will handle it. Only when no live answerer has an answer, a passed title or an earlier
	// answer for the window is it reported as unexpected.
	for (ModalAnswerer *answerer : alive)
		if (!answerer->answers.empty() || answerer->passedTitles.contains(window->windowTitle()) ||
		    answerer->answeredEarlier(window))
			return true;
	return false;
}

void ModalAnswerer::poll()
{
	QWidget *modal = blockingWindow();
	if (!modal) {
		// Forgetting the window once nothing blocks lets the same widget object be answered again
		// when it is shown a second time.
		lastAnswered = nullptr;
		return;
	}
	// Wait for an answered window to close before answering anything again.
	if (modal == lastAnswered || passedTitles.contains(modal->windowTitle()))
		return;
	if (answers.empty()) {
		if (!TakenCareOf(modal)) {
			// Set before the window is closed, so that later polls do not report the same window
			// again while it is still up.
			lastAnswered = modal;
			FailAndClose(modal, "A modal window opened with no answer queued");
		}
		return;
	}
	lastAnswered = modal;
	if (!answeredEarlier(modal))
		answered.append(modal);
	// Recorded before the answer runs, since the answer may close or even delete the window.
	Seen seen{QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle(), QString()};
	if (auto *box = qobject_cast<QMessageBox *>(modal))
		seen.text = box->text();
	seenWindows.append(seen);
	// The answer is taken off the queue before it is called. It may open another dialog whose
	// event loop calls poll() again from inside this call, and that inner poll must find the next
	// answer at the front, not this one.
	auto answer = std::move(answers.front().action);
	answers.pop_front();
	answer(modal);
}

ModalAnswerer &ModalAnswerer::pass(const QString &title)
{
	passedTitles.append(title);
	return *this;
}

void InstallModalGuard()
{
	// Only a window that holds a nested event loop (exec) would hang the test; one a test shows
	// and drives itself is left alone.
	auto *guard = new QTimer(qApp);
	guard->setInterval(50);
	QObject::connect(guard, &QTimer::timeout, [] {
		// Remembers the last window reported, so that each 50 ms tick does not fail the test again
		// for it. The pointer clears itself when the window is deleted, so a new window at the
		// same address is still noticed.
		static QPointer<QWidget> failed;
		if (ModalAnswerer::Active() || QThread::currentThread()->loopLevel() == 0)
			return;
		QWidget *modal = blockingWindow();
		if (modal && modal != failed) {
			failed = modal;
			FailAndClose(modal, "A modal window opened in a test that has no modal answerer");
		}
	});
	guard->start();
}
