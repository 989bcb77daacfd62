/*
 * Builds the context menu of a mixer strip and carries out its entries. An entry that acts on one
 * strip carries it as a property, and its slot fetches it back through ActionStrip while the menu
 * is still open. The lock and hidden flags are kept in the source's private settings, not in the
 * strip, so they outlast a strip that is deleted or rebuilt. Copied filters are remembered as a
 * weak reference to the source they come from.
 */
#include "main-window/vyn-basic.hpp"

#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/name-dialog.hpp"
#include "ui_VYNBasic.h"
#include "widgets/vol-control.hpp"

#include <util/config-file.h>
#include <vyn.h>

#include <QCursor>
#include <QMenu>

#include <algorithm>

// The strip menu of the audio mixer and what its entries do. None of them is an undo step.

namespace {

bool PrivateFlag(vyn_source_t *source, const char *name)
{
	VYNData priv = Adopt(vyn_source_get_private_settings(source));
	return vyn_data_get_bool(priv, name);
}

void SetPrivateFlag(vyn_source_t *source, const char *name, bool value)
{
	VYNData priv = Adopt(vyn_source_get_private_settings(source));
	// There is no write-back call: the object obtained is the source's own settings, so the change
	// applies in place.
	vyn_data_set_bool(priv, name, value);
}

// The strip a strip-menu entry was made for.
VolControl *ActionStrip(QObject *sender)
{
	// Null if the sender is no action or carries no strip, and callers test for that. The property
	// is a plain pointer that is not cleared when the strip is deleted, so it is good only while
	// the menu is open.
	auto *action = qobject_cast<QAction *>(sender);
	return action ? action->property("volControl").value<VolControl *>() : nullptr;
}

} // namespace

void VYNBasic::ShowMixerStripMenu()
{
	// The guarded pointer turns null if the strip is deleted while the menu is open, which is
	// tested after exec().
	QPointer<VolControl> strip = qobject_cast<VolControl *>(sender());
	if (!strip)
		return;
	vyn_source_t *source = strip->GetSource();
	const QVariant stripValue = QVariant::fromValue(strip.data());

	QMenu menu;
	// The direct connection runs the slot inside menu.exec(), while the menu, its actions and the
	// strip pointer they carry still exist.
	auto addStripAction = [&](const char *key, void (VYNBasic::*slot)()) {
		QAction *action = new QAction(LocaleText(key), &menu);
		action->setProperty("volControl", stripValue);
		connect(action, &QAction::triggered, this, slot, Qt::DirectConnection);
		return action;
	};

	QAction *lock = new QAction(LocaleText("LockVolume"), &menu);
	lock->setCheckable(true);
	lock->setChecked(PrivateFlag(source, "volume_locked"));
	lock->setProperty("volControl", stripValue);
	// Connected after the stored state is set, because setChecked emits toggled and would run the
	// slot just for opening the menu.
	connect(lock, &QAction::toggled, this, &VYNBasic::LockVolumeControl, Qt::DirectConnection);

	QAction *hide = addStripAction("Hide", &VYNBasic::HideAudioControl);
	QAction *unhideAll = new QAction(LocaleText("UnhideAll"), &menu);
	connect(unhideAll, &QAction::triggered, this, &VYNBasic::UnhideAllAudioControls, Qt::DirectConnection);
	QAction *rename = addStripAction("Rename", &VYNBasic::MixerRenameSource);

	QAction *copyFilters = addStripAction("Copy.Filters", &VYNBasic::AudioMixerCopyFilters);
	copyFilters->setEnabled(vyn_source_filter_count(source) > 0);
	QAction *pasteFilters = addStripAction("Paste.Filters", &VYNBasic::AudioMixerPasteFilters);
	{
		// The weak reference yields a source only while that source still exists. The block drops
		// this strong reference before the menu opens, so an open menu does not keep the source
		// alive.
		VYNSource copied = Adopt(vyn_weak_source_get_source(copiedFiltersSource));
		pasteFilters->setEnabled(bool(copied));
	}

	QAction *filters = addStripAction("Filters", &VYNBasic::OpenMixerStripFilters);
	QAction *properties = addStripAction("Properties", &VYNBasic::OpenMixerStripProperties);
	QAction *advanced = new QAction(LocaleText("Basic.MainMenu.Edit.AdvAudio"), &menu);
	connect(advanced, &QAction::triggered, this, &VYNBasic::on_actionAdvAudioProperties_triggered,
		Qt::DirectConnection);

	QAction *vertical = new QAction(LocaleText("VerticalLayout"), &menu);
	vertical->setCheckable(true);
	vertical->setChecked(config_get_bool(GlobalConfig(), "BasicWindow", "VerticalVolControl"));
	// changed fires on any alteration of the action, being made checkable included, so the
	// connection has to come after the set-up.
	connect(vertical, &QAction::changed, this, &VYNBasic::SwitchMixerOrientation, Qt::DirectConnection);

	menu.addAction(lock);
	menu.addSeparator();
	menu.addAction(unhideAll);
	menu.addAction(hide);
	menu.addAction(rename);
	menu.addSeparator();
	menu.addAction(copyFilters);
	menu.addAction(pasteFilters);
	menu.addSeparator();
	menu.addAction(vertical);
	menu.addSeparator();
	menu.addAction(filters);
	menu.addAction(properties);
	menu.addAction(advanced);

	// A strip that goes while its menu is open closes it.
	strip->contextMenu = &menu;
	// Blocks until the menu closes, with the chosen slot run before it returns. The menu lives on
	// the stack, so a surviving strip must not keep its address afterwards.
	QAction *chosen = menu.exec(QCursor::pos());
	// The layout switch has rebuilt every strip already.
	if (chosen != vertical && strip)
		strip->contextMenu = nullptr;
}

