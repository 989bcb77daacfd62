/*
 * Shows a scene's items as list rows and keeps three things in step: the model's rows, the row
 * widgets and the per-item watches. Model changes arrive through the row upkeep methods, while
 * layout and scrolling lead to FillVisibleRows, which makes the missing widgets through
 * MakeRowWidget. The watches hash is keyed by item pointer; WatchRow fills it and
 * ReleaseRowWidgets empties it. Selection runs both ways: selectionChanged tells the engine, and
 * SetItemSelected brings the engine's changes back. A grouping under way rests in
 * pendingGroupSnapshot until FinishPendingGroup turns it into an undo step.
 */
#include "widgets/source-tree.hpp"

#include "main-window/scene-backup.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "widgets/color-select.hpp"
#include "widgets/source-tree-delegate.hpp"
#include "widgets/source-tree-item.hpp"
#include "widgets/source-tree-model.hpp"
#include "widgets/source-tree-row-watch.hpp"

#include <util/base.h>

#include "shell/vyn-app.hpp"

#include <vyn-platform.hpp>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

SourceTree::SourceTree(QWidget *parent) : QListView(parent)
{
	setModel(new SourceTreeModel(this));
	// Rows whose "bgColor" is 1 to 8 take the preset colours.
	setStyleSheet(BackgroundColorPalette());
	// The renderer has to exist before the next call, which loads a file into it.
	noSourcesPicture = new QSvgRenderer(this);
	LoadNoSourcesPicture();
	if (VYNApp *app = App()) {
		connect(app, &VYNApp::StyleChanged, this, &SourceTree::LoadNoSourcesPicture);
		// A new theme may size the rows' parts differently: they are made again.
		connect(app, &VYNApp::StyleChanged, this, &SourceTree::RefreshItems);
	}
	setItemDelegate(new SourceTreeDelegate(this));
	// Names are edited in the rows; a double click must not open an editor of the view.
	setEditTriggers(QAbstractItemView::NoEditTriggers);
}

SourceTreeModel *SourceTree::GetStm() const
{
	return qobject_cast<SourceTreeModel *>(model());
}

SourceTreeItem *SourceTree::ExistingItemWidget(int row) const
{
	SourceTreeModel *stm = GetStm();
	if (!stm || row < 0 || row >= stm->rowCount())
		return nullptr;
	return qobject_cast<SourceTreeItem *>(indexWidget(stm->index(row, 0)));
}

SourceTreeItem *SourceTree::GetItemWidget(int row)
{
	SourceTreeItem *widget = ExistingItemWidget(row);
	// ExistingItemWidget returns null both for a row out of range and for one without a widget;
	// this second range check tells them apart, so the model is not asked for a row it does not
	// have.
	if (!widget && row >= 0 && row < GetStm()->rowCount())
		widget = MakeRowWidget(row);
	return widget;
}

int SourceTree::DefaultRowHeight() const
{
	// Prefers the height of the last ordinary row made, then the measured editor height. While
	// both are -1, as after ResetRowWidgets, a temporary editor is measured on each call, because
	// this const method stores nothing.
	if (rowHeight > 0)
		return rowHeight;
	return editorHeight > 0 ? editorHeight : QLineEdit().sizeHint().height();
}

void SourceTree::SetIconsVisible(bool visible)
{
	iconsVisible = visible;
	// The flag is set before the reload, so code that runs during it already reads the new value
	// from IconsVisible.
	GetStm()->Reload();
}

void SourceTree::UpdateIcons()
{
	// The rows stay; a large scene is not built again for its icons.
	SourceTreeModel *stm = GetStm();
	for (int row = 0; row < stm->rowCount(); row++) {
		// Rows without a widget are passed over, not made for this.
		if (SourceTreeItem *widget = ExistingItemWidget(row))
			widget->UpdateIcon();
	}
}

SourceTreeItem *SourceTree::MakeRowWidget(int row)
{
	// The row and its parts are made in their places in the view: each widget given a new parent
	// later is styled with the theme again.
	auto *widget = new SourceTreeItem(this, GetStm()->Get(row));
	// The view sizes rows after their widgets, so the widget starts at the height it needs,
	// tall enough for its name editor.
	if (editorHeight < 0)
		editorHeight = QLineEdit().sizeHint().height();
	widget->setMinimumHeight(editorHeight);
	// Only the height is raised: a hint of 80 by 18 with an editor height of 24 becomes 80 by 24,
	// while a taller hint stays as it is.
	widget->resize(widget->sizeHint().expandedTo(QSize(0, editorHeight)));
	// Group rows do not count towards the height that DefaultRowHeight reports for rows not made
	// yet.
	if (widget->Kind() != SourceTreeItem::Group)
		rowHeight = widget->height();
	// The view takes ownership of the widget here and deletes it when the row goes or another
	// widget takes its place.
	setIndexWidget(GetStm()->index(row, 0), widget);
	return widget;
}

