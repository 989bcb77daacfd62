#include "modal-answerer.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

namespace {

QList<QAbstractButton *> buttonsOf(QWidget *window)
{
	if (auto *box = qobject_cast<QMessageBox *>(window))
		return box->buttons();
	QList<QAbstractButton *> result;
	for (auto *buttonBox : window->findChildren<QDialogButtonBox *>())
		result += buttonBox->buttons();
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

} // namespace

ModalAnswerer::ModalAnswerer(QObject *parent) : QObject(parent)
{
	timer.setInterval(10);
	connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
	timer.start();
}

ModalAnswerer &ModalAnswerer::pressRole(QMessageBox::ButtonRole role)
{
	answers.push_back([role](QWidget *w) {
		for (QAbstractButton *b : buttonsOf(w)) {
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
	});
	return *this;
}

ModalAnswerer &ModalAnswerer::press(QMessageBox::StandardButton button)
{
	answers.push_back([button](QWidget *w) {
		if (auto *box = qobject_cast<QMessageBox *>(w)) {
			if (QAbstractButton *b = box->button(button)) {
				b->click();
				return;
			}
		}
		if (auto *d = qobject_cast<QDialog *>(w))
			d->reject();
	});
	return *this;
}

ModalAnswerer &ModalAnswerer::pressText(const QString &text)
{
	answers.push_back([text](QWidget *w) {
		for (QAbstractButton *b : buttonsOf(w)) {
			if (b->text().remove('&') == text) {
				b->click();
				return;
			}
		}
		if (auto *d = qobject_cast<QDialog *>(w))
			d->reject();
	});
	return *this;
}

ModalAnswerer &ModalAnswerer::accept()
{
	answers.push_back([](QWidget *w) {
		if (auto *d = qobject_cast<QDialog *>(w))
			d->accept();
	});
	return *this;
}

ModalAnswerer &ModalAnswerer::reject()
{
	answers.push_back([](QWidget *w) {
		if (auto *d = qobject_cast<QDialog *>(w))
			d->reject();
	});
	return *this;
}

ModalAnswerer &ModalAnswerer::then(std::function<void(QWidget *)> action)
{
	answers.push_back(std::move(action));
	return *this;
}

void ModalAnswerer::poll()
{
	QWidget *modal = currentModal();
	if (!modal) {
		lastAnswered = nullptr;
		return;
	}
	// Wait for an answered window to close before answering anything again.
	if (answers.empty() || modal == lastAnswered || passedTitles.contains(modal->windowTitle()))
		return;
	lastAnswered = modal;
	Seen seen{QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle(), QString()};
	if (auto *box = qobject_cast<QMessageBox *>(modal))
		seen.text = box->text();
	seenWindows.append(seen);
	auto answer = std::move(answers.front());
	answers.pop_front();
	answer(modal);
}

ModalAnswerer &ModalAnswerer::pass(const QString &title)
{
	passedTitles.append(title);
	return *this;
}
