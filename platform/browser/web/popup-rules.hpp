#pragma once

#include <QPointer>
#include <QString>

#include <mutex>
#include <vector>

/* Which addresses the pages of an owner may open, or must open, in a pop-up window. An owner is
 * the widget holding the page or one of its ancestors. */
class PopupRules {
public:
	void Permit(const QString &url, QObject *owner);
	void OpenAsPopup(const QString &url, QObject *owner);

	// True when a page inside widget may open url as a pop-up window.
	bool Allows(const QString &url, const QObject *widget) const;

private:
	struct Rule {
		QString url;
		QPointer<QObject> owner;
	};

	mutable std::mutex mutex;
	std::vector<Rule> rules;
};
