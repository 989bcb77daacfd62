#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QCheckBox;
class QPushButton;
class VYNPlainTextEdit;
typedef struct config_data config_t;

// This run's log, loaded from its file and then grown line by line as the program logs, coloured
// by level. Deletes itself when closed; keeps its geometry in LogViewer/geometry.
class VYNLogViewer : public QDialog {
	Q_OBJECT

public:
	// global holds the LogViewer section; null: the application's global.ini.
	explicit VYNLogViewer(QWidget *parent = nullptr, config_t *global = nullptr);
	~VYNLogViewer() override;

	// The main window's menu: creates the one viewer when there is none, else brings it back from
	// being minimized and to the front.
	static VYNLogViewer *ShowOrRaise(QPointer<VYNLogViewer> &viewer, config_t *global = nullptr);

	VYNPlainTextEdit *TextArea() const { return textArea; }

public slots:
	void AddLine(int type, QString text);

private slots:
	void on_openButton_clicked();
	void on_showStartup_clicked(bool checked);

private:
	void LoadCurrentLog();
	void SaveGlobal();

	config_t *global;
	VYNPlainTextEdit *textArea = nullptr;
	QCheckBox *showStartup = nullptr;
	QPushButton *openButton = nullptr;
	QPushButton *clearButton = nullptr;
	QPushButton *closeButton = nullptr;
};
