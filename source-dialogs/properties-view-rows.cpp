// The controls of the ordinary property types.
#include "vyn-properties-view.hpp"
#include "widget-info.hpp"
#include "property-values.hpp"

#include "shell/dialog-utils.hpp"
#include "shell/double-slider.hpp"
#include "shell/locale-text.hpp"
#include "shell/slider-ignore-scroll.hpp"
#include "shell/spin-box-ignore-scroll.hpp"
#include "shell/vyn-plain-text-edit.hpp"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>

#include <algorithm>
#include <cmath>

namespace {

// Turns a null pointer into an empty string, so callers can pass on optional texts such as
// descriptions and suffixes without a test.
QString Utf8(const char *text)
{
	return QString::fromUtf8(text ? text : "");
}

QString ToolTipOf(vyn_property_t *property)
{
	return Utf8(vyn_property_long_description(property));
}

QPushButton *SettingsButton(const QString &text)
{
	auto *button = new QPushButton(text);
	SetThemeID(button, "settingsButtons");
	return button;
}

// Wraps the value of one list item. The QVariant type for each format must stay the same as in
// StoredValue, because the two results are compared with == to find the current item. An unknown
// format gives an invalid variant.
QVariant ItemValue(vyn_property_t *property, vyn_combo_format format, size_t idx)
{
	switch (format) {
	case VYN_COMBO_FORMAT_INT:
		return QVariant::fromValue<qlonglong>(vyn_property_list_item_int(property, idx));
	case VYN_COMBO_FORMAT_FLOAT:
		return vyn_property_list_item_float(property, idx);
	case VYN_COMBO_FORMAT_STRING: {
		const char *value = vyn_property_list_item_string(property, idx);
		return QByteArray(value ? value : "");
	}
	case VYN_COMBO_FORMAT_BOOL:
		return vyn_property_list_item_bool(property, idx);
	default:
		return {};
	}
}

// Reads the current value, or with autoselect the autoselect value, in the same variant types as
// ItemValue.
QVariant StoredValue(vyn_data_t *settings, const char *name, vyn_combo_format format, bool autoselect)
{
	switch (format) {
	case VYN_COMBO_FORMAT_INT:
		return QVariant::fromValue<qlonglong>(autoselect ? vyn_data_get_autoselect_int(settings, name)
								 : vyn_data_get_int(settings, name));
	case VYN_COMBO_FORMAT_FLOAT:
		return autoselect ? vyn_data_get_autoselect_double(settings, name)
				  : vyn_data_get_double(settings, name);
	case VYN_COMBO_FORMAT_STRING:
		return QByteArray(autoselect ? vyn_data_get_autoselect_string(settings, name)
					     : vyn_data_get_string(settings, name));
	case VYN_COMBO_FORMAT_BOOL:
		return autoselect ? vyn_data_get_autoselect_bool(settings, name) : vyn_data_get_bool(settings, name);
	default:
		return {};
	}
}

// String values are held as UTF-8 bytes and are decoded here; other types use their own
// conversion, so the integer 30 reads "30".
QString ValueText(const QVariant &value)
{
	return value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
}

// Returns the first item whose data equals the value, or -1.
int FindValue(const QComboBox *combo, const QVariant &value)
{
	// Items of an unknown format hold invalid variants too, and two invalid variants compare
	// equal, so without this test the first such item would count as a match.
	if (!value.isValid())
		return -1;
	for (int i = 0; i < combo->count(); i++)
		if (combo->itemData(i) == value)
			return i;
	return -1;
}

} // namespace

QWidget *VYNPropertiesView::AddCheckbox(vyn_property_t *property)
{
	const char *name = vyn_property_name(property);
	auto *box = new QCheckBox(Utf8(vyn_property_description(property)));
	// The state is set before the signal is connected, so that building the view does not count as
	// a change by the user. The other rows keep the same order.
	box->setChecked(vyn_data_get_bool(editedSettings, name));
	connect(box, &QCheckBox::stateChanged, AddController(property, box), &WidgetInfo::ControlChanged);
	return box;
}

