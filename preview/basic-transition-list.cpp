/*
 * Lets the user add, rename and remove transitions, asking for a name until it is filled in and
 * not yet taken. The combo box rows hold the transitions themselves. A successful change updates
 * the list, sends the list-changed event and then rebuilds the quick-transition buttons, because
 * their menus remember names and row numbers. Only configurable transitions are offered for
 * adding, renaming or removal.
 */
#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/name-dialog.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <vyn.h>

#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QSpinBox>

#include <string>

// Adding, renaming and removing the user's transitions in the transitions dock.

namespace {

constexpr unsigned int MaxTransitionNameLength = 170;

} // namespace

int VYNBasic::GetTransitionDuration()
{
	return ui->transitionDuration->value();
}

QMenu *VYNBasic::BuildAddTransitionMenu(QWidget *parent)
{
	auto *menu = new QMenu(parent);
	const char *id = nullptr;
	for (size_t i = 0; vyn_enum_transition_types(i, &id); i++) {
		if (!vyn_is_source_configurable(id))
			continue;
		const char *name = vyn_source_get_display_name(id);
		// The entry keeps its own copy of the type, because id is set anew on the next pass.
		const std::string type = id;
		menu->addAction(QString::fromUtf8(name ? name : id), this,
				[this, type]() { AddTransition(type.c_str()); });
	}
	return menu;
}

void VYNBasic::on_transitionAdd_clicked()
{
	QMenu *menu = BuildAddTransitionMenu(this);
	if (!menu->isEmpty())
		menu->exec(QCursor::pos());
	delete menu;
}

// Returns true only with a name that is neither empty nor in use, and false when the dialog is
// cancelled. After a warning the dialog opens again with the same initial text.
bool VYNBasic::PromptTransitionName(std::string &name, const QString &initial)
{
	for (;;) {
		if (!NameDialog::PromptForName(this, LocaleText("TransitionNameDlg.Title"),
					       LocaleText("TransitionNameDlg.Text"), name, initial,
					       MaxTransitionNameLength))
			return false;
		if (name.empty()) {
			WarningBox(this, LocaleText("NoNameEntered.Title"), LocaleText("NoNameEntered.Text"));
		} else if (FindTransition(name.c_str())) {
			WarningBox(this, LocaleText("NameExists.Title"), LocaleText("NameExists.Text"));
		} else {
			return true;
		}
	}
}

// Clearing first also removes buttons whose records are gone. Outside studio mode both steps do
// nothing, and entering the mode builds the buttons afresh.
void VYNBasic::RebuildQuickTransitionButtons()
{
	ClearQuickTransitionWidgets();
	RefreshQuickTransitions();
}

void VYNBasic::AddTransition(const char *id)
{
	if (!id || !*id)
		return;
	const char *displayName = vyn_source_get_display_name(id);
	const QString base = QString::fromUtf8(displayName ? displayName : id);
	// Proposes the first free name: with Fade and Fade (2) taken, n reaches 3 and the proposal is
	// Fade (3).
	QString proposal = base;
	for (int n = 2; FindTransition(proposal.toUtf8().constData()); n++)
		proposal = base + QStringLiteral(" (%1)").arg(n);

	std::string name;
	if (!PromptTransitionName(name, proposal))
		return;

	VYNSource transition = Adopt(vyn_source_create_private(id, name.c_str(), nullptr));
	if (!transition || vyn_obj_invalid(transition)) {
		blog(LOG_WARNING, "Could not create transition '%s' of type '%s'", name.c_str(), id);
		WarningBox(this, LocaleText("TransitionNameDlg.Title"), LocaleText("Basic.TransitionCreateFailed"));
		return;
	}
	InitTransition(transition);
	ui->transitions->addItem(QString::fromStdString(name), QVariant::fromValue(transition));
	ui->transitions->setCurrentIndex(ui->transitions->count() - 1);

	CreatePropertiesWindow(transition);
	EmitFrontendEvent(VYN_FRONTEND_EVENT_TRANSITION_LIST_CHANGED);
	RebuildQuickTransitionButtons();
}

void VYNBasic::RenameTransition(VYNSource transition)
{
	if (!transition)
		return;
	std::string name;
	if (!PromptTransitionName(name, QString::fromUtf8(vyn_source_get_name(transition))))
		return;

	vyn_source_set_name(transition, name.c_str());
	// The row is searched by the transition itself, as its text is still the old name.
	const int index = ui->transitions->findData(QVariant::fromValue(transition));
	if (index < 0)
		return;
	ui->transitions->setItemText(index, QString::fromStdString(name));
	EmitFrontendEvent(VYN_FRONTEND_EVENT_TRANSITION_LIST_CHANGED);
	RebuildQuickTransitionButtons();
}

void VYNBasic::on_transitionRemove_clicked()
{
	VYNSource transition = GetCurrentTransition();
	// The default transitions stay.
	if (!transition || !vyn_source_configurable(transition) || !ConfirmRemoveSource(transition))
		return;
	// The row is looked up before anything is removed, so a transition missing from the list
	// changes nothing.
	const int index = ui->transitions->findData(QVariant::fromValue(transition));
	if (index < 0)
		return;

	// Walks backwards: erase returns the record after the erased one, and the next step back lands
	// on the one before it, so none is skipped. The quick transitions go before their transition
	// leaves the list.
	for (auto it = quickTransitions.end(); it != quickTransitions.begin();) {
		--it;
		if (it->source != transition)
			continue;
		if (it->button)
			it->button->deleteLater();
		vyn_hotkey_unregister(it->hotkey);
		quickTransitionIndex.erase(it->id);
		it = quickTransitions.erase(it);
	}

	ui->transitions->removeItem(index);
	EmitFrontendEvent(VYN_FRONTEND_EVENT_TRANSITION_LIST_CHANGED);
	// The rows after the removed one have moved up, so what an old menu knew as row 3 is now row
	// 2.
	RebuildQuickTransitionButtons();
}

QMenu *VYNBasic::BuildTransitionPropertiesMenu()
{
	VYNSource transition = GetCurrentTransition();
	if (!transition || !vyn_source_configurable(transition))
		return nullptr;
	auto *menu = new QMenu(this);
	// The entries hold the transition itself, so they act on the one the menu was opened for.
	menu->addAction(LocaleText("Rename"), this, [this, transition]() { RenameTransition(transition); });
	menu->addAction(LocaleText("Properties"), this, [this, transition]() { CreatePropertiesWindow(transition); });
	return menu;
}

void VYNBasic::on_transitionProps_clicked()
{
	QMenu *menu = BuildTransitionPropertiesMenu();
	if (!menu)
		return;
	menu->exec(QCursor::pos());
	delete menu;
}
