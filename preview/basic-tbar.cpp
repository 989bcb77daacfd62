/*
 * Builds the studio-mode panel and turns the T-bar's position into the progress of a manual
 * transition. The first move picks a transition the bar can drive and starts it; later moves only
 * set its time, and a release near either end finishes or cancels it. tBarActive marks that such a
 * run is under way, and the studio-mode code clears it on leaving. The slider lives only as long
 * as the panel, so the slots test it first.
 */
#include "main-window/vyn-basic.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "shell/locale-text.hpp"
#include "shell/slider-ignore-click.hpp"
#include "ui_VYNBasic.h"

#include <util/base.h>
#include <vyn.h>

#include <QCursor>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolTip>
#include <QVBoxLayout>

#include <cstring>

// The studio-mode panel between preview and program: the Transition button, the studio
// options, the quick-transition buttons and the T-bar that drives a manual transition.

namespace {

// Releases this close to either end finish or cancel the manual transition.
constexpr int TBarSnap = 102;

// Menu entries show their tool tips, bound to the entry's own rectangle.
class StudioOptionsMenu : public QMenu {
public:
	using QMenu::QMenu;

protected:
	bool event(QEvent *event) override
	{
		// Returning true keeps the base class out once a tip is shown. Over an entry without a
		// tip, the old one is hidden.
		if (event->type() == QEvent::ToolTip) {
			auto *help = static_cast<QHelpEvent *>(event);
			QAction *action = actionAt(help->pos());
			if (action && !action->toolTip().isEmpty()) {
				QToolTip::showText(help->globalPos(), action->toolTip(), this, actionGeometry(action));
				return true;
			}
			QToolTip::hideText();
		}
		return QMenu::event(event);
	}
};

void SetThemeId(QWidget *widget, const char *id)
{
	widget->setProperty("themeID", QString::fromLatin1(id));
}

} // namespace

void VYNBasic::CreateProgramOptions()
{
	auto *options = new QWidget(ui->centralwidget);
	options->setObjectName("programOptions");
	// The order of the items matters: AddQuickTransitionButton counts on the stretch and the two
	// rows coming first and on the T-bar following them.
	auto *layout = new QVBoxLayout(options);
	layout->setSpacing(4);
	layout->addStretch();

	auto *transitionRow = new QHBoxLayout;
	transitionRow->setSpacing(2);
	auto *button = new QPushButton(LocaleText("Transition"), options);
	button->setObjectName("transitionButton");
	button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
	auto *config = new QPushButton(options);
	config->setObjectName("studioOptionsButton");
	SetThemeId(config, "menuIconSmall");
	transitionRow->addWidget(button);
	transitionRow->addWidget(config);
	layout->addLayout(transitionRow);

	auto *quickRow = new QHBoxLayout;
	quickRow->setSpacing(2);
	auto *quickLabel = new QLabel(LocaleText("QuickTransitions"), options);
	quickLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
	auto *add = new QPushButton(options);
	add->setObjectName("addQuickTransition");
	SetThemeId(add, "addIconSmall");
	quickRow->addWidget(quickLabel);
	quickRow->addWidget(add);
	layout->addLayout(quickRow);

	auto *slider = new SliderIgnoreClick(Qt::Horizontal, options);
	slider->setObjectName("tBar");
	slider->setMinimum(0);
	slider->setMaximum(1023);
	SetThemeId(slider, "tBarSlider");
	layout->addWidget(slider);
	layout->addStretch();

	connect(slider, &QSlider::valueChanged, this, &VYNBasic::TBarChanged);
	connect(slider, &QSlider::sliderReleased, this, &VYNBasic::TBarReleased);
	connect(button, &QPushButton::clicked, this, &VYNBasic::TransitionClicked);
	connect(add, &QPushButton::clicked, this, [this] {
		// The slot of a chosen entry runs inside exec, so the menu and the spin box that
		// AddQuickTransition reads are still alive at that point.
		QMenu *menu = CreateTransitionMenu(this, nullptr);
		menu->exec(QCursor::pos());
		delete menu;
	});
	connect(config, &QPushButton::clicked, this, &VYNBasic::ShowStudioOptionsMenu);

	programOptions = options;
	transitionButton = button;
	tBar = slider;
}

