/*
 * Gives the form's dock buttons and toolbar actions their icons, each made by LazyIcon from an SVG
 * path in the application's resources. The form's setupUi must have run before, since the widgets
 * and actions are reached through the pointers it fills in.
 */
#include "main-window/dock-icons.hpp"

#include "shell/lazy-icon.hpp"
#include "ui_VYNBasic.h"

void SetDockIcons(Ui::VYNBasic &ui)
{
	const QString plus = QStringLiteral(":/res/images/plus.svg");
	const QString minus = QStringLiteral(":/res/images/minus.svg");
	const QString up = QStringLiteral(":/res/images/up.svg");
	const QString down = QStringLiteral(":/res/images/down.svg");
	const QString filter = QStringLiteral(":/res/images/filter.svg");
	const QString general = QStringLiteral(":/settings/images/settings/general.svg");

	ui.sourcePropertiesButton->setIcon(LazyIcon(general));
	ui.sourceFiltersButton->setIcon(LazyIcon(filter));
	ui.sourceInteractButton->setIcon(LazyIcon(QStringLiteral(":/res/images/interact.svg")));
	ui.transitionAdd->setIcon(LazyIcon(plus));
	ui.transitionRemove->setIcon(LazyIcon(minus));
	ui.transitionProps->setIcon(LazyIcon(general));

	// An icon set on an action also shows on the tool buttons and menu entries that present this
	// action, so they need none of their own.
	ui.actionAddScene->setIcon(LazyIcon(plus));
	ui.actionAddSource->setIcon(LazyIcon(plus));
	ui.actionRemoveScene->setIcon(LazyIcon(minus));
	ui.actionRemoveSource->setIcon(LazyIcon(minus));
	ui.actionSourceProperties->setIcon(LazyIcon(general));
	ui.actionSceneUp->setIcon(LazyIcon(up));
	ui.actionSourceUp->setIcon(LazyIcon(up));
	ui.actionSceneDown->setIcon(LazyIcon(down));
	ui.actionSourceDown->setIcon(LazyIcon(down));
	ui.actionSceneFilters->setIcon(LazyIcon(filter));
	ui.actionMixerToolbarAdvAudio->setIcon(LazyIcon(QStringLiteral(":/settings/images/settings/advanced.svg")));
	ui.actionMixerToolbarMenu->setIcon(LazyIcon(QStringLiteral(":/res/images/dots-vert.svg")));
}
