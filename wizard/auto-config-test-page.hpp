#pragma once

#include <QWizardPage>

class QLabel;

// Last page: measures and shows the settings that Finish writes.
class AutoConfigTestPage : public QWizardPage {
	Q_OBJECT

public:
	explicit AutoConfigTestPage(QWidget *parent = nullptr);

	void initializePage() override;
	bool isComplete() const override;
	int nextId() const override;

private:
	QLabel *results = nullptr;
	bool finished = false;
};
