/*
 * Builds a scrollable form from a property set and keeps it in step with the settings object. Init
 * queues ReloadProperties, which fetches the set from the object or the type id and then calls
 * RefreshProperties. That discards the old rows and has BuildPropertyRow make one row per visible
 * property, with groups nesting through AddGroup. Controllers in rowControllers link the controls
 * to their properties, and they refer to the current rows only, so each rebuild destroys them.
 * ApplySettingsNow passes the settings to the owner's update function.
 */
#include "vyn-properties-view.hpp"
#include "widget-info.hpp"

#include "shell/locale-text.hpp"
#include "shell/vyn-app.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>

namespace {

// The icon sits after the text; the tabs keep the style attribute as the themes expect it.
const char *const labelIconFormat =
    "<html>%1 <img src='%2' style=' \t\t\t\tvertical-align: bottom;  \t\t\t\t' /></html>";
const char *const checkboxIconFormat =
    "<html> <img src='%1' style=' \t\t\t\tvertical-align: bottom;  \t\t\t\t' /></html>";

// The extent is the scroll bar's maximum plus one page, which is the full length of the content.
struct ScrollState {
	int value = 0;
	int extent = 0;
};

ScrollState SaveScroll(const QScrollBar *bar)
{
	return {bar->value(), bar->maximum() + bar->pageStep()};
}

// Keeps the relative position; 64-bit so that long forms cannot overflow the product.
void RestoreScroll(QScrollBar *bar, const ScrollState &state)
{
	if (state.extent == 0) {
		bar->setValue(0);
		return;
	}
	// A value of 200 in an extent of 1000 becomes 300 when the new extent is 1500. The zero check
	// above prevents a division by zero, and setValue clamps the result to the bar's range.
	const int64_t extent = int64_t(bar->maximum()) + bar->pageStep();
	bar->setValue(int(int64_t(state.value) * extent / state.extent));
}

} // namespace

// The object is held by a weak reference, so an open view does not keep it alive.
VYNPropertiesView::VYNPropertiesView(vyn_data_t *settings, vyn_source_t *object, ReloadPropertiesFunc reloadFunc,
				     SettingsUpdateFunc updateFunc, VisualUpdateFunc visualUpdateFunc,
				     int labelMinWidth)
    : VScrollArea(nullptr), editedSettings(settings), objectRef(GetWeakRef(object)), reloadFunc(reloadFunc),
      updateFunc(updateFunc), visualUpdateFunc(visualUpdateFunc), labelMinWidth(labelMinWidth)
{
	Init();
}

// The type id is copied, and null becomes an empty string.
VYNPropertiesView::VYNPropertiesView(vyn_data_t *settings, const char *typeId, ReloadTypePropertiesFunc reloadFunc,
				     int labelMinWidth)
    : VScrollArea(nullptr), editedSettings(settings), typeId(typeId ? typeId : ""), reloadTypeFunc(reloadFunc),
      labelMinWidth(labelMinWidth)
{
	Init();
}

void VYNPropertiesView::Init()
{
	setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	setFrameShape(QFrame::NoFrame);
	// Queued, so an owner that connects right after construction still receives the first
	// PropertiesRefreshed.
	QMetaObject::invokeMethod(this, &VYNPropertiesView::ReloadProperties, Qt::QueuedConnection);
}

VYNPropertiesView::~VYNPropertiesView()
{
	// Pending updates go out while the settings and the object are still held.
	DestroyControllers();
}

// Takes the controllers one by one from the newest, an order that clearing the vector would not
// promise.
void VYNPropertiesView::DestroyControllers()
{
	while (!rowControllers.empty())
		rowControllers.pop_back();
}

// The vector owns the controller; the returned pointer is valid until DestroyControllers runs.
WidgetInfo *VYNPropertiesView::AddController(vyn_property_t *property, QWidget *control)
{
	rowControllers.push_back(std::make_unique<WidgetInfo>(this, property, control));
	return rowControllers.back().get();
}

VYNSource VYNPropertiesView::EditedObject() const
{
	return objectRef ? GetStrongRef(objectRef) : VYNSource();
}

// The full update wins over the visual one, and null tells it that there are no old settings to
// compare with. The local reference holds the object during the call. This method does not check
// updatesDeferred, so it also works while updates are deferred.
void VYNPropertiesView::ApplySettingsNow()
{
	VYNSource object = EditedObject();
	if (updateFunc)
		updateFunc(object, nullptr, editedSettings);
	else if (visualUpdateFunc)
		visualUpdateFunc(object, editedSettings);
}

