#pragma once

#include <QDialog>

// The manager of the user's extra browser docks.
class VYNExtraBrowsers : public QDialog {
	Q_OBJECT

public:
	explicit VYNExtraBrowsers(QWidget *parent = nullptr);
};
