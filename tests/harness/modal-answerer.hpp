#pragma once

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

// Answers the modal windows a test opens, in order, from a timer on the UI thread, so that no
// test ever blocks on one. Each answer is used once; what was answered is recorded. A modal window
// that opens with no answer queued fails the running test and is closed; answers still queued when
// the answerer goes fail it too.
class ModalAnswerer : public QObject {
	Q_OBJECT

public:
	struct Seen {
		QString className;
		QString title;
		QString text; // a message box's text; empty for other dialogs
	};

	explicit ModalAnswerer(QObject *parent = nullptr);
	~ModalAnswerer() override;

	// Whether an answerer is alive; while none is, the test executable's own guard fails a test
	// whose modal window would block.
	static bool Active() { return !alive.isEmpty(); }

	// Press the message box button (or dialog button-box button) with this role.
	ModalAnswerer &pressRole(QMessageBox::ButtonRole role);
	// Press the standard button of a message box.
	ModalAnswerer &press(QMessageBox::StandardButton button);
	// Press the first button whose text, without '&', equals this text.
	ModalAnswerer &pressText(const QString &text);
	ModalAnswerer &accept();
	ModalAnswerer &reject();
	// Run any code on the modal window, then leave it to the code to close it.
	ModalAnswerer &then(std::function<void(QWidget *)> action);
	// The answer queued last is for a window that may not come (the test checks seen() itself):
	// left unused, it fails nothing.
	ModalAnswerer &ifShown();

	// Leave windows with this title alone (a progress box that closes by itself, a dialog the
	// test drives itself): they take no answer and are not recorded.
	ModalAnswerer &pass(const QString &title);

	const QList<Seen> &seen() const { return seenWindows; }
	int pending() const { return int(answers.size()); }

private:
	void poll();
	bool answeredEarlier(QWidget *window);
	static bool TakenCareOf(QWidget *window);

	// Several may be alive at once: a window is unanswered only when none has an answer for it.
	static inline QList<ModalAnswerer *> alive;

	QTimer timer;
	struct Answer {
		std::function<void(QWidget *)> action;
		bool optional = false;
	};
	std::deque<Answer> answers;
	QPointer<QWidget> lastAnswered;
	// Windows answered while they stay open (a dialog the answer drives on), which want no
	// second answer when they become the modal window again.
	QList<QPointer<QWidget>> answered;
	QList<Seen> seenWindows;
	QStringList passedTitles;
};

// For the test executable's main: fails a test that opens a blocking modal window while no
// answerer is alive, and closes the window so the test goes on.
void InstallModalGuard();