QFormLayout *VYNPropertiesView::Form() const
{
	return widget() ? qobject_cast<QFormLayout *>(widget()->layout()) : nullptr;
}

QString VYNPropertiesView::HelpIconFile() const
{
	return App() && App()->IsThemeDark() ? QStringLiteral(":/res/images/help_light.svg")
					     : QStringLiteral(":/res/images/help.svg");
}

void VYNPropertiesView::resizeEvent(QResizeEvent *event)
{
	emit PropertiesResized();
	VScrollArea::resizeEvent(event);
}

void VYNPropertiesView::SignalChanged()
{
	emit Changed();
}

void VYNPropertiesView::ReloadProperties()
{
	if (objectRef) {
		VYNSource object = GetStrongRef(objectRef);
		// A vanished object keeps the set it had.
		if (object && reloadFunc)
			propertySet = PropertySet(reloadFunc(object));
	} else if (reloadTypeFunc) {
		propertySet = PropertySet(reloadTypeFunc(typeId.c_str()));
		vyn_properties_apply_settings(propertySet.get(), editedSettings);
	}

	// Read again on each reload, since a new set can carry other flags.
	updatesDeferred = (vyn_properties_get_flags(propertySet.get()) & VYN_PROPERTIES_DEFER_UPDATE) != 0;
	RefreshProperties();
}

// Rebuilds the rows from the set already held, without fetching it again. The scroll state has to
// be read before the old widget is taken out and restored after the new one is laid out, because
// the bar's range follows the content.
void VYNPropertiesView::RefreshProperties()
{
	const ScrollState vertical = SaveScroll(verticalScrollBar());
	const ScrollState horizontal = SaveScroll(horizontalScrollBar());

	DestroyControllers();

	// The old rows may still be on the call stack of the event that led here.
	if (QWidget *old = takeWidget())
		old->deleteLater();

	contentWidget = new QWidget();
	contentWidget->setObjectName("PropertiesContainer");
	auto *form = new QFormLayout(contentWidget);
	form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
	form->setLabelAlignment(Qt::AlignRight);

	bool any = false;
	vyn_property_t *property = vyn_properties_first(propertySet.get());
	while (property) {
		// Counts hidden properties too, so a set with nothing visible shows an empty form and not
		// the message below.
		any = true;
		BuildPropertyRow(property, form);
		vyn_property_next(&property);
	}

	setWidgetResizable(true);
	setWidget(contentWidget);
	setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
	adjustSize();

	RestoreScroll(verticalScrollBar(), vertical);
	RestoreScroll(horizontalScrollBar(), horizontal);

	// The focus request serves one rebuild: BuildPropertyRow matched the name and left the widget
	// here. Clearing both keeps a later refresh from moving the focus again.
	focusPropertyName.clear();
	if (focusRowWidget) {
		focusRowWidget->setFocus(Qt::OtherFocusReason);
		focusRowWidget = nullptr;
	}

	if (!any)
		form->addWidget(new QLabel(LocaleText("Basic.PropertiesWindow.NoProperties")));

	emit PropertiesRefreshed();
}

