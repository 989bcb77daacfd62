/*
 * Runs the filter dialog of one source. Engine signal callbacks post to slots on the dialog, which
 * find the matching row by the filter reference stored in its item and add, delete or move it. A
 * change of current row leads to ShowFilterProperties, which drops the old settings view and
 * builds one for the new filter. The constructor connects the signals, arranges the panes by the
 * source's output flags and fills the lists last; the destructor ends an open edit burst before it
 * releases the rest.
 */
#include "source-dialogs/vyn-basic-filters.hpp"
#include "source-dialogs/source-preview-draw.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/list-item-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/shortcut-filter.hpp"
#include "shell/vyn-event-filter.hpp"
#include "shell/visibility-check-box.hpp"
#include "shell/vyn-qt-display.hpp"
#include "source-dialogs/vyn-properties-view.hpp"
#include "ui_VYNBasicFilters.h"
#include "widgets/visibility-item-delegate.hpp"
#include "widgets/visibility-item-widget.hpp"

#include <callback/calldata.h>
#include <util/base.h>
#include <vyn.h>

#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>

// The dialog itself: its lists kept in step with the engine, the selected filter's view, the
// preview and closing. The edits and their undo entries are in basic-filters-edits.cpp.

namespace {

// Return or Enter that a setting's field leaves unhandled ends the edit there; it does not press
// the dialog's default button (Close).
class SettingsKeyFilter : public QObject {
public:
	using QObject::QObject;

protected:
	// Sees the key presses that a child of the watched frame ignored, since Qt passes those on to
	// the parent widget. Returning true stops them there, before they climb to the dialog. Other
	// keys and events go on as usual.
	bool eventFilter(QObject *watched, QEvent *event) override
	{
		if (event->type() == QEvent::KeyPress) {
			const int key = static_cast<QKeyEvent *>(event)->key();
			if (key == Qt::Key_Return || key == Qt::Key_Enter)
				return true;
		}
		return QObject::eventFilter(watched, event);
	}
};

} // namespace

VYNBasicFilters::VYNBasicFilters(QWidget *parent, vyn_source_t *source_)
    : QDialog(parent, Qt::WindowFlags()), main(qobject_cast<VYNBasic *>(parent)), ui(new Ui::VYNBasicFilters),
      source(source_)
{
	// The callbacks get this as their data pointer, so the connections must not outlive the
	// dialog; the destructor disconnects them.
	signal_handler_t *handler = vyn_source_get_signal_handler(source);
	addSignal = VYNSignal(handler, "filter_add", OnFilterAdd, this);
	removeSignal = VYNSignal(handler, "filter_remove", OnFilterRemove, this);
	reorderSignal = VYNSignal(handler, "reorder_filters", OnReorderFilters, this);
	removeSourceSignal = VYNSignal(handler, "remove", OnSourceRemove, this);
	renameSourceSignal = VYNSignal(handler, "rename", OnSourceRename, this);

	setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
	ui->setupUi(this);
	// The delegates must be set before the closeEditor connections below, which attach to whatever
	// itemDelegate() returns at that moment.
	ui->asyncFilters->setItemDelegate(new VisibilityItemDelegate(ui->asyncFilters));
	ui->effectFilters->setItemDelegate(new VisibilityItemDelegate(ui->effectFilters));

	setWindowTitle(LocaleText("Basic.Filters.Title").arg(QString::fromUtf8(vyn_source_get_name(source))));

	ui->actionRemoveFilter->setShortcut(QKeySequence(tr("Del")));
	addAction(ui->actionRenameFilter);
	addAction(ui->actionRemoveFilter);
	addAction(ui->actionMoveUp);
	addAction(ui->actionMoveDown);
	// Key presses reach the engine's hotkeys while the dialog has focus.
	VYNEventFilter *shortcuts = CreateShortcutFilter();
	shortcuts->setParent(this);
	installEventFilter(shortcuts);

	connect(ui->asyncFilters->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
		[this](QWidget *editor) { FilterNameEdited(editor, ui->asyncFilters); });
	connect(ui->effectFilters->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
		[this](QWidget *editor) { FilterNameEdited(editor, ui->effectFilters); });

	ui->propertiesFrame->installEventFilter(new SettingsKeyFilter(this));

	QPushButton *close = ui->buttonBox->button(QDialogButtonBox::Close);
	connect(close, &QPushButton::clicked, this, &VYNBasicFilters::close);
	close->setDefault(true);
	connect(ui->buttonBox->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
		&VYNBasicFilters::ResetFilters);

	// The model emits rowsMoved when rows are moved within a list, as by dragging. MoveFilterRow
	// takes an item out and inserts it again, which does not emit it, so engine-driven moves do
	// not come back through FiltersMoved.
	connect(ui->asyncFilters->model(), &QAbstractItemModel::rowsMoved, this, &VYNBasicFilters::FiltersMoved);
	connect(ui->effectFilters->model(), &QAbstractItemModel::rowsMoved, this, &VYNBasicFilters::FiltersMoved);

	LayoutByOutputFlags();

	// Counts the dialog as a place where the source is showing; the destructor's
	// vyn_source_dec_showing is the matching call, and the two must stay in balance.
	vyn_source_inc_showing(source);

	const uint32_t flags = vyn_source_get_output_flags(source);
	if (!(flags & VYN_SOURCE_VIDEO)) {
		ui->rightLayout->setContentsMargins(0, noPreviewTopMargin, 0, 0);
		ui->preview->hide();
	} else {
		ui->rightLayout->setContentsMargins(0, 0, 0, 0);
		ui->preview->show();
		const vyn_source_type type = vyn_source_get_type(source);
		// A transition shows an empty preview.
		if (type == VYN_SOURCE_TYPE_INPUT || type == VYN_SOURCE_TYPE_SCENE) {
			// The display does not exist yet at this point, so the draw callback is added once the
			// widget reports it. The flag tells closeEvent whether there is a callback to remove.
			connect(ui->preview, &VYNQTDisplay::DisplayCreated, this, [this](VYNQTDisplay *display) {
				vyn_display_add_draw_callback(display->GetDisplay(), DrawSourcePreview, this);
				previewCallbackAdded = true;
			});
		}
	}

	ui->actionRenameFilter->setShortcut(QKeySequence(Qt::Key_Return));
	// Comes last because selecting the first row builds a settings view at once, and that needs
	// the layout, the delegates and the slot connections in place.
	ReloadFilterLists();
}