void SourceTree::WatchRow(const VYNSceneItem &item)
{
	// Looking up a new item inserts a null entry, which is then filled through the reference.
	// Another insertion into the hash could move the entries, so the reference must not be kept
	// beyond this.
	SourceTreeRowWatch *&watch = watches[item.Get()];
	if (watch)
		watch->Follow();
	else
		watch = new SourceTreeRowWatch(this, item);
}

void SourceTree::FillVisibleRows()
{
	SourceTreeModel *stm = GetStm();
	// The filling flag ends nested calls: finding or making rows can make the view lay itself out,
	// and that leads back here through updateGeometries.
	if (filling || !isVisible() || !stm || stm->rowCount() == 0)
		return;
	filling = true;
	const QModelIndex top = indexAt(QPoint(0, 0));
	// An invalid index means empty space below the last row. With 10 rows of 24 pixels, a viewport
	// 200 high ends at y 199, in row 8, so rows 0 to 8 are filled; one 300 high ends at 299, below
	// all rows, so the last row, 9, is used.
	const QModelIndex bottom = indexAt(QPoint(0, viewport()->height() - 1));
	const int first = top.isValid() ? top.row() : 0;
	const int last = bottom.isValid() ? bottom.row() : stm->rowCount() - 1;
	bool made = false;
	for (int row = first; row <= last; row++) {
		if (!ExistingItemWidget(row)) {
			MakeRowWidget(row);
			made = true;
		}
	}
	filling = false;
	// Moves the new widgets into the rectangles of their rows; there is nothing to move when none
	// was made.
	if (made)
		updateEditorGeometries();
}

void SourceTree::updateGeometries()
{
	QListView::updateGeometries();
	FillVisibleRows();
}

void SourceTree::scrollContentsBy(int dx, int dy)
{
	// The base class moves the contents first, so that the rows looked up afterwards are those at
	// the new position.
	QListView::scrollContentsBy(dx, dy);
	FillVisibleRows();
}

void SourceTree::CreateRowWidget(int row, VYNSceneItem item)
{
	WatchRow(item);
	if (isVisible()) {
		// A new row outside the viewport is watched but stays without a widget until
		// FillVisibleRows reaches it.
		const QRect rect = visualRect(GetStm()->index(row, 0));
		if (rect.isValid() && rect.intersects(viewport()->rect()))
			MakeRowWidget(row);
	}
}

void SourceTree::ResetRowWidgets()
{
	SourceTreeModel *stm = GetStm();
	stm->UpdateHasGroups();
	// A new theme may size editors differently.
	editorHeight = -1;
	// This height was taken from a row sized with the old editor height, so the two are forgotten
	// together.
	rowHeight = -1;
	// This adds or renews watches but drops none; entries of removed rows are taken out in
	// ReleaseRowWidgets.
	for (int row = 0; row < stm->rowCount(); row++)
		WatchRow(stm->Get(row));
	FillVisibleRows();
}

void SourceTree::RefreshRowWidgets(bool force)
{
	SourceTreeModel *stm = GetStm();
	for (int row = 0; row < stm->rowCount(); row++) {
		WatchRow(stm->Get(row));
		if (SourceTreeItem *widget = ExistingItemWidget(row))
			widget->ApplyRowKind(force);
	}
	// Comes last because rows that changed their kind may also change their height and let further
	// rows into view.
	FillVisibleRows();
}

void SourceTree::ReleaseRowWidgets(int first, int last)
{
	// Must run while the model still holds the rows first to last, both included, since the widget
	// and the key of the watch are found through the model.
	SourceTreeModel *stm = GetStm();
	for (int row = first; row <= last; row++) {
		if (SourceTreeItem *widget = ExistingItemWidget(row))
			widget->Clear();
		// Taking the watch also removes its entry, so a later WatchRow for the same item starts a
		// new one. The watch lets go at once, but is deleted from the event loop, so a release
		// begun inside one of its own calls can still return through it.
		if (SourceTreeRowWatch *watch = watches.take(stm->Get(row).Get())) {
			watch->Clear();
			watch->deleteLater();
		}
	}
}

