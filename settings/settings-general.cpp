// The general page: its three lists (languages, themes, update channels), its loader, its saver
// and the live theme preview.
#include "main-window/vyn-basic.hpp"
#include "preview/vyn-projector.hpp"
#include "settings/page-helpers.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/app-locale.hpp"
#include "shell/global-config.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/update-branches.hpp"
#include "shell/vyn-app.hpp"
#include "ui_VYNBasicSettings.h"
#include "shell/config-save.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <vyn-platform.hpp>
#include <vyn.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

namespace {

// The theme in force: the application's, or the stored one where no application object runs
// (tools, tests).
std::string CurrentThemeId()
{
	if (VYNApp *app = App())
		return app->GetThemeId();
	const char *stored = config_get_string(VYNBasic::GlobalConfig(), "General", "CurrentTheme3");
	// A missing stored value becomes an empty string here, because building a std::string from a
	// null pointer is undefined.
	return stored ? stored : "";
}

std::string CurrentLocaleCode()
{
	// With no current locale object the code is empty, so FillLanguageList finds no entry to
	// preselect.
	AppLocale *locale = AppLocale::Current();
	return locale ? locale->Code() : std::string();
}

// Check boxes of the global BasicWindow section that the page loads and saves one to one.
struct BoxKey {
	// A pointer to member, not to a widget, so the table can be a constant that exists before any
	// dialog does. LoadGeneralPage resolves it against its own ui object.
	QCheckBox *Ui::VYNBasicSettings::*box;
	const char *section;
	const char *key;
};

// LoadGeneralPage walks this table, while SaveGeneralPage names the same boxes and keys itself,
// partly because some need a refresh after the store. A new box therefore needs an entry here and
// a line there, with the same section and key in both.
const BoxKey kGlobalBoxes[] = {
    {&Ui::VYNBasicSettings::recordWhenStreaming, "BasicWindow", "RecordWhenStreaming"},
    {&Ui::VYNBasicSettings::keepRecordStreamStops, "BasicWindow", "KeepRecordingWhenStreamStops"},
    {&Ui::VYNBasicSettings::replayWhileStreaming, "BasicWindow", "ReplayBufferWhileStreaming"},
    {&Ui::VYNBasicSettings::keepReplayStreamStops, "BasicWindow", "KeepReplayBufferStreamStops"},
    {&Ui::VYNBasicSettings::systemTrayEnabled, "BasicWindow", "SysTrayEnabled"},
    {&Ui::VYNBasicSettings::systemTrayWhenStarted, "BasicWindow", "SysTrayWhenStarted"},
    {&Ui::VYNBasicSettings::systemTrayAlways, "BasicWindow", "SysTrayMinimizeToTray"},
    {&Ui::VYNBasicSettings::saveProjectors, "BasicWindow", "SaveProjectors"},
    {&Ui::VYNBasicSettings::closeProjectors, "BasicWindow", "CloseExistingProjectors"},
    {&Ui::VYNBasicSettings::snappingEnabled, "BasicWindow", "SnappingEnabled"},
    {&Ui::VYNBasicSettings::screenSnapping, "BasicWindow", "ScreenSnapping"},
    {&Ui::VYNBasicSettings::centerSnapping, "BasicWindow", "CenterSnapping"},
    {&Ui::VYNBasicSettings::sourceSnapping, "BasicWindow", "SourceSnapping"},
    {&Ui::VYNBasicSettings::warnBeforeStreamStart, "BasicWindow", "WarnBeforeStartingStream"},
    {&Ui::VYNBasicSettings::previewSpacingHelpers, "BasicWindow", "SpacingHelpersEnabled"},
    {&Ui::VYNBasicSettings::warnBeforeStreamStop, "BasicWindow", "WarnBeforeStoppingStream"},
    {&Ui::VYNBasicSettings::warnBeforeRecordStop, "BasicWindow", "WarnBeforeStoppingRecord"},
    {&Ui::VYNBasicSettings::hideProjectorCursor, "BasicWindow", "HideProjectorCursor"},
    {&Ui::VYNBasicSettings::projectorAlwaysOnTop, "BasicWindow", "ProjectorAlwaysOnTop"},
    {&Ui::VYNBasicSettings::overflowHide, "BasicWindow", "OverflowHidden"},
    {&Ui::VYNBasicSettings::overflowAlwaysVisible, "BasicWindow", "OverflowAlwaysVisible"},
    {&Ui::VYNBasicSettings::overflowSelectionHide, "BasicWindow", "OverflowSelectionHidden"},
    {&Ui::VYNBasicSettings::previewSafeAreas, "BasicWindow", "ShowSafeAreas"},
    {&Ui::VYNBasicSettings::automaticSearch, "General", "AutomaticCollectionSearch"},
    {&Ui::VYNBasicSettings::doubleClickSwitch, "BasicWindow", "TransitionOnDoubleClick"},
    {&Ui::VYNBasicSettings::studioPortraitLayout, "BasicWindow", "StudioPortraitLayout"},
    {&Ui::VYNBasicSettings::prevProgLabelToggle, "BasicWindow", "StudioModeLabels"},
    {&Ui::VYNBasicSettings::multiviewMouseSwitch, "BasicWindow", "MultiviewMouseSwitch"},
    {&Ui::VYNBasicSettings::multiviewDrawNames, "BasicWindow", "MultiviewDrawNames"},
    {&Ui::VYNBasicSettings::multiviewDrawAreas, "BasicWindow", "MultiviewDrawAreas"},
};

// The list order is not the layout numbers' order: the 18-scene layout comes first.
const std::pair<const char *, int> kMultiviewLayouts[] = {
    {"Basic.Settings.General.MultiviewLayout.Horizontal.Top", 0},
    {"Basic.Settings.General.MultiviewLayout.Horizontal.Bottom", 1},
    {"Basic.Settings.General.MultiviewLayout.Vertical.Left", 2},
    {"Basic.Settings.General.MultiviewLayout.Vertical.Right", 3},
    {"Basic.Settings.General.MultiviewLayout.Horizontal.18Scene.Top", 5},
    {"Basic.Settings.General.MultiviewLayout.Horizontal.Extended.Top", 4},
    {"Basic.Settings.General.MultiviewLayout.4Scene", 6},
    {"Basic.Settings.General.MultiviewLayout.9Scene", 7},
    {"Basic.Settings.General.MultiviewLayout.16Scene", 8},
    {"Basic.Settings.General.MultiviewLayout.25Scene", 9},
};

} // namespace

