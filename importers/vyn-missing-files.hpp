#pragma once

#include <QDialog>
#include <QIcon>
#include <QPointer>

#include <memory>

typedef struct vyn_missing_files vyn_missing_files_t;

class MissingFilesModel;

namespace Ui {
class VYNMissingFiles;
}

// Lets the user find, replace or clear the media files of the loaded collection that no longer
// exist, and hands the decisions to the engine on Apply.
class VYNMissingFiles : public QDialog {
	Q_OBJECT
	Q_PROPERTY(QIcon warningIcon READ GetWarningIcon WRITE SetWarningIcon DESIGNABLE true)

public:
	// Takes over the engine's list.
	explicit VYNMissingFiles(vyn_missing_files_t *files, QWidget *parent = nullptr);
	~VYNMissingFiles() override;

	void AddMissingEntry(const char *originalPath, const char *sourceName);
	int FileCount() const;
	MissingFilesModel *model() const;

	QIcon GetWarningIcon() const;
	void SetWarningIcon(const QIcon &icon);

public slots:
	void dataChanged();

private:
	void ApplyReplacements();
	void SearchFolder();

	std::unique_ptr<Ui::VYNMissingFiles> ui;
	// A child of the dialog: it goes with it.
	QPointer<MissingFilesModel> filesModel;
	vyn_missing_files_t *fileStore;
};
