#pragma once

#include <QCheckBox>

// Its own class so that themes can style the source rows' visibility toggles by class name.
class VisibilityCheckBox : public QCheckBox {
	Q_OBJECT

public:
	VisibilityCheckBox() = default;
	explicit VisibilityCheckBox(QWidget *parent) : QCheckBox(parent) {}
};