void VYNBasic::HideAudioControl()
{
	VolControl *strip = ActionStrip(sender());
	if (!strip)
		return;
	vyn_source_t *source = strip->GetSource();
	// An already hidden source needs no second request to remove its strip.
	if (PrivateFlag(source, "mixer_hidden"))
		return;
	SetPrivateFlag(source, "mixer_hidden", true);
	// The strip goes once its menu has returned.
	QMetaObject::invokeMethod(this, "DeactivateAudioSource", Qt::QueuedConnection,
				  Q_ARG(VYNSource, VYNSource(source)));
}

// Works on the current scene item's source, not on a strip. No strip menu is involved here, so the
// strip can be deleted at once, where HideAudioControl has to queue its removal.
void VYNBasic::ToggleHideMixer()
{
	VYNSceneItem item = GetCurrentSceneItem();
	if (!item)
		return;
	VYNSource source = vyn_sceneitem_get_source(item);
	if (!source)
		return;
	if (PrivateFlag(source, "mixer_hidden")) {
		SetPrivateFlag(source, "mixer_hidden", false);
		ActivateAudioSource(source);
		return;
	}
	SetPrivateFlag(source, "mixer_hidden", true);
	auto it = std::find_if(mixerStrips.begin(), mixerStrips.end(),
			       [&source](VolControl *strip) { return strip->GetSource() == source.Get(); });
	// A source without a strip just keeps the flag. The strip is deleted before its entry is
	// erased, as erasing would invalidate the iterator that leads to it.
	if (it != mixerStrips.end()) {
		delete *it;
		mixerStrips.erase(it);
	}
}

void VYNBasic::MixerRenameSource()
{
	VolControl *strip = ActionStrip(sender());
	if (!strip)
		return;
	// Taken before the dialog opens; the strip is not used again, so it may go while the user is
	// typing.
	VYNSource source = strip->GetSource();
	const QString current = QString::fromUtf8(vyn_source_get_name(source));

	// Asks again after an empty or taken name, and ends when a free name is set or the user
	// cancels.
	for (;;) {
		std::string name;
		if (!NameDialog::PromptForName(this, LocaleText("Basic.Main.MixerRename.Title"),
					       LocaleText("Basic.Main.MixerRename.Text"), name, current, 170))
			return;
		if (name.empty()) {
			WarningBox(this, LocaleText("NoNameEntered.Title"), LocaleText("NoNameEntered.Text"));
			continue;
		}
		// The source's own name counts too: an unchanged name is no rename.
		VYNSource existing = Adopt(vyn_get_source_by_name(name.c_str()));
		if (existing) {
			WarningBox(this, LocaleText("NameExists.Title"), LocaleText("NameExists.Text"));
			continue;
		}
		vyn_source_set_name(source, name.c_str());
		return;
	}
}

// lock is the entry's new state. The stored flag and the slider change together: locked means the
// slider is disabled.
void VYNBasic::LockVolumeControl(bool lock)
{
	VolControl *strip = ActionStrip(sender());
	if (!strip)
		return;
	SetPrivateFlag(strip->GetSource(), "volume_locked", lock);
	strip->EnableSlider(!lock);
}

void VYNBasic::AudioMixerCopyFilters()
{
	VolControl *strip = ActionStrip(sender());
	if (!strip)
		return;
	// Only the source is noted, not its filters. Pasting reads them at that time, so filters added
	// or removed in between count. The weak reference does not keep a deleted source alive.
	copiedFiltersSource = Adopt(vyn_source_get_weak_source(strip->GetSource()));
	ui->actionPasteFilters->setEnabled(true);
}

void VYNBasic::AudioMixerPasteFilters()
{
	VolControl *strip = ActionStrip(sender());
	if (!strip)
		return;
	VYNSource copied = Adopt(vyn_weak_source_get_source(copiedFiltersSource));
	// Nothing happens if the copied source is gone by now, or if it is this strip's own, which
	// would only receive its own filters again.
	if (copied && copied.Get() != strip->GetSource())
		vyn_source_copy_filters(strip->GetSource(), copied);
}

void VYNBasic::OpenMixerStripFilters()
{
	VolControl *strip = ActionStrip(sender());
	if (strip)
		OpenFilters(VYNSource(strip->GetSource()));
}

void VYNBasic::OpenMixerStripProperties()
{
	VolControl *strip = ActionStrip(sender());
	if (strip)
		CreatePropertiesWindow(strip->GetSource());
}
