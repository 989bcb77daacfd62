#pragma once

#include <QDialog>

typedef struct vyn_missing_files vyn_missing_files_t;

class QTableWidget;

// Lists the media files of the loaded collection that no longer exist.
class VYNMissingFiles : public QDialog {
	Q_OBJECT

public:
	// Takes over the engine's list.
	explicit VYNMissingFiles(vyn_missing_files_t *files, QWidget *parent = nullptr);
	~VYNMissingFiles() override;

	int FileCount() const;

private:
	vyn_missing_files_t *fileStore;
	QTableWidget *table;
};