// The builders answer in one of three ways. A returned widget is added as a row here, a label
// alone means that the builder has added its row already, and neither means that there is nothing
// to show. A checkbox, for example, comes back as a widget without a label, while an integer only
// hands back its label.
void VYNPropertiesView::BuildPropertyRow(vyn_property_t *property, QFormLayout *form)
{
	if (!vyn_property_visible(property))
		return;

	const vyn_property_type type = vyn_property_get_type(property);
	QLabel *label = nullptr;
	QWidget *widget = nullptr;
	bool warning = false;

	switch (type) {
	case VYN_PROPERTY_BOOL:
		widget = AddCheckbox(property);
		break;
	case VYN_PROPERTY_INT:
		AddInt(property, form, &label);
		break;
	case VYN_PROPERTY_FLOAT:
		AddFloat(property, form, &label);
		break;
	case VYN_PROPERTY_TEXT:
		widget = AddText(property, form, &label);
		break;
	case VYN_PROPERTY_PATH:
		AddPath(property, form, &label);
		break;
	case VYN_PROPERTY_LIST:
		widget = AddList(property, warning);
		break;
	case VYN_PROPERTY_COLOR:
		AddColor(property, form, &label, false);
		break;
	case VYN_PROPERTY_COLOR_ALPHA:
		AddColor(property, form, &label, true);
		break;
	case VYN_PROPERTY_BUTTON:
		widget = AddButton(property);
		break;
	case VYN_PROPERTY_FONT:
		AddFont(property, form, &label);
		break;
	case VYN_PROPERTY_EDITABLE_LIST:
		AddEditableList(property, form, &label);
		break;
	case VYN_PROPERTY_FRAME_RATE:
		AddFrameRate(property, warning, form, &label);
		break;
	case VYN_PROPERTY_GROUP:
		AddGroup(property, form);
		return;
	default:
		return;
	}

	if (!widget && !label)
		return;

	// Covers lists, whose builder returns a widget only. Checkboxes and buttons get no label in
	// front.
	if (!label && type != VYN_PROPERTY_BOOL && type != VYN_PROPERTY_BUTTON)
		label = new QLabel(QString::fromUtf8(vyn_property_description(property)));

	const bool enabled = vyn_property_enabled(property);
	if (label) {
		if (warning) {
			label->setObjectName("errorLabel");
			// Picking an item of the list is a valid choice: the mark goes at once.
			if (auto *combo = qobject_cast<QComboBox *>(widget))
				connect(combo, &QComboBox::currentIndexChanged, label, [label](int index) {
					// An index of -1 means no selection, so the mark stays; an empty name means
					// that it is already gone.
					if (index < 0 || label->objectName().isEmpty())
						return;
					label->setObjectName(QString());
					label->style()->unpolish(label);
					label->style()->polish(label);
				});
		}
		// A width of 0 leaves the label at its natural size and alignment.
		if (labelMinWidth != 0) {
			label->setMinimumWidth(labelMinWidth);
			label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
		}
		if (!enabled)
			label->setEnabled(false);
	}

	// Rows that the builder added itself are complete.
	if (!widget)
		return;

	if (!enabled)
		widget->setEnabled(false);

	if (const char *longDesc = vyn_property_long_description(property)) {
		const QString icon = HelpIconFile();
		const QString tip = QString::fromUtf8(longDesc);
		if (label) {
			// Both places are filled in one pass, so a %2 inside the label's own text is not
			// replaced.
			label->setText(QString::fromLatin1(labelIconFormat).arg(label->text(), icon));
			label->setToolTip(tip);
		} else if (type == VYN_PROPERTY_BOOL) {
			// A checkbox has no separate label to carry the icon, so box and icon share a
			// container, which takes the box's place in the row. The enabled state was set on the
			// box before, so the icon stays enabled.
			auto *box = static_cast<QCheckBox *>(widget);
			auto *container = new QWidget();
			auto *layout = new QHBoxLayout(container);
			layout->setContentsMargins(0, 0, 0, 0);
			layout->setAlignment(Qt::AlignLeft);
			layout->setSpacing(0);
			box->setToolTip(tip);
			layout->addWidget(box);
			auto *iconLabel = new QLabel(QString::fromLatin1(checkboxIconFormat).arg(icon));
			iconLabel->setToolTip(tip);
			layout->addWidget(iconLabel);
			widget = container;
		}
	}

	if (label)
		form->addRow(label, widget);
	else
		form->addRow(widget);

	if (!focusPropertyName.empty() && focusPropertyName == vyn_property_name(property))
		focusRowWidget = widget;
}

// Members go through BuildPropertyRow with the inner form, so groups can contain groups.
void VYNPropertiesView::AddGroup(vyn_property_t *property, QFormLayout *form)
{
	const char *name = vyn_property_name(property);
	const bool checked = vyn_data_get_bool(editedSettings, name);
	const bool checkable = vyn_property_group_type(property) == VYN_GROUP_CHECKABLE;

	auto *box = new QGroupBox(QString::fromUtf8(vyn_property_description(property)));
	box->setCheckable(checkable);
	// Set before toggled is connected below, so that showing the stored state does not count as an
	// edit.
	box->setChecked(checkable ? checked : true);
	box->setAccessibleName("group");
	box->setEnabled(vyn_property_enabled(property));

	auto *inner = new QFormLayout(box);
	inner->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
	vyn_property_t *member = vyn_properties_first(vyn_property_group_content(property));
	while (member) {
		BuildPropertyRow(member, inner);
		vyn_property_next(&member);
	}

	form->addRow(box);

	WidgetInfo *info = AddController(property, box);
	connect(box, &QGroupBox::toggled, info, &WidgetInfo::ControlChanged);
}
