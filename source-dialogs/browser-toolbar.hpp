#pragma once

#include "source-dialogs/source-toolbar.hpp"

#include <memory>

namespace Ui {
class BrowserSourceToolbar;
}

// Refreshes a browser source's page without its cache.
class BrowserToolbar : public SourceToolbar {
	Q_OBJECT

public:
	BrowserToolbar(QWidget *parent, VYNSource source);
	~BrowserToolbar() override;

public slots:
	void on_refresh_clicked();

private:
	std::unique_ptr<Ui::BrowserSourceToolbar> ui;
};
