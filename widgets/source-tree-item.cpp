/*
 * Builds the widget of one row in the source list and keeps it in step with its scene item. Clicks
 * go to the engine through SetVisible and SetLocked; the engine's notices come back through
 * VisibilityChanged, LockedChanged and Renamed, which only update the widgets. The boxes are wired
 * to clicked, which setChecked does not emit, so a notice cannot start another change. Clear
 * empties sceneitem while the widget lives on, which is why the handlers that change the item test
 * it first.
 */
#include "widgets/source-tree-item.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/locked-check-box.hpp"
#include "shell/message-boxes.hpp"
#include "shell/visibility-check-box.hpp"
#include "widgets/source-tree-model.hpp"
#include "widgets/source-tree-sub-item-check-box.hpp"
#include "widgets/source-tree.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOption>

#include <cstring>
#include <string>

namespace {

// When the widget's top-level window is not the main window, the global instance is used; callers
// still check the result for null.
VYNBasic *MainOf(const QWidget *widget)
{
	auto *main = qobject_cast<VYNBasic *>(widget->window());
	return main ? main : VYNBasic::Get();
}

// The scene an undo step of a row finds again by its source's UUID; groups are scenes too.
vyn_scene_t *SceneByUuid(const std::string &uuid)
{
	VYNSource source = Adopt(vyn_get_source_by_uuid(uuid.c_str()));
	if (!source)
		return nullptr;
	// A group's source yields no scene in the first lookup, so the second one is tried.
	vyn_scene_t *scene = vyn_scene_from_source(source);
	return scene ? scene : vyn_group_from_source(source);
}

} // namespace

// Reads the item without a test, so it has to run while the row still holds one. With no main
// window or no source id, the label gets an empty pixmap.
void SourceTreeItem::UpdateIcon()
{
	if (!iconLabel)
		return;
	QIcon icon;
	const char *id = vyn_source_get_id(vyn_sceneitem_get_source(sceneitem));
	VYNBasic *main = MainOf(tree);
	if (main && id) {
		if (strcmp(id, "scene") == 0)
			icon = main->GetSceneIcon();
		else if (strcmp(id, "group") == 0)
			icon = main->GetGroupIcon();
		else
			icon = main->GetSourceIcon(id);
	}
	iconLabel->setPixmap(icon.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off));
}

// The viewport has to be the parent: SourceTreeItemAccessible climbs from the row through it to
// reach the list.
SourceTreeItem::SourceTreeItem(SourceTree *tree_, VYNSceneItem item)
    : QFrame(tree_->viewport()), tree(tree_), sceneitem(std::move(item))
{
	setAttribute(Qt::WA_TranslucentBackground);
	setMouseTracking(true);

	vyn_source_t *source = vyn_sceneitem_get_source(sceneitem);
	const char *name = vyn_source_get_name(source);
	const QString sourceName = QString::fromUtf8(name);
	const bool itemVisible = vyn_sceneitem_visible(sceneitem);

	ApplyStoredColor();

	if (tree->IconsVisible()) {
		iconLabel = new QLabel(this);
		UpdateIcon();
		iconLabel->setEnabled(itemVisible);
		iconLabel->setStyleSheet("background: none");
		iconLabel->setObjectName("sourceIconLabel");
	}

	vis = new VisibilityCheckBox(this);
	vis->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
	vis->setChecked(itemVisible);
	vis->setStyleSheet("background: none");
	vis->setAttribute(Qt::WA_LayoutUsesWidgetRect);
	vis->setAccessibleName(LocaleText("Basic.Main.Sources.Visibility"));
	vis->setAccessibleDescription(LocaleText("Basic.Main.Sources.VisibilityDescription").arg(sourceName));

	lock = new LockedCheckBox(this);
	lock->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
	lock->setChecked(vyn_sceneitem_locked(sceneitem));
	lock->setStyleSheet("background: none");
	lock->setAttribute(Qt::WA_LayoutUsesWidgetRect);
	lock->setAccessibleName(LocaleText("Basic.Main.Sources.Lock"));
	lock->setAccessibleDescription(LocaleText("Basic.Main.Sources.LockDescription").arg(sourceName));

	label = new QLabel(sourceName, this);
	label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
	label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
	label->setAttribute(Qt::WA_TranslucentBackground);
	label->setEnabled(itemVisible);

	boxLayout = new QHBoxLayout();
	boxLayout->setContentsMargins(0, 0, 0, 0);
	if (iconLabel) {
		boxLayout->addWidget(iconLabel);
		boxLayout->addSpacing(2);
	}
	boxLayout->addWidget(label);
	boxLayout->addWidget(vis);
	boxLayout->addWidget(lock);
	boxLayout->addSpacing(16);

	// Runs once the other widgets are in the layout, because it puts the spacer or the arrow in
	// front of them at index 0.
	ApplyRowKind(false);
	setLayout(boxLayout);

	connect(
	    vis, &QAbstractButton::clicked, vis, [this](bool visible) { SetVisible(visible); }, Qt::DirectConnection);
	connect(
	    lock, &QAbstractButton::clicked, lock, [this](bool locked) { SetLocked(locked); }, Qt::DirectConnection);
}