void VYNPropertiesView::AddInt(vyn_property_t *property, QFormLayout *form, QLabel **label)
{
	const char *name = vyn_property_name(property);
	const bool enabled = vyn_property_enabled(property);
	const int minVal = vyn_property_int_min(property);
	const int maxVal = vyn_property_int_max(property);
	const int stepVal = vyn_property_int_step(property);
	// The setting has 64 bits and the spin box an int. Clamping keeps 3000000000 at 2147483647,
	// where a plain cast would wrap it to -1294967296; the spin box then narrows it to its own
	// range.
	const int value = int(std::clamp<int64_t>(vyn_data_get_int(editedSettings, name), INT32_MIN, INT32_MAX));

	auto *layout = new QHBoxLayout();
	auto *spin = new SpinBoxIgnoreScroll();
	spin->setEnabled(enabled);
	// The range comes before the value: a spin box starts with 0 to 99 and would cut a stored 500
	// to 99.
	spin->setMinimum(minVal);
	spin->setMaximum(maxVal);
	spin->setSingleStep(stepVal);
	spin->setValue(value);
	spin->setToolTip(ToolTipOf(property));
	spin->setSuffix(Utf8(vyn_property_int_suffix(property)));

	if (vyn_property_int_type(property) == VYN_NUMBER_SLIDER) {
		auto *slider = new SliderIgnoreScroll(Qt::Horizontal);
		slider->setMinimum(minVal);
		slider->setMaximum(maxVal);
		slider->setPageStep(stepVal);
		slider->setValue(value);
		slider->setEnabled(enabled);
		// Slider and spin box follow each other. The loop ends by itself, since setting a value
		// that is already there emits no signal.
		connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
		connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
		layout->addWidget(slider);
	}
	layout->addWidget(spin);

	// Only the spin box reports to WidgetInfo. A slider drag reaches it through the spin box, so
	// one move is not reported twice.
	connect(spin, &QSpinBox::valueChanged, AddController(property, spin), &WidgetInfo::ControlChanged);

	*label = new QLabel(Utf8(vyn_property_description(property)));
	// The row's field is a layout: the label names the box only as its buddy.
	(*label)->setBuddy(spin);
	form->addRow(*label, layout);
}

void VYNPropertiesView::AddFloat(vyn_property_t *property, QFormLayout *form, QLabel **label)
{
	const char *name = vyn_property_name(property);
	const bool enabled = vyn_property_enabled(property);
	const double minVal = vyn_property_float_min(property);
	const double maxVal = vyn_property_float_max(property);
	const double stepVal = vyn_property_float_step(property);
	const double value = vyn_data_get_double(editedSettings, name);

	auto *layout = new QHBoxLayout();
	auto *spin = new QDoubleSpinBox();
	if (!enabled)
		spin->setEnabled(false);

	// The decimals are raised before range and value are set, because the spin box rounds those to
	// its current decimals. Adding 0.99 rounds the logarithm up: a step of 0.005 gives 2.30 + 0.99
	// = 3.29, so 3 decimals, while 0.05 gives 2.29, so 2. The box is never set below the decimals
	// it already has, nor above 8. A step of zero or less, or of 1 and more, leaves them alone.
	if (stepVal > 0.0 && stepVal < 1.0) {
		const int decimals = std::min(8, int(std::log10(1.0 / stepVal) + 0.99));
		if (decimals > spin->decimals())
			spin->setDecimals(decimals);
	}
	spin->setMinimum(minVal);
	spin->setMaximum(maxVal);
	spin->setSingleStep(stepVal);
	spin->setValue(value);
	spin->setToolTip(ToolTipOf(property));
	spin->setSuffix(Utf8(vyn_property_float_suffix(property)));

	if (vyn_property_float_type(property) == VYN_NUMBER_SLIDER) {
		auto *slider = new DoubleSlider();
		slider->setOrientation(Qt::Horizontal);
		// Range, step and start value go in together, before the connections, so that the slider's
		// setup cannot write back into the spin box.
		slider->SetDoubleConstraints(minVal, maxVal, stepVal, value);
		if (!enabled)
			slider->setEnabled(false);
		// Echoing the spin box's own change back would rewrite the text being typed ("0." of
		// "0.25" becomes "0.00").
		connect(slider, &DoubleSlider::doubleValChanged, spin, [spin](double v) {
			if (!spin->hasFocus())
				spin->setValue(v);
		});
		// This direction has no focus test: the slider follows while a number is being typed, and
		// only the way back is held off.
		connect(spin, &QDoubleSpinBox::valueChanged, slider, &DoubleSlider::setDoubleVal);
		layout->addWidget(slider);
	}
	layout->addWidget(spin);

	// As with integers, the spin box is the one widget that reports, also for moves of the slider.
	connect(spin, &QDoubleSpinBox::valueChanged, AddController(property, spin), &WidgetInfo::ControlChanged);

	*label = new QLabel(Utf8(vyn_property_description(property)));
	(*label)->setBuddy(spin);
	form->addRow(*label, layout);
}