VYNBasicFilters::~VYNBasicFilters()
{
	// A burst of edits that never ended must not leave undo recording off.
	DropView();
	vyn_source_dec_showing(source);
	ClearListWidget(ui->asyncFilters);
	ClearListWidget(ui->effectFilters);
	updatePropertiesSignal.Disconnect();
	renameSourceSignal.Disconnect();
	removeSourceSignal.Disconnect();
	reorderSignal.Disconnect();
	removeSignal.Disconnect();
	addSignal.Disconnect();
}

void VYNBasicFilters::ShowWindow()
{
	show();
}

QListWidget *VYNBasicFilters::AsyncList() const
{
	return ui->asyncFilters;
}

QListWidget *VYNBasicFilters::EffectList() const
{
	return ui->effectFilters;
}

QListWidget *VYNBasicFilters::ListOf(bool asyncList) const
{
	return asyncList ? ui->asyncFilters : ui->effectFilters;
}

// Audio filters go to the audio/async list too: the add menu offers them there, and the effect
// list is hidden for sources without video.
bool VYNBasicFilters::IsAsyncFilter(vyn_source_t *filter) const
{
	return (vyn_source_get_output_flags(filter) & (VYN_SOURCE_AUDIO | VYN_SOURCE_ASYNC)) != 0;
}

// Returns an empty reference for row -1, which Qt uses for no current row, and for a row past the
// end, where item() gives null. Callers test the result instead of the row.
VYNSource VYNBasicFilters::FilterOfRow(bool asyncList, int row) const
{
	QListWidgetItem *item = row < 0 ? nullptr : ListOf(asyncList)->item(row);
	return item ? item->data(Qt::UserRole).value<VYNSource>() : VYNSource();
}

VYNSource VYNBasicFilters::CurrentFilter(bool asyncList) const
{
	return FilterOfRow(asyncList, ListOf(asyncList)->currentRow());
}

// Hides the list that the source's flags have no use for. A source with only the audio bit loses
// the effect list and has its remaining list labelled as audio filters; one with video and async
// bits keeps both lists and the label from the form. The settings pane starts hidden until a
// filter is shown.
void VYNBasicFilters::LayoutByOutputFlags()
{
	const uint32_t flags = vyn_source_get_output_flags(source);
	if (!(flags & (VYN_SOURCE_AUDIO | VYN_SOURCE_ASYNC))) {
		ui->asyncWidget->hide();
		ui->separatorLine->hide();
	}
	if (!(flags & VYN_SOURCE_VIDEO)) {
		ui->effectWidget->hide();
		ui->separatorLine->hide();
	}
	// The second test is true when the audio bit is set and the async bit is not, so a synchronous
	// video source with sound gets the audio label too.
	if (!(flags & VYN_SOURCE_VIDEO) || (flags & (VYN_SOURCE_AUDIO | VYN_SOURCE_ASYNC)) == VYN_SOURCE_AUDIO)
		ui->asyncLabel->setText(LocaleText("Basic.Filters.AudioFilters"));
	ShowPropertiesPane(false);
}