void VYNBasic::ShowStudioOptionsMenu()
{
	StudioOptionsMenu menu(this);
	menu.setToolTipsVisible(true);

	// The program scene goes on program again, duplicated or not as now chosen.
	auto reapply = [this] {
		if (VYNSource scene = programScene.Strong())
			TransitionToScene(scene, true);
	};

	QAction *duplicate = menu.addAction(LocaleText("QuickTransitions.DuplicateScene"));
	duplicate->setToolTip(LocaleText("QuickTransitions.DuplicateSceneTT"));
	duplicate->setCheckable(true);
	duplicate->setChecked(sceneDuplicationMode);
	connect(duplicate, &QAction::triggered, this, [this, reapply] {
		// The flag flips first, so that the scene goes back on program under the new choice.
		sceneDuplicationMode = !sceneDuplicationMode;
		reapply();
	});

	QAction *properties = menu.addAction(LocaleText("QuickTransitions.EditProperties"));
	properties->setToolTip(LocaleText("QuickTransitions.EditPropertiesTT"));
	properties->setCheckable(true);
	properties->setChecked(editPropertiesMode);
	// The kind of duplicate has a meaning only while scenes are duplicated at all.
	properties->setEnabled(sceneDuplicationMode);
	connect(properties, &QAction::triggered, this, [this, reapply] {
		editPropertiesMode = !editPropertiesMode;
		reapply();
	});

	QAction *swap = menu.addAction(LocaleText("QuickTransitions.SwapScenes"));
	swap->setToolTip(LocaleText("QuickTransitions.SwapScenesTT"));
	swap->setCheckable(true);
	swap->setChecked(swapScenesMode);
	connect(swap, &QAction::triggered, this, [this] { swapScenesMode = !swapScenesMode; });

	menu.exec(QCursor::pos());
}

// Null, a cut and a stinger are refused, and TBarChanged then looks for another transition.
bool VYNBasic::ValidTBarTransition(vyn_source_t *transition)
{
	if (!transition)
		return false;
	const char *id = vyn_source_get_id(transition);
	return id && strcmp(id, "cut_transition") != 0 && strcmp(id, "vyn_stinger_transition") != 0;
}

SliderIgnoreClick *VYNBasic::TBar() const
{
	return tBar;
}

int VYNBasic::TBarPosition() const
{
	return tBar ? tBar->value() : 0;
}

void VYNBasic::TBarChanged(int value)
{
	// The T-bar lives in studio mode; plug-ins reach this slot by name at any time.
	if (!IsPreviewProgramMode() || !tBar)
		return;
	// A call that did not come from the slider moves it along; with signals blocked, that does not
	// call this slot a second time.
	if (tBar->value() != value) {
		QSignalBlocker block(tBar);
		tBar->setValue(value);
	}

	VYNSource transition = Adopt(vyn_get_output_source(0));
	// Only the first move starts a transition. If the scene has no override the bar can drive, the
	// chosen transition is used, and if that is a cut or a stinger, the one listed under the fade
	// type's display name.
	if (!tBarActive) {
		VYNSource scene = GetCurrentSceneSource();
		VYNSource override = GetOverrideTransition(scene);
		if (!ValidTBarTransition(override)) {
			VYNSource chosen = GetCurrentTransition();
			if (!ValidTBarTransition(chosen))
				chosen = VYNSource(FindTransition(vyn_source_get_display_name("fade_transition")));
			if (chosen) {
				OverrideTransition(chosen);
				overridingTransition = true;
			}
		}
		// The duration is 0 because the bar, not a clock, sets the pace of this run.
		TransitionToScene(scene, false, false, 0, false, true);
		// Whatever transition that put on program is the one the bar drives from here on.
		transition = Adopt(vyn_get_output_source(0));
		vyn_transition_set_manual_torque(transition, 8.0f, 0.05f);
		tBarActive = true;
	}

	// A value of 512 gives 0.5 and the top value 1023 about 0.999, so the bar alone never reaches
	// 1; TBarReleased sets the full end.
	vyn_transition_set_manual_time(transition, float(value) * (1.0f / 1024.0f));
	EmitFrontendEvent(VYN_FRONTEND_EVENT_TBAR_VALUE_CHANGED);
}

void VYNBasic::TBarReleased()
{
	if (!tBar)
		return;
	// With a maximum of 1023, a release at 921 or above finishes and one at 102 or below cancels.
	// In between the run stays open, and the bar can be taken up again.
	const int value = tBar->value();
	VYNSource transition = Adopt(vyn_get_output_source(0));

	// A release without a manual transition under way has nothing to finish or cancel.
	if (tBarActive && tBar->maximum() - value <= TBarSnap) {
		vyn_transition_set_manual_time(transition, 1.0f);
		{
			QSignalBlocker block(tBar);
			// The signals are blocked because tBarActive is still true, and TBarChanged would set
			// the finished transition's time back to 0.
			tBar->setValue(0);
		}
		tBarActive = false;
		EnableTransitionWidgets(true);
		VYNSource active = Adopt(vyn_transition_get_active_source(transition));
		blog(LOG_INFO, "Manual transition to scene '%s' finished", active ? vyn_source_get_name(active) : "");
	} else if (tBarActive && value <= TBarSnap) {
		vyn_transition_set_manual_time(transition, 0.0f);
		TransitionFullyStopped();
		{
			QSignalBlocker block(tBar);
			tBar->setValue(0);
		}
		tBarActive = false;
		EnableTransitionWidgets(true);
		// Cancelling leaves the earlier scene on program, so the reference has to name that one
		// again.
		programScene = lastProgramScene;
		// The cancelled run never ends, so its swap must not wait for the next one.
		swapScene = nullptr;
		blog(LOG_INFO, "Manual transition cancelled");
	}
	tBar->clearFocus();
}