// Returns the edit for the caller to place, or null when the row is already in the form. The
// pointer behind label must be null on entry, because the info case tests it to see whether it
// made a label.
QWidget *VYNPropertiesView::AddText(vyn_property_t *property, QFormLayout *form, QLabel **label)
{
	const char *name = vyn_property_name(property);
	const QString value = Utf8(vyn_data_get_string(editedSettings, name));
	const QString tip = ToolTipOf(property);
	const QString description = Utf8(vyn_property_description(property));

	switch (vyn_property_text_type(property)) {
	case VYN_TEXT_MULTILINE: {
		auto *edit = new VYNPlainTextEdit(this, vyn_property_text_monospace(property));
		edit->setPlainText(value);
		edit->setTabStopDistance(40);
		edit->setToolTip(tip);
		// This signal also fires for text set by code, so it is connected only after setPlainText.
		connect(edit, &QPlainTextEdit::textChanged, AddController(property, edit), &WidgetInfo::ControlChanged);
		return edit;
	}
	case VYN_TEXT_PASSWORD: {
		auto *layout = new QHBoxLayout();
		auto *edit = new QLineEdit(value);
		edit->setEchoMode(QLineEdit::Password);
		edit->setToolTip(tip);
		auto *show = new QPushButton(LocaleText("Show"));
		show->setCheckable(true);
		// The button changes only how the text is displayed. The edit is the context object, so
		// the connection ends with it.
		connect(show, &QPushButton::toggled, edit, [edit, show](bool visible) {
			edit->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
			show->setText(visible ? LocaleText("Hide") : LocaleText("Show"));
		});
		layout->addWidget(edit);
		layout->addWidget(show);
		// textEdited fires for the user's typing but not for setText, so a value set by code is
		// not reported back as an edit.
		connect(edit, &QLineEdit::textEdited, AddController(property, edit), &WidgetInfo::ControlChanged);
		*label = new QLabel(description);
		form->addRow(*label, layout);
		return nullptr;
	}
	case VYN_TEXT_INFO: {
		// The info text has two layouts. With a value or a long description, the description
		// becomes the label and the value the field. With neither, the description itself fills
		// the whole row: a description "Note" with an empty value shows "Note" and no label.
		const char *longDesc = vyn_property_long_description(property);
		auto *info = new QLabel(value);
		if (longDesc || !value.isEmpty())
			*label = new QLabel(description);
		else
			info->setText(description);

		// A long description becomes the tool tip, and an icon after the text hints at it. If
		// there is no text to put the icon behind, the long description itself is shown.
		if (longDesc) {
			if (!info->text().isEmpty())
				info->setText(
				    QString(
					"<html>%1 <img src='%2' style=' \t\t\t\tvertical-align: bottom; ' /></html>")
					.arg(info->text(), HelpIconFile()));
			else
				info->setText(QString::fromUtf8(longDesc));
			info->setToolTip(QString::fromUtf8(longDesc));
		}

		// Links from plug-in texts go through the same question as address buttons.
		info->setOpenExternalLinks(false);
		info->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
		// QLabel emits linkActivated only while it does not open links itself, so this handler
		// depends on the setting above.
		connect(info, &QLabel::linkActivated, this,
			[this](const QString &link) { WidgetInfo::AskToOpenWebAddress(window(), link); });
		info->setWordWrap(vyn_property_text_info_word_wrap(property));

		// The object name is what a style sheet can select on. An ordinary text keeps an empty
		// name, and the label takes the same name as the text so that both can be styled alike.
		switch (vyn_property_text_info_type(property)) {
		case VYN_TEXT_INFO_WARNING:
			info->setObjectName("warningLabel");
			break;
		case VYN_TEXT_INFO_ERROR:
			info->setObjectName("errorLabel");
			break;
		default:
			break;
		}
		if (*label)
			(*label)->setObjectName(info->objectName());

		// The returned WidgetInfo is not connected to anything here, because a label has no edits
		// to report.
		AddController(property, info);
		if (*label)
			form->addRow(*label, info);
		else
			form->addRow(info);
		return nullptr;
	}
	default: {
		auto *edit = new QLineEdit(value);
		edit->setToolTip(tip);
		connect(edit, &QLineEdit::textEdited, AddController(property, edit), &WidgetInfo::ControlChanged);
		return edit;
	}
	}
}