// Rebuilds both lists from the engine's enumeration. Rows are added without focus, so no settings
// view is built for each one in turn; afterwards the first async row is selected, or the first
// effect row if the async list is empty. With no filters nothing is selected.
void VYNBasicFilters::ReloadFilterLists()
{
	if (!source)
		return;
	ClearListWidget(ui->effectFilters);
	ClearListWidget(ui->asyncFilters);
	vyn_source_enum_filters(
	    source,
	    [](vyn_source_t *, vyn_source_t *filter, void *param) {
		    static_cast<VYNBasicFilters *>(param)->AddFilter(VYNSource(filter), false);
	    },
	    this);
	if (ui->asyncFilters->count() > 0)
		ui->asyncFilters->setCurrentItem(ui->asyncFilters->item(0));
	else if (ui->effectFilters->count() > 0)
		ui->effectFilters->setCurrentItem(ui->effectFilters->item(0));
	if (main)
		main->SaveProject();
}

// The item stores a strong reference to its filter, which keeps the filter alive while the row
// exists and is what the other methods compare to find a row.
void VYNBasicFilters::AddFilter(VYNSource filter, bool focus)
{
	QListWidget *list = ListOf(IsAsyncFilter(filter));
	auto *item = new QListWidgetItem();
	item->setFlags(item->flags() | Qt::ItemIsEditable);
	item->setData(Qt::UserRole, QVariant::fromValue(filter));
	list->addItem(item);
	if (focus)
		list->setCurrentItem(item);
	SetupFilterRow(list, item, filter);
}

// The overload that OnFilterAdd calls by name. It selects the new row, so a filter added while the
// dialog is open shows its settings at once.
void VYNBasicFilters::AddFilter(VYNSource filter)
{
	AddFilter(filter, true);
}

// Drops the row if there is one. The parameter holds its own reference, so the name and id can
// still be read after the item and its reference are gone.
void VYNBasicFilters::RemoveFilter(VYNSource filter)
{
	QListWidget *list = ListOf(IsAsyncFilter(filter));
	for (int row = 0; row < list->count(); row++) {
		QListWidgetItem *item = list->item(row);
		if (item->data(Qt::UserRole).value<VYNSource>() == filter) {
			DeleteListItem(list, item);
			break;
		}
	}
	const char *filterName = vyn_source_get_name(filter);
	const char *sourceName = vyn_source_get_name(source);
	if (filterName && sourceName) {
		blog(LOG_INFO, "User removed filter '%s' (%s) from source '%s'", filterName, vyn_source_get_id(filter),
		     sourceName);
		if (main)
			main->SaveProject();
	}
}

// Does nothing if the filter has no row or is already at the target.
void VYNBasicFilters::MoveFilterRow(QListWidget *list, vyn_source_t *filter, int target)
{
	int row = -1;
	for (int i = 0; i < list->count(); i++)
		if (list->item(i)->data(Qt::UserRole).value<VYNSource>() == filter) {
			row = i;
			break;
		}
	if (row < 0 || row == target)
		return;
	// Read before the item is taken out, since removing the current row makes Qt pick another one.
	// The selection is put back only if the moved row had it.
	const int current = list->currentRow();
	QListWidgetItem *item = TakeListItem(list, row);
	list->insertItem(target, item);
	// The row's widget belongs to the view and not to the item, so it does not survive the removal
	// and has to be set up again.
	SetupFilterRow(list, item, filter);
	if (row == current)
		list->setCurrentRow(target);
}

// Needs SetupVisibilityItem to run first, as that puts the row's widget in place. The connection
// uses clicked, which setChecked does not emit, so a change made in code does not save the
// project.
void VYNBasicFilters::SetupFilterRow(QListWidget *list, QListWidgetItem *item, vyn_source_t *filter)
{
	SetupVisibilityItem(list, item, filter);
	// Switching a filter on or off is kept in the collection at once, like the other edits here.
	if (auto *row = qobject_cast<VisibilityItemWidget *>(list->itemWidget(item)))
		connect(row->Box(), &QCheckBox::clicked, this, [this] {
			if (main)
				main->SaveProject();
		});
}

