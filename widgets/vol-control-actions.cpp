/*
 * Turns clicks on the mute box and slider moves into changes of the source, then records each with
 * the values before and after. The undo steps carry the source's uuid instead of a pointer, and
 * the helpers look the source up again when a step is run.
 */
#include "widgets/vol-control.hpp"

#include "main-window/scene-access.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-app.hpp"
#include "widgets/mute-check-box.hpp"
#include "shell/config-save.hpp"

#include <util/config-file.h>
#include <vyn.h>

#include <QCheckBox>
#include <QMessageBox>

// What the user does on a strip: mute clicks and slider moves, each an undo step.

namespace {

void SetMutedByUuid(const std::string &uuid, bool muted)
{
	// A step can outlive its source; when the uuid no longer finds one, the step does nothing.
	VYNSource source = Adopt(vyn_get_source_by_uuid(uuid.c_str()));
	if (source)
		vyn_source_set_muted(source, muted);
}

void SetVolumeByUuid(const std::string &uuid, float volume)
{
	VYNSource source = Adopt(vyn_get_source_by_uuid(uuid.c_str()));
	if (source)
		vyn_source_set_volume(source, volume);
}

} // namespace

void VolControl::SetMuted(bool)
{
	// Read before the change, since this is the value undo returns to.
	const bool prev = vyn_source_muted(source);
	const bool muted = mute->checkState() == Qt::Checked;
	vyn_source_set_muted(source, muted);

	const QString name = QString::fromUtf8(vyn_source_get_name(source));
	// Unmuting a source that is heard nowhere puts the box in its middle state. Setting the state
	// by code emits no click, so this method is not entered again.
	if (!muted && MuteState(false) == Qt::PartiallyChecked) {
		mute->setCheckState(Qt::PartiallyChecked);
		config_t *global = VYNBasic::GlobalConfig();
		// A missing configuration counts as not warned yet.
		if (!global || !config_get_bool(global, "General", "WarnedAboutUnassignedSources")) {
			// After the click has been handled, and with its own copy of the name.
			VoidFunc warn = [name] { ShowUnassignedWarning(name); };
			if (App())
				QMetaObject::invokeMethod(App(), "Exec", Qt::QueuedConnection, Q_ARG(VoidFunc, warn));
			else
				QMetaObject::invokeMethod(qApp, warn, Qt::QueuedConnection);
		}
	}

	SceneAccess *scenes = SceneAccess::Get();
	if (!scenes)
		return;
	const std::string uuid = vyn_source_get_uuid(source);
	// The uuid is the data for both undo and redo. The closing false keeps two clicks as two
	// steps.
	scenes->UndoStack().add_action(
	    LocaleText(muted ? "Undo.Volume.Mute" : "Undo.Volume.Unmute").arg(name),
	    [prev](const std::string &data) { SetMutedByUuid(data, prev); },
	    [muted](const std::string &data) { SetMutedByUuid(data, muted); }, uuid, uuid, false);
}

void VolControl::SliderChanged(int vol)
{
	const float prev = vyn_source_get_volume(source);
	// The slider's 0 to 4096 becomes a deflection of 0 to 1: 2048 gives 0.5.
	vyn_fader_set_deflection(fader, float(vol) / 4096.0f);
	updateText();
	// Read back from the source, because the fader turns a deflection into a volume on its own
	// curve.
	const float now = vyn_source_get_volume(source);

	SceneAccess *scenes = SceneAccess::Get();
	if (!scenes)
		return;
	const std::string uuid = vyn_source_get_uuid(source);
	// Repeatable: one drag stays one step.
	scenes->UndoStack().add_action(
	    LocaleText("Undo.Volume.Change").arg(QString::fromUtf8(vyn_source_get_name(source))),
	    [prev](const std::string &data) { SetVolumeByUuid(data, prev); },
	    [now](const std::string &data) { SetVolumeByUuid(data, now); }, uuid, uuid, true);
}

void VolControl::ShowUnassignedWarning(const QString &name)
{
	QMessageBox box(VYNBasic::Get());
	box.setWindowTitle(LocaleText("VolControl.UnassignedWarning.Title"));
	box.setText(LocaleText("VolControl.UnassignedWarning.Text").arg(name));
	box.setIcon(QMessageBox::Information);
	box.addButton(QMessageBox::Ok);
	auto *check = new QCheckBox(LocaleText("DoNotShowAgain"));
	box.setCheckBox(check);
	// Waits until the box is closed; the check box belongs to it and is read below while the box
	// still exists.
	box.exec();

	config_t *global = VYNBasic::GlobalConfig();
	if (check->isChecked() && global) {
		config_set_bool(global, "General", "WarnedAboutUnassignedSources", true);
		SaveConfig(global, "global.ini");
	}
}