void VYNPropertiesView::AddPath(vyn_property_t *property, QFormLayout *form, QLabel **label)
{
	const char *name = vyn_property_name(property);
	const bool enabled = vyn_property_enabled(property);
	auto *layout = new QHBoxLayout();
	auto *edit = new QLineEdit(Utf8(vyn_data_get_string(editedSettings, name)));
	edit->setToolTip(ToolTipOf(property));
	QPushButton *browse = SettingsButton(LocaleText("Browse"));
	edit->setEnabled(enabled);
	browse->setEnabled(enabled);
	layout->addWidget(edit);
	layout->addWidget(browse);

	// The edit is the widget handed to AddController, though the browse button is what triggers
	// ControlChanged. The two ways in use different slots: a click asks for a path, while a
	// finished text already is one.
	WidgetInfo *info = AddController(property, edit);
	connect(browse, &QPushButton::clicked, info, &WidgetInfo::ControlChanged);
	// A typed path counts once it is finished (Return or leaving the field), as if browsed to.
	connect(edit, &QLineEdit::editingFinished, info, &WidgetInfo::PathTyped);

	*label = new QLabel(Utf8(vyn_property_description(property)));
	form->addRow(*label, layout);
}

// Builds a group of radio buttons or a combo box and returns it for the caller to place. The
// warning flag is only ever raised here, never cleared, so the caller has to initialise it.
QWidget *VYNPropertiesView::AddList(vyn_property_t *property, bool &warning)
{
	const char *name = vyn_property_name(property);
	const vyn_combo_type type = vyn_property_list_type(property);
	const vyn_combo_format format = vyn_property_list_format(property);
	const size_t count = vyn_property_list_item_count(property);
	const QVariant stored = StoredValue(editedSettings, name, format, false);

	if (type == VYN_COMBO_TYPE_RADIO) {
		auto *container = new QWidget();
		auto *layout = new QFormLayout(container);
		layout->setContentsMargins(0, 0, 0, 0);
		// The container is the parent of the group, so both are destroyed together.
		auto *group = new QButtonGroup(container);
		group->setExclusive(true);
		for (size_t i = 0; i < count; i++) {
			auto *button = new QRadioButton(Utf8(vyn_property_list_item_name(property, i)));
			const QVariant value = ItemValue(property, format, i);
			// If no item equals the stored value, no button is checked.
			button->setChecked(value.isValid() && value == stored);
			// A radio button has no item data as a combo box does, so its value travels as a
			// property.
			button->setProperty("value", value);
			group->addButton(button);
			layout->addRow(button);
		}
		// One controller, made for the first button, stands for the whole group, and the group's
		// signal reports a click on whichever button. An empty list has no first button and gets
		// no controller.
		if (count > 0)
			connect(group, &QButtonGroup::buttonClicked, AddController(property, group->buttons().first()),
				&WidgetInfo::ControlChanged);
		return container;
	}

	auto *combo = new QComboBox();
	// The combo box's default model is a standard item model, which gives access to the flags of
	// single items.
	auto *model = qobject_cast<QStandardItemModel *>(combo->model());
	for (size_t i = 0; i < count; i++)
		combo->addItem(Utf8(vyn_property_list_item_name(property, i)), ItemValue(property, format, i));
	for (size_t i = 0; i < count; i++) {
		if (!vyn_property_list_item_disabled(property, i))
			continue;
		const int idx = combo->findText(Utf8(vyn_property_list_item_name(property, i)),
						Qt::MatchExactly | Qt::MatchCaseSensitive);
		// Without flags an item cannot be picked in the open list. It can still be made current by
		// code, so a stored value that has since been disabled remains visible.
		if (idx >= 0 && model)
			model->item(idx)->setFlags(Qt::NoItemFlags);
	}

	const bool editable = type == VYN_COMBO_TYPE_EDITABLE;
	combo->setEditable(editable);
	combo->setMaxVisibleItems(40);
	// A long item name must not squeeze the row's label: the closed combo takes the width the
	// row has and its open list shows whole names.
	combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
	combo->setMinimumContentsLength(16);
	// The list is made as wide as its longest name plus four average characters for the margins: a
	// name of 300 pixels and an average of 7 give 328.
	int widest = 0;
	for (int i = 0; i < combo->count(); i++)
		widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
	combo->view()->setMinimumWidth(widest + combo->fontMetrics().averageCharWidth() * 4);
	combo->setToolTip(ToolTipOf(property));

	WidgetInfo *info = AddController(property, combo);
	if (editable) {
		// The stored text is shown even when it matches no item, since an editable combo box may
		// hold free text.
		if (format == VYN_COMBO_FORMAT_STRING)
			combo->setEditText(ValueText(stored));
		// The edit text changes on typing and on picking an item, so this one signal covers both.
		connect(combo, &QComboBox::editTextChanged, info, &WidgetInfo::ControlChanged);
		return combo;
	}

	// The current item is chosen by value and not by text, so items may be renamed or translated
	// without losing the choice.
	const int idx = FindValue(combo, stored);
	if (idx >= 0) {
		combo->setCurrentIndex(idx);
		// When the autoselect value belongs to another item, the current item's text is rebuilt
		// from both names, so the user sees what was chosen and what is in effect. The item's data
		// stays as it was, so the stored value is not touched.
		if (vyn_data_has_autoselect_value(editedSettings, name)) {
			const int autoIdx = FindValue(combo, StoredValue(editedSettings, name, format, true));
			if (autoIdx >= 0 && autoIdx != idx)
				combo->setItemText(idx, LocaleText("Basic.PropertiesWindow.AutoSelectFormat")
							    .arg(combo->itemText(idx), combo->itemText(autoIdx)));
		}
		// The current choice is a disabled item: it is shown, and the row is marked.
		if (model && model->item(idx)->flags() == Qt::NoItemFlags)
			warning = true;
	} else if (count > 0) {
		// A value that matches no item is shown as it is, marked, and left in the settings until
		// the user picks an item: opening the view must not change what it shows. A value never
		// set is no choice yet: the combo is left empty, unmarked.
		combo->setCurrentIndex(-1);
		if (vyn_data_has_user_value(editedSettings, name)) {
			combo->setPlaceholderText(ValueText(stored));
			warning = true;
		}
	}

	// Connected last, because the index changes above, including the one to -1, would otherwise be
	// reported as the user's choice.
	connect(combo, &QComboBox::currentIndexChanged, info, &WidgetInfo::ControlChanged);
	return combo;
}