void VYNBasicSettings::LoadGeneralPage()
{
	// Filling the widgets fires their change signals. HideVYNWindowWarning and HotkeysChanged
	// return early while this flag is set, so loading neither opens the message box nor marks
	// hotkeys as modified.
	pagesLoading = true;
	config_t *global = VYNBasic::GlobalConfig();

	FillLanguageList();
	FillThemeList();
	ui->enableAutoUpdates->setChecked(config_get_bool(global, "General", "EnableAutoUpdates"));
	FillUpdateChannelList();
	// This one value comes from the main window's own configuration, not the global one, which is
	// why it is not an entry of kGlobalBoxes.
	ui->openStatsOnStartup->setChecked(config_get_bool(mainWindow->Config(), "General", "OpenStatsOnStartup"));

	for (const BoxKey &entry : kGlobalBoxes) {
		if (QCheckBox *box = ui.get()->*entry.box)
			box->setChecked(config_get_bool(global, entry.section, entry.key));
		// The snap distance is a number and does not fit the table of check boxes. It is loaded
		// when the loop reaches the source snapping entry, so taking that entry out of the table
		// would also stop the distance from loading.
		if (entry.box == &Ui::VYNBasicSettings::sourceSnapping)
			ui->snapDistance->setValue(config_get_double(global, "BasicWindow", "SnapDistance"));
	}

	// Loading can run more than once on the same dialog; without the clear each run would append
	// the ten layouts again.
	ui->multiviewLayout->clear();
	for (const auto &[key, layout] : kMultiviewLayouts)
		ui->multiviewLayout->addItem(LocaleText(key), layout);
	// The selection goes by the number kept as item data, not by position. A stored 5 selects
	// index 4 and a stored 4 selects index 5, because those two are swapped in the list. A number
	// that is not in the table gives -1, which leaves nothing selected.
	ui->multiviewLayout->setCurrentIndex(
	    ui->multiviewLayout->findData(int(config_get_int(global, "BasicWindow", "MultiviewLayout"))));

	// Taken after FillLanguageList has sorted the list, so the index refers to the final order.
	// Reading it earlier could name another language.
	loadedLanguageIndex = ui->language->currentIndex();
	// The language is locked while video is active. Nothing in this method enables the box again.
	if (vyn_video_active())
		ui->language->setEnabled(false);
	pagesLoading = false;
}

