#pragma once

#include <QObject>

#include <functional>

// An event filter over a stored function; true from the function stops the event.
class VYNEventFilter : public QObject {
	Q_OBJECT

public:
	using EventFilterFunc = std::function<bool(QObject *obj, QEvent *event)>;

	explicit VYNEventFilter(EventFilterFunc filter_) : filter(std::move(filter_)) {}

protected:
	bool eventFilter(QObject *obj, QEvent *event) override { return filter(obj, event); }

private:
	EventFilterFunc filter;
};
