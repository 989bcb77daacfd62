#pragma once

#include <QCheckBox>

// Its own class so that themes can style the source rows' locked toggles by class name.
class LockedCheckBox : public QCheckBox {
	Q_OBJECT

public:
	LockedCheckBox() = default;
	explicit LockedCheckBox(QWidget *parent) : QCheckBox(parent) {}
};