// Each item shows the language's name and carries its code as data; SaveGeneralPage stores the
// code. The language in use is selected as it is added.
void VYNBasicSettings::FillLanguageList()
{
	ui->language->clear();
	const std::string current = CurrentLocaleCode();
	try {
		for (const auto &[code, name] : ListLocales()) {
			ui->language->addItem(QString::fromStdString(name), QString::fromStdString(code));
			if (code == current)
				ui->language->setCurrentIndex(ui->language->count() - 1);
		}
	} catch (const char *error) {
		// Without the bundle's list the page still opens; the language in use can be kept.
		blog(LOG_WARNING, "Settings: could not list the languages: %s", error);
		// Starts again from an empty list, so that the fallback is the sole entry and index 0 is
		// certain to be it.
		ui->language->clear();
		const QString code = QString::fromStdString(current);
		// The replacement works on a copy, since the code itself must stay unchanged as item data:
		// "pt-BR" is looked up as "pt_BR" but stored as "pt-BR". If Qt has no native name, the
		// code is shown instead.
		QString name = QLocale(QString(code).replace('-', '_')).nativeLanguageName();
		ui->language->addItem(name.isEmpty() ? code : name, code);
		ui->language->setCurrentIndex(0);
	}
	// Sorting comes last. The combo box tracks its current item through a persistent model index,
	// so the selection made above moves along with its item.
	ui->language->model()->sort(0);
}

void VYNBasicSettings::FillThemeList()
{
	// Remembered before the list is touched, as the theme to go back to when a preview is not
	// kept. SaveGeneralPage moves it on to the newly saved theme.
	openingTheme = CurrentThemeId();
	ui->theme->clear();

	// The user's themes are read first and their names collected, so that a bundled theme with the
	// same file name can be left out below.
	QSet<QString> userThemes;
	char userDir[512];
	// A result below 1 means there is no usable path; the list then holds bundled themes alone.
	if (GetUserConfigPath(userDir, sizeof(userDir), "vyn-studio/themes/") >= 1) {
		QDirIterator it(QString::fromUtf8(userDir), {QStringLiteral("*.qss")}, QDir::Files);
		while (it.hasNext()) {
			// Strips just the last suffix, so "my.dark.qss" is listed as "my.dark". The name
			// serves as both text and theme id.
			const QString name = QFileInfo(it.next()).completeBaseName();
			ui->theme->addItem(name, name);
			userThemes.insert(name);
		}
	}

	std::string bundleDir;
	if (!FindBundleDataFile("themes/", bundleDir))
		bundleDir.clear();
	QDirIterator it(QString::fromStdString(bundleDir), {QStringLiteral("*.qss")}, QDir::Files);
	// The test for an empty directory comes first, so the iterator is not consulted when the
	// bundle's folder was not found.
	while (!bundleDir.empty() && it.hasNext()) {
		const QString name = QFileInfo(it.next()).completeBaseName();
		QString shown = name;
		// The suffix goes into the shown text alone. The item's data stays "Yami", which is what
		// findData looks for and what gets saved.
		if (name == QLatin1String("Yami"))
			shown += " " + LocaleText("Default");
		// A user theme replaces the bundled one of the same name. A bundled file named
		// "Default.qss" is left out too, as its shown text is exactly "Default"; a user's own
		// theme of that name stays listed.
		if (userThemes.contains(name) || shown == QLatin1String("Default"))
			continue;
		ui->theme->addItem(shown, name);
	}

	// The theme in force may have no file in either folder. The selection is then left as it is,
	// and openingTheme still holds the real id.
	const int index = ui->theme->findData(QString::fromStdString(openingTheme));
	if (index != -1)
		ui->theme->setCurrentIndex(index);
}

void VYNBasicSettings::TranslateBranchTexts(const QString &name, QString &displayName, QString &description)
{
	// A failed lookup gives back its key.
	const QString nameText = LocaleText(("Basic.Settings.General.ChannelName." + name).toUtf8().constData());
	const QString descText = LocaleText(("Basic.Settings.General.ChannelDescription." + name).toUtf8().constData());
	// The lookup keys begin with "Basic.Settings.", so a result with that beginning is an
	// untranslated key. The caller's text, taken from the branch itself, then stays. Name and
	// description are judged separately, so one can be translated without the other.
	if (!nameText.startsWith("Basic.Settings."))
		displayName = nameText;
	if (!descText.startsWith("Basic.Settings."))
		description = descText;
}

