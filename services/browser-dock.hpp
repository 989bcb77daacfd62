#pragma once

#include "services/vyn-dock.hpp"

#include <QString>

// A dock holding one embedded browser page.
class BrowserDock : public VYNDock {
public:
	explicit BrowserDock(const QString &title);

protected:
	void showEvent(QShowEvent *event) override;

private:
	QString title;
};
