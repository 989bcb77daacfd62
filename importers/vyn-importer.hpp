#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>
#include <string>

class ImporterModel;
class QDragEnterEvent;
class QDropEvent;
class QPushButton;

namespace Ui {
class VYNImporter;
}

// Gives the name a " 2", " 3", ... suffix until no scene collection is called that; true when it
// had to change.
bool MakeUniqueCollectionName(std::string &name);

// The scene-collection import dialog: lists candidate collection files of other programs and
// installations and imports the ticked ones as new collections.
class VYNImporter : public QDialog {
	Q_OBJECT

public:
	explicit VYNImporter(QWidget *parent = nullptr);
	~VYNImporter() override;

	void AddImportOption(const QString &path, bool automatic);

	ImporterModel *model() const;

public slots:
	void browseImport();
	void importCollections();
	void dataChanged();

protected:
	void dropEvent(QDropEvent *event) override;
	void dragEnterEvent(QDragEnterEvent *event) override;

private:
	QPointer<ImporterModel> optionsModel;
	std::unique_ptr<Ui::VYNImporter> ui;
};