void VYNBasicSettings::FillUpdateChannelList()
{
	const char *stored = config_get_string(VYNBasic::GlobalConfig(), "General", "UpdateBranch");
	QString current = QString::fromUtf8(stored ? stored : "");
	bool currentListed = false;

	ui->updateChannelBox->clear();
	for (const UpdateBranch &branch : AppUpdateBranches().ListUpdateBranches()) {
		const bool isCurrent = branch.name == current;
		// Recorded before the visibility test. A hidden branch is skipped unless it is the one in
		// use, so a user already on a hidden channel still sees it in the list.
		currentListed = currentListed || isCurrent;
		if (!branch.isVisible && !isCurrent)
			continue;

		QString displayName = branch.displayName;
		QString description = branch.description;
		TranslateBranchTexts(branch.name, displayName, description);
		QString text = displayName + " - " + description;
		// The default mark goes to "stable" alone, and only while it is enabled. A disabled
		// branch, "stable" included, gets the disabled text in front instead.
		if (branch.isEnabled && branch.name == QLatin1String("stable"))
			text += " " + LocaleText("Basic.Settings.General.UpdateChannelDefault");
		else if (!branch.isEnabled)
			text = LocaleText("Basic.Settings.General.UpdateChannelDisabled") + " " + text;

		ui->updateChannelBox->addItem(text, branch.name);
		// A disabled branch stays visible but cannot be picked. The last index is the item just
		// added, so this must directly follow addItem.
		if (!branch.isEnabled)
			SetComboItemEnabled(ui->updateChannelBox, ui->updateChannelBox->count() - 1, false);
	}

	// Nothing stored, or a stored channel that no longer exists, selects "stable". Only the
	// selection changes: the stored value is rewritten if SaveGeneralPage finds the box changed.
	if (current.isEmpty() || !currentListed)
		current = QStringLiteral("stable");
	ui->updateChannelBox->setCurrentIndex(ui->updateChannelBox->findData(current));
}

