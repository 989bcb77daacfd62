#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class ColorSelect;
}

// The eight preset colour buttons of a source's background menu.
class ColorSelect : public QWidget {
	Q_OBJECT

public:
	explicit ColorSelect(QWidget *parent = nullptr);
	~ColorSelect() override;

private:
	std::unique_ptr<Ui::ColorSelect> ui;
};

// Style rules that colour any widget whose "bgColor" property is 1 to 8 with that preset.
QString BackgroundColorPalette();
