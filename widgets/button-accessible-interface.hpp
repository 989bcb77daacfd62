#pragma once

#include <QAccessibleWidget>

class QPushButton;

// What assistive technology does with a push button of ours (record, stream, replay buffer,
// virtual camera, studio mode, ...): its action clicks it, as a user does, so that the program
// acts on it; Qt's own interface only flips a checkable button's check state. Otherwise it reads
// as Qt's does.
class ButtonAccessibleInterface : public QAccessibleWidget {
public:
	explicit ButtonAccessibleInterface(QPushButton *button);

	QAccessible::Role role() const override;
	QString text(QAccessible::Text type) const override;
	QAccessible::State state() const override;
	QStringList actionNames() const override;
	void doAction(const QString &actionName) override;

	// For QAccessible::installFactory, after the application object installed Qt's factory (the
	// last one is asked first): push buttons get this interface, every other object is left to Qt.
	static QAccessibleInterface *Factory(const QString &classname, QObject *object);

private:
	QPushButton *button() const;
	// The one action of the button: show its menu, toggle it or press it.
	QString mainAction() const;
};
