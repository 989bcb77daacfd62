#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class VYNLogReply;
}

// Shows the address of an uploaded log, with buttons to copy it and to open the log analyser.
class VYNLogReply : public QDialog {
	Q_OBJECT

public:
	VYNLogReply(QWidget *parent, const QString &url, bool crash);
	~VYNLogReply() override;

	// The analyser's page for an uploaded log's address; empty while no web site is set.
	static QUrl AnalyzerUrl(const QString &logUrl);

	std::unique_ptr<Ui::VYNLogReply> ui;

private slots:
	void on_copyURL_clicked();
	void on_analyzeURL_clicked();
};
