#pragma once

#include <QDialog>

// The settings dialog.
class VYNBasicSettings : public QDialog {
	Q_OBJECT

public:
	explicit VYNBasicSettings(QWidget *parent);
};

// Whether the engine has an encoder type registered under exactly this identifier.
bool EncoderAvailable(const char *encoder);
