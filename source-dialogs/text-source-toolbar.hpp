#pragma once

#include "source-dialogs/source-toolbar.hpp"

#include <QColor>
#include <QFont>

#include <memory>

namespace Ui {
class TextSourceToolbar;
}

// The font, colour and (single-line) text of a text source.
class TextSourceToolbar : public SourceToolbar {
	Q_OBJECT

public:
	TextSourceToolbar(QWidget *parent, VYNSource source);
	~TextSourceToolbar() override;

	QFont CurrentFont() const { return font; }
	QColor CurrentColor() const { return color; }

public slots:
	void on_selectFont_clicked();
	void on_selectColor_clicked();
	void on_text_textChanged();

private:
	std::unique_ptr<Ui::TextSourceToolbar> ui;
	QFont font;
	QColor color;
};

// The stored font object of a font: "face", "style", "size" and "flags".
VYNData FontToSetting(const QFont &font);
