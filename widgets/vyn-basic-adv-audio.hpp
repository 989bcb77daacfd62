#pragma once

#include <QDialog>

class QGridLayout;
class QLabel;

// The advanced audio properties dialog: one row per audio source.
class VYNBasicAdvAudio : public QDialog {
	Q_OBJECT

public:
	explicit VYNBasicAdvAudio(QWidget *parent = nullptr);

	void SetIconsVisible(bool visible);
	bool IconsVisible() const { return iconsVisible; }

private:
	QGridLayout *mainLayout;
	QLabel *iconHeader;
	bool iconsVisible = true;
};
