/*
 * Fills the submenus for deinterlacing, scale filter and blending, and applies what the user
 * picks. Each entry carries its engine value as a property, and the slot reads that value back
 * from the entry that was triggered. The slots change the scene item that is current at that
 * moment, not one remembered from when the menu was filled, so the two have to be the same item
 * for the check marks to be true.
 */
#include "main-window/vyn-basic.hpp"

#include "shell/locale-text.hpp"

#include <vyn.h>

#include <QAction>
#include <QMenu>

// How one scene item renders: its source's deinterlacing, the item's scale filter and blending.
// The engine keeps the choices; they add no undo step and reach the file with the next save.

namespace {

// One menu entry: the key of its translated text and the number handed to the engine.
struct Choice {
	const char *key;
	int value;
};

// These numbers go to the engine unchanged, so entries may be reordered but not renumbered.
constexpr Choice kDeinterlaceModes[] = {
    {"Disable", 0},
    {"Deinterlacing.Discard", 1},
    {"Deinterlacing.Retro", 2},
    {"Deinterlacing.Blend", 3},
    {"Deinterlacing.Blend2x", 4},
    {"Deinterlacing.Linear", 5},
    {"Deinterlacing.Linear2x", 6},
    {"Deinterlacing.Yadif", 7},
    {"Deinterlacing.Yadif2x", 8},
};

constexpr Choice kFieldOrders[] = {
    {"Deinterlacing.TopFieldFirst", VYN_DEINTERLACE_FIELD_ORDER_TOP},
    {"Deinterlacing.BottomFieldFirst", VYN_DEINTERLACE_FIELD_ORDER_BOTTOM},
};

// Listed from sharpest to softest, which is not the engine's numbering.
constexpr Choice kScaleFilters[] = {
    {"Disable", VYN_SCALE_DISABLE},
    {"ScaleFiltering.Point", VYN_SCALE_POINT},
    {"ScaleFiltering.Bilinear", VYN_SCALE_BILINEAR},
    {"ScaleFiltering.Bicubic", VYN_SCALE_BICUBIC},
    {"ScaleFiltering.Lanczos", VYN_SCALE_LANCZOS},
    {"ScaleFiltering.Area", VYN_SCALE_AREA},
};

constexpr Choice kBlendingMethods[] = {
    {"BlendingMethod.Default", VYN_BLEND_METHOD_DEFAULT},
    {"BlendingMethod.SrgbOff", VYN_BLEND_METHOD_SRGB_OFF},
};

constexpr Choice kBlendingModes[] = {
    {"BlendingMode.Normal", VYN_BLEND_NORMAL},     {"BlendingMode.Additive", VYN_BLEND_ADDITIVE},
    {"BlendingMode.Subtract", VYN_BLEND_SUBTRACT}, {"BlendingMode.Screen", VYN_BLEND_SCREEN},
    {"BlendingMode.Multiply", VYN_BLEND_MULTIPLY}, {"BlendingMode.Lighten", VYN_BLEND_LIGHTEN},
    {"BlendingMode.Darken", VYN_BLEND_DARKEN},
};

// The array's length is deduced, so a table can grow without a count to maintain. The slot hangs
// on triggered, which setChecked does not emit, so marking the current entry changes nothing in
// the engine. The entries form no exclusive group: the marks are right as filled, and a value that
// is not in the table leaves all of them unchecked.
template <size_t N>
void AddChoices(QMenu *menu, const Choice (&choices)[N], const char *property, int current, VYNBasic *main,
		void (VYNBasic::*slot)())
{
	for (const Choice &choice : choices) {
		QAction *action = menu->addAction(LocaleText(choice.key));
		QObject::connect(action, &QAction::triggered, main, slot);
		action->setProperty(property, choice.value);
		action->setCheckable(true);
		action->setChecked(choice.value == current);
	}
}

// Gives 0 for a null sender and also for a property that was never set. A misspelt property name
// therefore raises no error but acts like a choice of 0, which is "Disable" among the
// deinterlacing modes.
int SenderValue(QObject *sender, const char *property)
{
	return sender ? sender->property(property).toInt() : 0;
}

} // namespace

// Both settings belong to the source, so a change shows in every scene item that uses it. The two
// groups share one menu but have their own property names and slots.
QMenu *VYNBasic::FillDeinterlacingMenu(QMenu *menu, vyn_source_t *source)
{
	const int mode = vyn_source_get_deinterlace_mode(source);
	const int order = vyn_source_get_deinterlace_field_order(source);
	AddChoices(menu, kDeinterlaceModes, "mode", mode, this, &VYNBasic::SetDeinterlacingMode);
	menu->addSeparator();
	AddChoices(menu, kFieldOrders, "order", order, this, &VYNBasic::SetDeinterlacingOrder);
	return menu;
}

QMenu *VYNBasic::FillScaleFilteringMenu(QMenu *menu, vyn_sceneitem_t *item)
{
	AddChoices(menu, kScaleFilters, "mode", int(vyn_sceneitem_get_scale_filter(item)), this,
		   &VYNBasic::SetScaleFilter);
	return menu;
}

QMenu *VYNBasic::FillBlendingMethodMenu(QMenu *menu, vyn_sceneitem_t *item)
{
	AddChoices(menu, kBlendingMethods, "method", int(vyn_sceneitem_get_blending_method(item)), this,
		   &VYNBasic::SetBlendingMethod);
	return menu;
}

QMenu *VYNBasic::FillBlendingModeMenu(QMenu *menu, vyn_sceneitem_t *item)
{
	AddChoices(menu, kBlendingModes, "mode", int(vyn_sceneitem_get_blending_mode(item)), this,
		   &VYNBasic::SetBlendingMode);
	return menu;
}

// sender() is valid only while the slot is being run by a signal; called directly, this would
// apply 0. Without a current item the choice is dropped.
void VYNBasic::SetDeinterlacingMode()
{
	const int mode = SenderValue(sender(), "mode");
	VYNSceneItem item = GetCurrentSceneItem();
	if (item)
		vyn_source_set_deinterlace_mode(vyn_sceneitem_get_source(item), mode);
}

void VYNBasic::SetDeinterlacingOrder()
{
	const int order = SenderValue(sender(), "order");
	VYNSceneItem item = GetCurrentSceneItem();
	if (item)
		vyn_source_set_deinterlace_field_order(vyn_sceneitem_get_source(item), order);
}

void VYNBasic::SetScaleFilter()
{
	const int mode = SenderValue(sender(), "mode");
	VYNSceneItem item = GetCurrentSceneItem();
	// The number came from the same enum in kScaleFilters, so the cast back gives exactly the
	// value that was listed.
	if (item)
		vyn_sceneitem_set_scale_filter(item, vyn_scale_type(mode));
}

void VYNBasic::SetBlendingMethod()
{
	const int method = SenderValue(sender(), "method");
	VYNSceneItem item = GetCurrentSceneItem();
	if (item)
		vyn_sceneitem_set_blending_method(item, vyn_blending_method(method));
}

void VYNBasic::SetBlendingMode()
{
	// The deinterlacing and scale filter entries also use "mode"; they do not clash, as each
	// action holds just its own value.
	const int mode = SenderValue(sender(), "mode");
	VYNSceneItem item = GetCurrentSceneItem();
	if (item)
		vyn_sceneitem_set_blending_mode(item, vyn_blending_type(mode));
}
