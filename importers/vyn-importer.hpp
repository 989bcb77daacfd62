#pragma once

#include <QDialog>

// The scene-collection import dialog.
class VYNImporter : public QDialog {
	Q_OBJECT

public:
	explicit VYNImporter(QWidget *parent = nullptr);
};
