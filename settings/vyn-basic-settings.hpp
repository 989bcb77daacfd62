#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class VYNBasicSettings;
}

// The settings dialog.
class VYNBasicSettings : public QDialog {
	Q_OBJECT

public:
	explicit VYNBasicSettings(QWidget *parent);
	~VYNBasicSettings() override;

private:
	std::unique_ptr<Ui::VYNBasicSettings> ui;
};

// Whether the engine has an encoder type registered under exactly this identifier.
bool EncoderAvailable(const char *encoder);