void SourceTree::SetItemSelected(vyn_sceneitem_t *item, bool select)
{
	SourceTreeModel *stm = GetStm();
	const int row = stm->RowOf(item);
	QItemSelectionModel *selection = selectionModel();
	if (row < 0 || !selection)
		return;
	const QModelIndex index = stm->index(row, 0);
	// Ends the echo: when selectionChanged has told the engine and the engine's notice arrives
	// here, the row already has that state and nothing more happens.
	if (selection->isSelected(index) == select)
		return;
	selection->select(index, select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void SourceTree::ReorderItems()
{
	GetStm()->ReorderItems();
}

void SourceTree::RefreshItems()
{
	GetStm()->Reload();
}

void SourceTree::Remove(VYNSceneItem item)
{
	// Once out of its scene the item no longer names it; its row still does.
	VYNSource sceneSource = vyn_scene_get_source(vyn_sceneitem_get_scene(item));
	if (!sceneSource) {
		if (SourceTreeRowWatch *watch = watches.value(item.Get()))
			sceneSource = watch->SceneSource();
	}
	// The scene's source is settled before this, since releasing a row takes its watch out of the
	// hash.
	GetStm()->RemoveItem(item);

	// In a floating dock the tree's window is the dock and the cast gives null; the main window is
	// then asked for directly.
	VYNBasic *main = qobject_cast<VYNBasic *>(window());
	if (!main)
		main = VYNBasic::Get();
	if (!main)
		return;
	// A removed row leaves the selection without a notice of its own.
	main->UpdateContextBarDeferred(false);
	main->UpdateEditMenu();
	main->SaveProject();
	// While saving is held, the row is still removed, but no properties window is closed and
	// nothing is logged.
	if (main->SaveHeld())
		return;
	vyn_source_t *source = vyn_sceneitem_get_source(item);
	main->ClosePropertiesOfUnusedSource(source);
	blog(LOG_INFO, "User Removed source '%s' (%s) from scene '%s'", vyn_source_get_name(source),
	     vyn_source_get_id(source), sceneSource ? vyn_source_get_name(sceneSource) : "");
}

bool SourceTree::Edit(int row)
{
	// Makes the row's widget when needed, so a row outside the viewport can be named too.
	SourceTreeItem *widget = GetItemWidget(row);
	if (!widget)
		return false;
	if (widget->IsEditing()) {
		widget->ExitEditMode(true);
		return false;
	}
	// The row edits its name itself; the view has no editor of its own to open.
	widget->EnterEditMode();
	return true;
}

void SourceTree::FinishPendingGroup(const QString &name)
{
	VYNBasic *main = qobject_cast<VYNBasic *>(window());
	if (!main)
		main = VYNBasic::Get();
	// Both are checked before anything is taken, so without a main window the snapshot stays
	// waiting.
	if (!pendingGroupSnapshot || !main)
		return;
	// The member is emptied first, so a second call for the same grouping returns at the check
	// above. That keeps pop_disabled, which takes back one disabling of the undo stack, to one run
	// per snapshot, and it comes before the new step is added.
	VYNData undo = std::move(pendingGroupSnapshot);
	pendingGroupSnapshot = nullptr;
	main->UndoStack().pop_disabled();
	// Redo is the scene as it stands now, with the group in place; undo is the snapshot from
	// before it.
	VYNData redo = BackupScene(main->PeekCurrentScene());
	main->CreateSceneUndoRedoAction(LocaleText("Undo.GroupItems").arg(name), undo, redo);
}

void SourceTree::NewGroupEdit(int row)
{
	// A naming already under way ends here, and that completes the grouping.
	if (SourceTreeItem *widget = GetItemWidget(row); widget && widget->IsEditing()) {
		widget->ExitEditMode(true);
		return;
	}
	// When Edit returns true, the naming is open and its end completes the grouping. Without a
	// snapshot there is nothing to record.
	if (Edit(row) || !pendingGroupSnapshot)
		return;

	blog(LOG_WARNING, "Uh, somehow the edit didn't process, this code should never be reached.\n"
			  "And by \"never be reached\", I mean that theoretically, it should be\n"
			  "impossible for this code to be reached. But if this code is reached,\n"
			  "feel free to laugh at Tesk, because apparently it is, in fact, actually\n"
			  "possible for this code to be reached. But I mean, again, theoretically\n"
			  "it should be impossible. So if you see this in your log, just know that\n"
			  "it's really dumb, and depressing. But at least the undo/redo action is\n"
			  "still covered, so in theory things *should* be fine. But it's entirely\n"
			  "possible that they might not be exactly. But again, yea. This really\n"
			  "should not be possible.");
	// No editor will open to end this naming, so the step is recorded here; the word only stands
	// in for the group's name in the undo text.
	FinishPendingGroup("Unknown");
}

void SourceTree::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
	{
		// The view's own signals are held back while the engine is told of the rows that changed.
		// The block ends before the base class runs, so what that emits goes out as usual.
		QSignalBlocker block(this);
		SourceTreeModel *stm = GetStm();
		for (const QModelIndex &index : selected.indexes())
			vyn_sceneitem_select(stm->Get(index.row()), true);
		for (const QModelIndex &index : deselected.indexes())
			vyn_sceneitem_select(stm->Get(index.row()), false);
	}
	QListView::selectionChanged(selected, deselected);
}

void SourceTree::mouseDoubleClickEvent(QMouseEvent *event)
{
	// Double clicks of other buttons stop here and do not reach the view.
	if (event->button() == Qt::LeftButton)
		QListView::mouseDoubleClickEvent(event);
}

bool SourceTree::TopLevelItemsSelected() const
{
	const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
	if (selected.isEmpty())
		return false;
	VYNBasic *main = qobject_cast<VYNBasic *>(window());
	if (!main)
		main = VYNBasic::Get();
	vyn_scene_t *scene = main ? main->PeekCurrentScene() : nullptr;
	for (const QModelIndex &index : selected) {
		VYNSceneItem item = GetStm()->Get(index.row());
		// A single group, or a single item of a scene other than the current one, is enough to
		// refuse the whole selection.
		if (!item || vyn_sceneitem_is_group(item) || vyn_sceneitem_get_scene(item) != scene)
			return false;
	}
	return true;
}

bool SourceTree::GroupsSelected() const
{
	const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
	if (selected.isEmpty())
		return false;
	// Two groups give true; a group together with a plain item gives false here and in
	// TopLevelItemsSelected as well.
	for (const QModelIndex &index : selected) {
		VYNSceneItem item = GetStm()->Get(index.row());
		if (!item || !vyn_sceneitem_is_group(item))
			return false;
	}
	return true;
}

void SourceTree::GroupSelectedItems()
{
	QModelIndexList selected = selectionModel()->selectedIndexes();
	// The selection can list rows in the order they were picked: picking row 5 and then row 2
	// still hands the model 2, 5.
	std::sort(selected.begin(), selected.end(),
		  [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
	GetStm()->GroupRows(selected);
}

void SourceTree::UngroupSelectedGroups()
{
	GetStm()->UngroupRows(selectionModel()->selectedIndexes());
}

void SourceTree::AddGroup()
{
	GetStm()->AddEmptyGroup();
}

void SourceTree::LoadNoSourcesPicture()
{
	QString file = ":res/images/no_sources.svg";
	if (VYNApp *app = App(); app && app->IsThemeDark()) {
		std::string path;
		FindBundleDataFile("themes/Dark/no_sources.svg", path);
		file = QString::fromStdString(path);
	}
	noSourcesPicture->load(file);

	QTextOption option(Qt::AlignHCenter);
	option.setWrapMode(QTextOption::WordWrap);
	noSourcesText.setTextOption(option);
	// The text is laid out as rich text, where a plain newline would count as a space.
	noSourcesText.setText(LocaleText("NoSources.Label").replace("\n", "<br/>"));
	// Makes the next paint of the empty list prepare the new text again.
	textPrepared = false;
}

void SourceTree::paintEvent(QPaintEvent *event)
{
	SourceTreeModel *stm = GetStm();
	if (!stm || stm->rowCount() != 0) {
		QListView::paintEvent(event);
		return;
	}

	QPainter painter(viewport());
	if (!textPrepared) {
		// Prepared here and not on loading, because the layout depends on the painter's font.
		noSourcesText.prepare(QTransform(), painter.font());
		textPrepared = true;
	}
	const QSizeF textSize = noSourcesText.size();
	const double w = width();
	const double h = height();
	// Centres a block of the 32 pixel picture, a gap of 16 and the text. With a height of 400 and
	// text 32 high, top is 200 - 40 = 160: the picture spans 160 to 192 and the text starts at
	// 208.
	const double top = h / 2.0 - (textSize.height() + 48.0) / 2.0;
	const QRectF pictureRect(std::round(w / 2.0 - 16.0), std::round(top), 32, 32);
	noSourcesPicture->render(&painter, pictureRect);
	painter.drawStaticText(int(w / 2.0 - textSize.width() / 2.0), int(top + 48.0), noSourcesText);
}