QWidget *VYNPropertiesView::AddButton(vyn_property_t *property)
{
	QPushButton *button = SettingsButton(Utf8(vyn_property_description(property)));
	// Maximum makes the size hint the upper limit, so the button does not stretch across the row.
	button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
	button->setToolTip(ToolTipOf(property));
	// A button has no value to load, and its click alone is the event.
	connect(button, &QPushButton::clicked, AddController(property, button), &WidgetInfo::ControlChanged);
	return button;
}

void VYNPropertiesView::AddColor(vyn_property_t *property, QFormLayout *form, QLabel **label, bool alpha)
{
	const char *name = vyn_property_name(property);
	const bool enabled = vyn_property_enabled(property);
	const QString tip = ToolTipOf(property);

	QPushButton *button = SettingsButton(LocaleText("Basic.PropertiesWindow.SelectColor"));
	button->setToolTip(tip);
	auto *swatch = new QLabel();
	button->setEnabled(enabled);
	swatch->setEnabled(enabled);

	swatch->setFrameStyle(QFrame::Sunken | QFrame::Panel);
	// Without alpha the stored top byte is ignored, and the colour is shown opaque.
	PaintColorSwatch(swatch, ColorFromSetting(vyn_data_get_int(editedSettings, name), alpha), alpha);
	swatch->setToolTip(tip);

	auto *layout = new QHBoxLayout();
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(swatch);
	layout->addWidget(button);

	// The click comes from the button, but the swatch is the widget handed to AddController, as it
	// is the one that displays the value.
	connect(button, &QPushButton::clicked, AddController(property, swatch), &WidgetInfo::ControlChanged);

	*label = new QLabel(Utf8(vyn_property_description(property)));
	form->addRow(*label, layout);
}