// Walks the filters in enumeration order with a separate index for each list, so an effect filter
// between two async ones does not shift their rows. With rows A, B, C and the order C, A, B, C
// moves from 2 to 0, after which A and B are already at 1 and 2 and stay put.
void VYNBasicFilters::ReorderFilters()
{
	struct Order {
		VYNBasicFilters *dialog;
		int asyncIndex = 0;
		int effectIndex = 0;
	} order{this};
	vyn_source_enum_filters(
	    source,
	    [](vyn_source_t *, vyn_source_t *filter, void *param) {
		    auto *o = static_cast<Order *>(param);
		    const bool async = o->dialog->IsAsyncFilter(filter);
		    int &index = async ? o->asyncIndex : o->effectIndex;
		    o->dialog->MoveFilterRow(o->dialog->ListOf(async), filter, index++);
	    },
	    &order);
}

// Ends the burst and disconnects the filter's signal before the view goes.
void VYNBasicFilters::DropView()
{
	if (!view)
		return;
	EndOpenFilterEditBurst();
	updatePropertiesSignal.Disconnect();
	ui->propertiesFrame->hide();
	view->hide();
	view->deleteLater();
	// deleteLater leaves the object alive until the event loop runs, so the QPointer would not
	// clear itself yet. Clearing it here makes the checks on view see at once that there is none.
	view = nullptr;
}

// Returns early when the view already edits this filter, so focus moving back to a list does not
// rebuild the view. A row without a filter drops the view and leaves the pane hidden.
void VYNBasicFilters::ShowFilterProperties(int row, bool asyncList)
{
	VYNSource filter = FilterOfRow(asyncList, row);
	if (filter && view && view->EditedObject() == filter)
		return;
	DropView();
	if (!filter)
		return;

	VYNData settings = Adopt(vyn_source_get_settings(filter));
	view = new VYNPropertiesView(settings, filter, vyn_source_properties, FilterChangeUndoRedo,
				     ApplyFilterSettingsLive, 0);
	updatePropertiesSignal =
	    VYNSignal(vyn_source_get_signal_handler(filter), "update_properties", OnFilterUpdateProperties, this);
	view->setMinimumHeight(150);
	// DropView hid the frame, so it has to be shown again for the new view.
	ShowPropertiesPane(ui->asyncFilters->count() + ui->effectFilters->count() > 0);
	ui->propertiesLayout->addWidget(view);
	view->show();
}

// The splitter handles can be dragged only when there is something on both sides: a preview, which
// needs the video flag, and the settings pane.
void VYNBasicFilters::ShowPropertiesPane(bool show)
{
	const bool video = (vyn_source_get_output_flags(source) & VYN_SOURCE_VIDEO) != 0;
	for (int i = 0; i < ui->rightLayout->count(); i++)
		ui->rightLayout->handle(i)->setEnabled(show && video);
	ui->propertiesFrame->setVisible(show);
}

void VYNBasicFilters::on_asyncFilters_currentRowChanged(int row)
{
	ShowFilterProperties(row, true);
}

void VYNBasicFilters::on_effectFilters_currentRowChanged(int row)
{
	ShowFilterProperties(row, false);
}

// Focus reaching a list without a current row (an empty one, passed by Tab) keeps the settings
// of the filter that is shown.
void VYNBasicFilters::on_asyncFilters_GotFocus()
{
	if (ui->asyncFilters->currentRow() >= 0)
		ShowFilterProperties(ui->asyncFilters->currentRow(), true);
	lastFocusAsync = true;
}

void VYNBasicFilters::on_effectFilters_GotFocus()
{
	if (ui->effectFilters->currentRow() >= 0)
		ShowFilterProperties(ui->effectFilters->currentRow(), false);
	lastFocusAsync = false;
}

void VYNBasicFilters::on_asyncFilters_customContextMenuRequested(const QPoint &pos)
{
	ShowListContextMenu(pos, true);
}

void VYNBasicFilters::on_effectFilters_customContextMenuRequested(const QPoint &pos)
{
	ShowListContextMenu(pos, false);
}

