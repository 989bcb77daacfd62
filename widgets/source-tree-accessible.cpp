/*
 * Gives assistive technology a tree of list, rows and toggles. Factory picks the interface by the
 * object's class; from there the list finds its rows through the model, and a row finds its list
 * through the viewport. No interface keeps a typed pointer or a copy of any state: the accessors
 * cast object(), which holds because each constructor takes only the matching type, and names,
 * selection and check marks are read when asked for.
 */
#include "widgets/source-tree-accessible.hpp"

#include "shell/locked-check-box.hpp"
#include "shell/visibility-check-box.hpp"
#include "widgets/source-tree-item.hpp"
#include "widgets/source-tree-model.hpp"
#include "widgets/source-tree.hpp"

#include <vyn.h>

#include <QAbstractButton>
#include <QItemSelectionModel>

SourceTreeAccessible::SourceTreeAccessible(SourceTree *tree) : QAccessibleWidget(tree, QAccessible::List) {}

SourceTree *SourceTreeAccessible::tree() const
{
	return static_cast<SourceTree *>(object());
}

int SourceTreeAccessible::childCount() const
{
	const SourceTreeModel *stm = tree()->GetStm();
	return stm ? stm->rowCount() : 0;
}

QAccessibleInterface *SourceTreeAccessible::child(int index) const
{
	SourceTreeItem *row = tree()->GetItemWidget(index);
	return row ? QAccessible::queryAccessibleInterface(row) : nullptr;
}

int SourceTreeAccessible::indexOfChild(const QAccessibleInterface *child) const
{
	const auto *row = child ? qobject_cast<const SourceTreeItem *>(child->object()) : nullptr;
	const SourceTreeModel *stm = tree()->GetStm();
	if (!row || !stm)
		return -1;
	// The index counts only if the view's widget at that row is this very object, so a widget that
	// no longer stands for its item's row gives -1.
	const int index = stm->RowOf(row->SceneItem());
	return tree()->ExistingItemWidget(index) == row ? index : -1;
}

QAccessibleInterface *SourceTreeAccessible::Factory(const QString &, QObject *object)
{
	if (auto *tree = qobject_cast<SourceTree *>(object))
		return new SourceTreeAccessible(tree);
	if (auto *row = qobject_cast<SourceTreeItem *>(object))
		return new SourceTreeItemAccessible(row);
	if (qobject_cast<VisibilityCheckBox *>(object) || qobject_cast<LockedCheckBox *>(object))
		return new RowToggleAccessible(static_cast<QAbstractButton *>(object));
	return nullptr;
}

SourceTreeItemAccessible::SourceTreeItemAccessible(SourceTreeItem *row) : QAccessibleWidget(row, QAccessible::ListItem)
{
}

SourceTreeItem *SourceTreeItemAccessible::row() const
{
	return static_cast<SourceTreeItem *>(object());
}

SourceTree *SourceTreeItemAccessible::tree() const
{
	// A row lives in the view's viewport.
	QWidget *viewport = row()->parentWidget();
	// Null when the row is not inside a source list's viewport; parent() then falls back to Qt's
	// answer and state() leaves the selection alone.
	return viewport ? qobject_cast<SourceTree *>(viewport->parentWidget()) : nullptr;
}

QAccessibleInterface *SourceTreeItemAccessible::parent() const
{
	if (SourceTree *list = tree())
		return QAccessible::queryAccessibleInterface(list);
	return QAccessibleWidget::parent();
}

QString SourceTreeItemAccessible::text(QAccessible::Text type) const
{
	// An accessible name set on the widget wins. Otherwise the source's current name is used, and
	// a row without an item falls through to Qt's text.
	if (type == QAccessible::Name && widget()->accessibleName().isEmpty()) {
		const VYNSceneItem item = row()->SceneItem();
		if (vyn_source_t *source = item ? vyn_sceneitem_get_source(item) : nullptr)
			return QString::fromUtf8(vyn_source_get_name(source));
	}
	return QAccessibleWidget::text(type);
}

QAccessible::State SourceTreeItemAccessible::state() const
{
	QAccessible::State state = QAccessibleWidget::state();
	state.selectable = true;
	SourceTree *list = tree();
	const SourceTreeModel *stm = list ? list->GetStm() : nullptr;
	if (!stm || !list->selectionModel())
		return state;
	// The selection belongs to the view's model, not to the row widget, so it has to be looked up
	// by the item's present row.
	const int index = stm->RowOf(row()->SceneItem());
	if (index >= 0)
		state.selected = list->selectionModel()->isSelected(stm->index(index, 0));
	return state;
}

RowToggleAccessible::RowToggleAccessible(QAbstractButton *box) : QAccessibleWidget(box, QAccessible::CheckBox) {}

QAbstractButton *RowToggleAccessible::box() const
{
	return static_cast<QAbstractButton *>(object());
}

QAccessible::State RowToggleAccessible::state() const
{
	QAccessible::State state = QAccessibleWidget::state();
	state.checkable = true;
	state.checked = box()->isChecked();
	return state;
}

QStringList RowToggleAccessible::actionNames() const
{
	return {toggleAction()};
}

void RowToggleAccessible::doAction(const QString &actionName)
{
	// click() emits clicked, the signal SourceTreeItem listens to; setChecked() would emit only
	// toggled and leave the scene item as it was.
	if (actionName == toggleAction() && box()->isEnabled())
		box()->click();
}