// Sets values in the configurations for what the user changed and refreshes the parts of the main
// window that depend on them. It does not write the global file itself.
void VYNBasicSettings::SaveGeneralPage()
{
	config_t *global = VYNBasic::GlobalConfig();
	// Reads the item's data, not its text, because the lists show translated or decorated names.
	// The result is a temporary: constData() is valid only inside the same full expression, so a
	// value needed twice must be kept in a variable, as the theme is.
	auto data = [](QComboBox *combo) { return combo->currentData().toString().toUtf8(); };
	// Returns whether the box was changed and stored, which lets a caller refresh the window only
	// when there is something new to show.
	auto storeBox = [global](QCheckBox *box, const char *section, const char *key) {
		if (!Changed(box))
			return false;
		config_set_bool(global, section, key, box->isChecked());
		return true;
	};

	if (Changed(ui->language))
		config_set_string(global, "General", "Language", data(ui->language).constData());
	if (Changed(ui->theme)) {
		const QByteArray theme = data(ui->theme);
		// A later discard or Cancel keeps the theme that was saved.
		openingTheme = theme.toStdString();
		config_set_string(global, "General", "CurrentTheme3", theme.constData());
	}
	storeBox(ui->enableAutoUpdates, "General", "EnableAutoUpdates");
	if (Changed(ui->updateChannelBox)) {
		config_set_string(global, "General", "UpdateBranch", data(ui->updateChannelBox).constData());
		// No check starts here; the changed channel is just noted in this flag.
		updateCheckPending = true;
	}
	// Goes around storeBox because storeBox writes to the global configuration, while
	// LoadGeneralPage reads this key from the main window's.
	StoreCheckState(ui->openStatsOnStartup, "General", "OpenStatsOnStartup");

	storeBox(ui->snappingEnabled, "BasicWindow", "SnappingEnabled");
	storeBox(ui->screenSnapping, "BasicWindow", "ScreenSnapping");
	storeBox(ui->centerSnapping, "BasicWindow", "CenterSnapping");
	storeBox(ui->sourceSnapping, "BasicWindow", "SourceSnapping");
	if (Changed(ui->snapDistance))
		config_set_double(global, "BasicWindow", "SnapDistance", ui->snapDistance->value());

	// The three overflow options are stored as a set when any of them changed, so one refresh
	// covers them all.
	if (Changed(ui->overflowAlwaysVisible) || Changed(ui->overflowHide) || Changed(ui->overflowSelectionHide)) {
		config_set_bool(global, "BasicWindow", "OverflowAlwaysVisible", ui->overflowAlwaysVisible->isChecked());
		config_set_bool(global, "BasicWindow", "OverflowHidden", ui->overflowHide->isChecked());
		config_set_bool(global, "BasicWindow", "OverflowSelectionHidden",
				ui->overflowSelectionHide->isChecked());
		mainWindow->UpdatePreviewOverflowSettings();
	}
	// The store happens inside the condition, ahead of the refresh. The refresh call is handed no
	// value, so this order should be kept.
	if (storeBox(ui->previewSafeAreas, "BasicWindow", "ShowSafeAreas"))
		mainWindow->UpdatePreviewSafeAreas();
	if (storeBox(ui->previewSpacingHelpers, "BasicWindow", "SpacingHelpersEnabled"))
		mainWindow->UpdatePreviewSpacingHelpers();
	storeBox(ui->doubleClickSwitch, "BasicWindow", "TransitionOnDoubleClick");
	storeBox(ui->automaticSearch, "General", "AutomaticCollectionSearch");

	// The confirmations are written on every save of the page.
	config_set_bool(global, "BasicWindow", "WarnBeforeStartingStream", ui->warnBeforeStreamStart->isChecked());
	config_set_bool(global, "BasicWindow", "WarnBeforeStoppingStream", ui->warnBeforeStreamStop->isChecked());
	config_set_bool(global, "BasicWindow", "WarnBeforeStoppingRecord", ui->warnBeforeRecordStop->isChecked());

	if (storeBox(ui->hideProjectorCursor, "BasicWindow", "HideProjectorCursor"))
		mainWindow->UpdateProjectorHideCursor();
	if (storeBox(ui->projectorAlwaysOnTop, "BasicWindow", "ProjectorAlwaysOnTop"))
		mainWindow->UpdateProjectorAlwaysOnTop(ui->projectorAlwaysOnTop->isChecked());

	storeBox(ui->recordWhenStreaming, "BasicWindow", "RecordWhenStreaming");
	storeBox(ui->keepRecordStreamStops, "BasicWindow", "KeepRecordingWhenStreamStops");
	storeBox(ui->replayWhileStreaming, "BasicWindow", "ReplayBufferWhileStreaming");
	storeBox(ui->keepReplayStreamStops, "BasicWindow", "KeepReplayBufferStreamStops");
	if (storeBox(ui->systemTrayEnabled, "BasicWindow", "SysTrayEnabled"))
		mainWindow->SystemTray(false);
	storeBox(ui->systemTrayWhenStarted, "BasicWindow", "SysTrayWhenStarted");
	storeBox(ui->systemTrayAlways, "BasicWindow", "SysTrayMinimizeToTray");
	storeBox(ui->saveProjectors, "BasicWindow", "SaveProjectors");
	storeBox(ui->closeProjectors, "BasicWindow", "CloseExistingProjectors");
	// The portrait layout and the label option each refresh the layout on their own; if both
	// changed, it is updated twice.
	if (storeBox(ui->studioPortraitLayout, "BasicWindow", "StudioPortraitLayout"))
		mainWindow->UpdatePreviewProgramLayout();
	if (storeBox(ui->prevProgLabelToggle, "BasicWindow", "StudioModeLabels"))
		mainWindow->UpdatePreviewProgramLayout();

	bool multiview = storeBox(ui->multiviewMouseSwitch, "BasicWindow", "MultiviewMouseSwitch");
	// storeBox must stand on the left of ||. With the operands swapped, an earlier change would
	// short-circuit the expression and this box would not be stored.
	multiview = storeBox(ui->multiviewDrawNames, "BasicWindow", "MultiviewDrawNames") || multiview;
	multiview = storeBox(ui->multiviewDrawAreas, "BasicWindow", "MultiviewDrawAreas") || multiview;
	if (Changed(ui->multiviewLayout)) {
		// Stores the layout number from the item's data, not the list position: the fifth entry
		// has index 4 but stores 5.
		config_set_int(global, "BasicWindow", "MultiviewLayout", ui->multiviewLayout->currentData().toInt());
		multiview = true;
	}
	// One update after all four multiview values are stored, however many of them changed.
	if (multiview)
		VYNProjector::UpdateMultiviewProjectors();
}

// Qt emits activated for a choice made by the user, not for setCurrentIndex, so filling the list
// does not apply a theme.
void VYNBasicSettings::on_theme_activated(int index)
{
	// A preview only; the page's save writes the theme.
	if (VYNApp *app = App())
		app->ApplyTheme(ui->theme->itemData(index).toString());
}

void VYNBasicSettings::HideVYNWindowWarning(int state)
{
	config_t *global = VYNBasic::GlobalConfig();
	// A state of 0 is an unchecked box, which needs no warning. The loading flag keeps the message
	// away while a stored check mark is being restored.
	if (!state || pagesLoading || config_get_bool(global, "General", "WarnedAboutHideVYNFromCapture"))
		return;

	InformationBox(this, LocaleText("Basic.Settings.General.HideVYNWindowsFromCapture"),
		       LocaleText("Basic.Settings.General.HideVYNWindowsFromCapture.Message"));
	// Saved at once: the box shows once for this configuration, whatever the dialog ends with.
	config_set_bool(global, "General", "WarnedAboutHideVYNFromCapture", true);
	SaveConfig(global, "global.ini");
}