void VYNBasicFilters::ShowListContextMenu(const QPoint &pos, bool asyncList)
{
	QListWidget *list = ListOf(asyncList);
	QListWidgetItem *item = list->itemAt(pos);
	QMenu menu(window());

	// The pointer may be null, in which case no submenu is offered. QMenu::addMenu does not take
	// ownership, so the menu is deleted by hand after exec; deleting a null pointer does nothing.
	QPointer<QMenu> addMenu = BuildAddFilterMenu(asyncList);
	if (addMenu)
		menu.addMenu(addMenu);

	if (item) {
		menu.addSeparator();
		menu.addAction(LocaleText("Duplicate"), this,
			       [this, list]() { DuplicateFilterItem(list->currentItem()); });
		menu.addSeparator();
		menu.addAction(ui->actionRenameFilter);
		menu.addAction(ui->actionRemoveFilter);
		menu.addSeparator();
		// The action is a child of the menu on the stack, so it is destroyed on return and Qt then
		// removes it from both list widgets. The same goes for the paste action.
		auto *copy = new QAction(LocaleText("Copy"), &menu);
		copy->setShortcut(QKeySequence(QKeySequence::Copy));
		connect(copy, &QAction::triggered, this, &VYNBasicFilters::CopyFilter);
		ui->effectWidget->addAction(copy);
		ui->asyncWidget->addAction(copy);
		menu.addAction(copy);
	}

	auto *paste = new QAction(LocaleText("Paste"), &menu);
	paste->setShortcut(QKeySequence(QKeySequence::Paste));
	paste->setEnabled(main && main->CopiedSingleFilter());
	connect(paste, &QAction::triggered, this, &VYNBasicFilters::PasteFilter);
	ui->effectWidget->addAction(paste);
	ui->asyncWidget->addAction(paste);
	menu.addAction(paste);

	// Blocks until the menu closes, so the local menu and its actions live as long as they are
	// needed.
	menu.exec(QCursor::pos());
	delete addMenu;
}

void VYNBasicFilters::DrawSourcePreview(void *data, uint32_t cx, uint32_t cy)
{
	auto *dialog = static_cast<VYNBasicFilters *>(data);
	if (dialog->source)
		DrawSourceFitted(dialog->source, cx, cy, true);
}

// An ignored close returns early and keeps the preview drawing. The callback is removed only if it
// was added and the display still exists, and the flag is then cleared.
void VYNBasicFilters::closeEvent(QCloseEvent *event)
{
	QDialog::closeEvent(event);
	if (!event->isAccepted())
		return;
	if (previewCallbackAdded && ui->preview->GetDisplay())
		vyn_display_remove_draw_callback(ui->preview->GetDisplay(), DrawSourcePreview, this);
	previewCallbackAdded = false;
	if (main)
		main->SaveProject();
}

// Returning false leaves native messages to Qt's normal handling.
bool VYNBasicFilters::nativeEvent(const QByteArray &, void *, qintptr *)
{
	return false;
}

// Engine signals arrive on engine threads: take references and post to the dialog.

void VYNBasicFilters::OnFilterAdd(void *data, calldata_t *params)
{
	auto *filter = static_cast<vyn_source_t *>(calldata_get_data(params, "filter"));
	// The argument holds a strong reference, so the filter stays alive until the posted call has
	// run.
	QMetaObject::invokeMethod(static_cast<VYNBasicFilters *>(data), "AddFilter",
				  Q_ARG(VYNSource, VYNSource(filter)));
}

void VYNBasicFilters::OnFilterRemove(void *data, calldata_t *params)
{
	auto *filter = static_cast<vyn_source_t *>(calldata_get_data(params, "filter"));
	QMetaObject::invokeMethod(static_cast<VYNBasicFilters *>(data), "RemoveFilter",
				  Q_ARG(VYNSource, VYNSource(filter)));
}

void VYNBasicFilters::OnReorderFilters(void *data, calldata_t *)
{
	// Carries no order; the slot reads the current one from the engine when it runs, so several
	// calls in a row all end in the same state.
	QMetaObject::invokeMethod(static_cast<VYNBasicFilters *>(data), "ReorderFilters");
}

void VYNBasicFilters::OnSourceRemove(void *data, calldata_t *)
{
	// Goes through close() and so through closeEvent, which also saves the project.
	QMetaObject::invokeMethod(static_cast<VYNBasicFilters *>(data), "close");
}

void VYNBasicFilters::OnSourceRename(void *data, calldata_t *params)
{
	// The title is built before posting, so the call carries its own string and does not depend on
	// the signal's parameters later.
	const QString title =
	    LocaleText("Basic.Filters.Title").arg(QString::fromUtf8(calldata_get_string(params, "new_name")));
	QMetaObject::invokeMethod(static_cast<VYNBasicFilters *>(data), "setWindowTitle", Q_ARG(QString, title));
}

void VYNBasicFilters::OnFilterUpdateProperties(void *data, calldata_t *)
{
	auto *dialog = static_cast<VYNBasicFilters *>(data);
	// The view is replaced only on the UI thread, where this call lands.
	QMetaObject::invokeMethod(dialog, [dialog]() {
		if (dialog->view)
			dialog->view->ReloadProperties();
	});
}

VYNPropertiesView *VYNBasicFilters::View() const
{
	return view;
}