void VYNPropertiesView::AddFont(vyn_property_t *property, QFormLayout *form, QLabel **label)
{
	const char *name = vyn_property_name(property);
	const bool enabled = vyn_property_enabled(property);
	const QString tip = ToolTipOf(property);
	// The font is an object setting and may be missing; the code below then keeps the label's own
	// font and shows no names.
	VYNData value = Adopt(vyn_data_get_obj(editedSettings, name));

	QPushButton *button = SettingsButton(LocaleText("Basic.PropertiesWindow.SelectFont"));
	button->setToolTip(tip);
	auto *sample = new QLabel();
	button->setEnabled(enabled);
	sample->setEnabled(enabled);

	QFont font = sample->font();
	// The size is limited so that a large stored font does not blow up the row; only the sample is
	// affected, not the setting.
	ApplyFontSetting(font, value, true);
	sample->setFrameStyle(QFrame::Sunken | QFrame::Panel);
	sample->setFont(font);
	sample->setText(QString("%1 %2").arg(Utf8(value ? vyn_data_get_string(value, "face") : nullptr),
					     Utf8(value ? vyn_data_get_string(value, "style") : nullptr)));
	sample->setAlignment(Qt::AlignCenter);
	sample->setToolTip(tip);

	auto *layout = new QHBoxLayout();
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(sample);
	layout->addWidget(button);

	// As in the colour row, the button triggers the change and the displaying label belongs to the
	// controller.
	connect(button, &QPushButton::clicked, AddController(property, sample), &WidgetInfo::ControlChanged);

	*label = new QLabel(Utf8(vyn_property_description(property)));
	form->addRow(*label, layout);
}
