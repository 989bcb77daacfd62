#pragma once

#include <QCheckBox>

// The expand box of a group row; its own class so that themes can style it by class name.
class SourceTreeSubItemCheckBox : public QCheckBox {
	Q_OBJECT

public:
	SourceTreeSubItemCheckBox() = default;
};