SourceTreeItem::~SourceTreeItem() = default;

void SourceTreeItem::ApplyStoredColor()
{
	if (!sceneitem)
		return;
	VYNData priv = Adopt(vyn_sceneitem_get_private_settings(sceneitem));
	// Preset 1 is a custom colour stored as text. Higher presets set the bgColor property one
	// lower, so 3 becomes 2, and leave the colour to a style sheet rule. Anything below 1 means no
	// background.
	const auto preset = int32_t(vyn_data_get_int(priv, "color-preset"));
	if (preset == 1) {
		setStyleSheet(QString("background: ") + QString::fromUtf8(vyn_data_get_string(priv, "color")));
	} else if (preset > 1) {
		setStyleSheet("");
		setProperty("bgColor", preset - 1);
	} else {
		setStyleSheet("background: none");
	}
}

// Style sheet rules that depend on a property such as bgColor are matched again only when the
// widget is polished, so a changed property needs this to show.
void SourceTreeItem::Repolish()
{
	style()->unpolish(this);
	style()->polish(this);
}

void SourceTreeItem::paintEvent(QPaintEvent *event)
{
	// Draws the style sheet's background, "bgColor" presets included.
	QStyleOption opt;
	opt.initFrom(this);
	QPainter p(this);
	style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
	QFrame::paintEvent(event);
}

void SourceTreeItem::ApplyRowKind(bool force)
{
	if (!sceneitem)
		return;
	// An item that is no group and does not belong to the current scene directly is taken to be a
	// group's member, since its scene is then the group's own.
	int newKind = InGroup;
	if (vyn_sceneitem_is_group(sceneitem)) {
		newKind = Group;
	} else {
		VYNBasic *main = MainOf(tree);
		vyn_scene_t *current = main ? main->PeekCurrentScene() : nullptr;
		if (vyn_sceneitem_get_scene(sceneitem) == current)
			newKind = TopLevel;
	}
	// With force the leading widget is rebuilt even for an unchanged kind, which also reads the
	// stored collapsed state again.
	if (!force && newKind == kind)
		return;

	if (spacer) {
		boxLayout->removeItem(spacer);
		// removeItem hands the spacer back to the caller, who has to delete it. The arrow is a
		// widget that may still be handling an event, so it goes with deleteLater.
		delete spacer;
		spacer = nullptr;
	}
	if (kind == Group && expand) {
		boxLayout->removeWidget(expand);
		expand->deleteLater();
		expand = nullptr;
	}
	kind = newKind;

	if (kind == Group) {
		expand = new SourceTreeSubItemCheckBox();
		expand->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
		expand->setMaximumSize(10, 16);
		expand->setMinimumSize(10, 0);
		expand->setAttribute(Qt::WA_LayoutUsesWidgetRect);
		boxLayout->insertWidget(0, expand);

		VYNData priv = Adopt(vyn_sceneitem_get_private_settings(sceneitem));
		{
			// The stored state is shown with signals blocked and before the connection below, so
			// building the row does not run ExpandClicked and change the model.
			QSignalBlocker block(expand);
			expand->setChecked(vyn_data_get_bool(priv, "collapsed"));
		}
		connect(expand, &QAbstractButton::toggled, this, &SourceTreeItem::ExpandClicked);
	} else {
		// The width is the indent: 3 pixels at top level, 16 for a group's member.
		spacer = new QSpacerItem(kind == TopLevel ? 3 : 16, 1, QSizePolicy::Minimum, QSizePolicy::Minimum);
		boxLayout->insertItem(0, spacer);
	}
}

