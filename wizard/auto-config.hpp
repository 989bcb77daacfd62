#pragma once

#include <QWizard>

// The auto-configuration wizard.
class AutoConfig : public QWizard {
	Q_OBJECT

public:
	explicit AutoConfig(QWidget *parent);
};
