#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class StatusBarWidget;
}

// The fields of the main window's status bar, from its form.
class StatusBarWidget : public QWidget {
	Q_OBJECT

public:
	explicit StatusBarWidget(QWidget *parent = nullptr);
	~StatusBarWidget() override;

	std::unique_ptr<Ui::StatusBarWidget> ui;
};