void SourceTreeItem::Clear()
{
	sceneitem = nullptr;
}

void SourceTreeItem::VisibilityChanged(bool visible)
{
	if (iconLabel)
		iconLabel->setEnabled(visible);
	label->setEnabled(visible);
	QSignalBlocker block(vis);
	vis->setChecked(visible);
}

void SourceTreeItem::LockedChanged(bool locked)
{
	QSignalBlocker block(lock);
	lock->setChecked(locked);
}

void SourceTreeItem::Renamed(QString name)
{
	label->setText(name);
	vis->setAccessibleDescription(LocaleText("Basic.Main.Sources.VisibilityDescription").arg(name));
	lock->setAccessibleDescription(LocaleText("Basic.Main.Sources.LockDescription").arg(name));
}

// Stores the state under the key that ApplyRowKind and the drop code read, then has the model take
// out or put back the member rows. The local copy of the item stays set even if the row is cleared
// meanwhile.
void SourceTreeItem::ExpandClicked(bool checked)
{
	if (!sceneitem)
		return;
	VYNSceneItem item = sceneitem;
	VYNData priv = Adopt(vyn_sceneitem_get_private_settings(item));
	vyn_data_set_bool(priv, "collapsed", checked);
	if (checked)
		tree->GetStm()->HideGroupMembers(item);
	else
		tree->GetStm()->ShowGroupMembers(item);
}

void SourceTreeItem::SetVisible(bool visible)
{
	VYNBasic *main = MainOf(tree);
	if (!sceneitem || !main)
		return;
	// For a group's member this is the group's scene, not the current one, so the undo step finds
	// the item in the right place.
	vyn_source_t *sceneSource = vyn_scene_get_source(vyn_sceneitem_get_scene(sceneitem));
	const int64_t id = vyn_sceneitem_get_id(sceneitem);
	const QString sceneName = QString::fromUtf8(vyn_source_get_name(sceneSource));
	const std::string sceneUuid = vyn_source_get_uuid(sceneSource);
	const QString sourceName = QString::fromUtf8(vyn_source_get_name(vyn_sceneitem_get_source(sceneitem)));

	// The undo step keeps the scene's UUID and the item's id instead of pointers. It looks the
	// item up anew each time and does nothing when the scene or the item is gone.
	auto apply = [id](const std::string &uuid, bool show) {
		vyn_scene_t *scene = SceneByUuid(uuid);
		vyn_sceneitem_t *item = scene ? vyn_scene_find_sceneitem_by_id(scene, id) : nullptr;
		if (item)
			vyn_sceneitem_set_visible(item, show);
	};
	const QString stepName =
	    LocaleText(visible ? "Undo.ShowSceneItem" : "Undo.HideSceneItem").arg(sourceName, sceneName);
	// Undo applies the opposite of the click: after hiding, undo shows the item and redo hides it
	// again.
	main->UndoStack().add_action(
	    stepName, [apply, visible](const std::string &uuid) { apply(uuid, !visible); },
	    [apply, visible](const std::string &uuid) { apply(uuid, visible); }, sceneUuid, sceneUuid, false);

	// The labels follow the engine's notice, not the click.
	QSignalBlocker block(this);
	vyn_sceneitem_set_visible(sceneitem, visible);
}

// Locking makes no undo step; the project is saved instead, after the item has changed, so that
// the new state is in it.
void SourceTreeItem::SetLocked(bool locked)
{
	if (!sceneitem)
		return;
	QSignalBlocker block(this);
	vyn_sceneitem_set_locked(sceneitem, locked);
	if (VYNBasic *main = VYNBasic::Get())
		main->SaveProject();
}

void SourceTreeItem::mouseDoubleClickEvent(QMouseEvent *event)
{
	QFrame::mouseDoubleClickEvent(event);
	// Only a group's row has the arrow. Flipping it emits toggled and so runs ExpandClicked, just
	// as a click on it does; other rows open the properties of a configurable source.
	if (expand) {
		expand->setChecked(!expand->isChecked());
	} else if (vyn_source_t *source = sceneitem ? vyn_sceneitem_get_source(sceneitem) : nullptr;
		   source && vyn_source_configurable(source)) {
		if (VYNBasic *main = VYNBasic::Get())
			main->CreatePropertiesWindow(source);
	}
	// The base handler leaves the event ignored, and it would otherwise go on to the viewport.
	event->accept();
}
