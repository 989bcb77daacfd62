#pragma once

#include <QDialog>

#include <memory>

class ExtraBrowsersModel;
class Ui_VYNExtraBrowsers;

// The manager of the user's extra browser docks. Closing it applies the edits.
class VYNExtraBrowsers : public QDialog {
	Q_OBJECT

public:
	explicit VYNExtraBrowsers(QWidget *parent = nullptr);
	~VYNExtraBrowsers() override;

	ExtraBrowsersModel *Model() const { return model; }

private slots:
	void on_apply_clicked();

protected:
	void closeEvent(QCloseEvent *event) override;

private:
	std::unique_ptr<Ui_VYNExtraBrowsers> ui;
	ExtraBrowsersModel *model = nullptr;
};
