/*
 * Shows a text source's font, colour and one-line text in a small toolbar and writes edits back to
 * the source. The constructor reads the settings into font, color and the text field. Each slot
 * then takes a strong reference, returns if the source is gone, and sends its change between
 * SaveOldSettings and SetUndoProperties. The text_ft2_source family keeps some values under other
 * keys, so key names are picked per source.
 */
#include "source-dialogs/text-source-toolbar.hpp"

#include "shell/locale-text.hpp"
#include "source-dialogs/property-values.hpp"
#include "ui_TextSourceToolbar.h"

#include <vyn.h>

#include <QColorDialog>
#include <QFontDialog>

#include <cstring>

namespace {

// Compares only the first 15 characters, the length of "text_ft2_source", so an id with a suffix,
// such as text_ft2_source_v2, matches too. A null id gives false.
bool IsFt2Family(vyn_source_t *source)
{
	const char *id = vyn_source_get_id(source);
	return id && std::strncmp(id, "text_ft2_source", 15) == 0;
}

} // namespace

VYNData FontToSetting(const QFont &font)
{
	VYNData data = Adopt(vyn_data_create());
	// The flags are separate bits: weight 700 with an italic style gives 1 + 2 = 3. The test is
	// strict, so Medium (500) leaves bit 1 clear and DemiBold (600) sets it.
	int flags = font.weight() > 500 ? 1 : 0;
	flags |= font.style() != QFont::StyleNormal ? 2 : 0;
	flags |= font.underline() ? 4 : 0;
	flags |= font.strikeOut() ? 8 : 0;
	vyn_data_set_string(data, "face", font.family().toUtf8().constData());
	vyn_data_set_string(data, "style", font.styleName().toUtf8().constData());
	vyn_data_set_int(data, "size", font.pointSize());
	vyn_data_set_int(data, "flags", flags);
	return data;
}

TextSourceToolbar::TextSourceToolbar(QWidget *parent, VYNSource source)
    : SourceToolbar(parent, source), ui(new Ui::TextSourceToolbar)
{
	ui->setupUi(this);

	VYNData settings = Adopt(vyn_source_get_settings(source));
	const char *unversioned = vyn_source_get_unversioned_id(source);
	const bool ft2 = unversioned && std::strcmp(unversioned, "text_ft2_source") == 0;
	const bool fromFile = vyn_data_get_bool(settings, ft2 ? "from_file" : "read_from_file");

	VYNData fontValue = Adopt(vyn_data_get_obj(settings, "font"));
	if (fontValue)
		ApplyFontSetting(font, fontValue, false);
	color = ColorFromSetting(vyn_data_get_int(settings, IsFt2Family(source) ? "color1" : "color"), true);

	const char *text = vyn_data_get_string(settings, "text");
	// A missing text counts as a single line and shows as an empty field. Text with a line break,
	// or text read from a file, hides the field.
	const bool single = !text || !std::strchr(text, '\n');
	if (!fromFile && single) {
		// setupUi has already connected on_text_textChanged by name, so without the blocker
		// filling the field would run the edit handler during construction.
		QSignalBlocker blocker(ui->text);
		ui->text->setText(QString::fromUtf8(text));
		ui->text->show();
		ui->emptySpace->hide();
	} else {
		ui->text->hide();
		ui->emptySpace->show();
	}
}

TextSourceToolbar::~TextSourceToolbar() = default;

void TextSourceToolbar::on_selectFont_clicked()
{
	VYNSource source = GetSource();
	if (!source)
		return;
	bool accepted = false;
	// On cancel getFont returns the font it was given, so the member keeps its value.
	font = QFontDialog::getFont(&accepted, font, this, LocaleText("Basic.PropertiesWindow.SelectFont.WindowTitle"),
				    QFontDialog::DontUseNativeDialog);
	if (!accepted)
		return;

	VYNData fontValue = FontToSetting(font);
	SaveOldSettings(source);
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_obj(settings, "font", fontValue);
	vyn_source_update(source, settings);
	SetUndoProperties(source);
}

void TextSourceToolbar::on_selectColor_clicked()
{
	VYNSource source = GetSource();
	if (!source)
		return;
	const bool ft2 = IsFt2Family(source);
	vyn_property_t *p = vyn_properties_get(props, ft2 ? "color1" : "color");
	const QString title = p ? QString::fromUtf8(vyn_property_description(p)) : QString();
	const QColor chosen = QColorDialog::getColor(color, this, title, QColorDialog::ShowAlphaChannel);
	// A cancelled colour dialog returns an invalid colour; returning here leaves both the member
	// and the source as they were.
	if (!chosen.isValid())
		return;

	color = chosen;
	SaveOldSettings(source);
	VYNData settings = Adopt(vyn_data_create());
	if (ft2) {
		// This family has two colour keys; both get the chosen colour, so the text ends up in one
		// plain colour.
		vyn_data_set_int(settings, "color1", ColorToSetting(color));
		vyn_data_set_int(settings, "color2", ColorToSetting(color));
	} else {
		vyn_data_set_int(settings, "color", ColorToSetting(color));
	}
	vyn_source_update(source, settings);
	SetUndoProperties(source);
}

void TextSourceToolbar::on_text_textChanged()
{
	VYNSource source = GetSource();
	if (!source)
		return;
	const QByteArray text = ui->text->text().toUtf8();
	VYNData settings = Adopt(vyn_source_get_settings(source));
	const char *current = vyn_data_get_string(settings, "text");
	if (text == QByteArray(current ? current : ""))
		return;

	// The old settings must be saved before the string is written, because the write goes into the
	// settings object taken from the source; the update then passes no data of its own.
	SaveOldSettings(source);
	vyn_data_set_string(settings, "text", text.constData());
	vyn_source_update(source, nullptr);
	// Typing runs together into one entry.
	SetUndoProperties(source, true);
}
