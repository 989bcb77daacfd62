/*
 * Pairs address prefixes with owner objects under one mutex, and checks a widget's parent chain
 * against them.
 */
#include "popup-rules.hpp"

#include <QObject>

void PopupRules::Permit(const QString &url, QObject *owner)
{
	std::lock_guard lock(mutex);
	// Rules of destroyed owners are dropped here, so the list does not grow with dead ones.
	std::erase_if(rules, [](const Rule &rule) { return rule.owner.isNull(); });
	rules.push_back({url, owner});
}

void PopupRules::OpenAsPopup(const QString &url, QObject *owner)
{
	Permit(url, owner);
}

bool PopupRules::Allows(const QString &url, const QObject *widget) const
{
	std::lock_guard lock(mutex);
	for (const Rule &rule : rules) {
		if (rule.owner.isNull() || !url.startsWith(rule.url))
			continue;
		for (const QObject *at = widget; at; at = at->parent())
			if (at == rule.owner.data())
				return true;
	}
	return false;
}
