/*
 * Puts sources into the current scene, either by adding one that exists or by creating a new one,
 * and offers both through a dialog. Each insertion fills a small request struct on the stack and
 * hands it to an atomic scene update, whose callback adds and sets up the item. The dialog then
 * records an undo entry whose two functions share a mutable id or UUID, because a redo produces a
 * new item or source that the next undo must find. Those functions look up scenes and sources
 * afresh and keep no pointer to the dialog.
 */
#include "source-dialogs/vyn-basic-source-select.hpp"

#include "main-window/vyn-basic.hpp"

#include <util/bmem.h>
#include <util/dstr.h>

#include <vyn.h>

namespace {

bool SourceNameTaken(const char *name)
{
	// The lookup returns a reference, which the temporary adopts and releases at once; only its
	// existence matters.
	return bool(VYNSource(Adopt(vyn_get_source_by_name(name))));
}

} // namespace

// Returns the name itself when it is free, otherwise the first free numbered form. The format must
// take a string and then an int. The caller owns the result and releases it with bfree().
char *MakeUniqueSourceName(const char *name, const char *format)
{
	struct dstr candidate;
	dstr_init(&candidate);
	dstr_copy(&candidate, name);
	// Each try is formatted from the original name, so numbers do not pile up: with "Cam" and "Cam
	// 2" taken, "%s %d" gives "Cam 3".
	for (int n = 2; SourceNameTaken(candidate.array ? candidate.array : ""); n++)
		dstr_printf(&candidate, format, name, n);
	// The string's buffer passes to the caller, so there is no dstr_free(). An empty string has no
	// buffer, and an allocated copy keeps bfree() valid for that case too.
	return candidate.array ? candidate.array : bstrdup("");
}

namespace {

// Also known as ItemAddRequest: what one atomic scene update puts into the scene.
struct AddExisting {
	// Borrowed: the caller holds a strong reference for as long as the update runs.
	vyn_source_t *source;
	bool visible;
	// Null for the transform or crop leaves the new item's own values, as does an empty optional
	// for the blending fields.
	const vyn_transform_info *transform;
	const vyn_sceneitem_crop *crop;
	std::optional<vyn_blending_method> blendMethod;
	std::optional<vyn_blending_type> blendMode;

	static void Apply(void *data, vyn_scene_t *scene)
	{
		auto *add = static_cast<AddExisting *>(data);
		vyn_sceneitem_t *item = vyn_scene_add(scene, add->source);
		if (!item)
			return;
		if (add->transform)
			vyn_sceneitem_set_info(item, add->transform);
		if (add->crop)
			vyn_sceneitem_set_crop(item, add->crop);
		if (add->blendMethod)
			vyn_sceneitem_set_blending_method(item, *add->blendMethod);
		if (add->blendMode)
			vyn_sceneitem_set_blending_mode(item, *add->blendMode);
		vyn_sceneitem_set_visible(item, add->visible);
	}
};

} // namespace

// Adds the source itself, or with duplicate set a copy under a free name. Without a current scene
// or a source, or when copying fails, the scene stays as it was.
void AddExistingSourceToScene(vyn_source_t *source, bool visible, bool duplicate, const vyn_transform_info *transform,
			      const vyn_sceneitem_crop *crop, std::optional<vyn_blending_method> blendMethod,
			      std::optional<vyn_blending_type> blendMode)
{
	VYNBasic *main = VYNBasic::Get();
	VYNScene scene = main ? main->GetCurrentScene() : VYNScene();
	if (!scene || !source)
		return;

	// Holds a reference of its own, so the raw pointer in the request stays valid through the
	// update, for the original and for a copy.
	VYNSource added(source);
	if (duplicate) {
		char *name = MakeUniqueSourceName(vyn_source_get_name(source), "%s %d");
		added = Adopt(vyn_source_duplicate(source, name, false));
		bfree(name);
		if (!added)
			return;
	}

	AddExisting add{added, visible, transform, crop, blendMethod, blendMode};
	vyn_enter_graphics();
	vyn_scene_atomic_update(scene, AddExisting::Apply, &add);
	vyn_leave_graphics();
}

// The copy info holds just a weak reference, so a source destroyed since it was copied pastes
// nothing.
void PasteCopiedSource(const SourceCopyInfo &info, bool duplicate)
{
	VYNSource source = GetStrongRef(info.weak_source);
	if (!source)
		return;
	AddExistingSourceToScene(source, info.visible, duplicate, &info.transform, &info.crop, info.blend_method,
				 info.blend_mode);
}

#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/shortcut-filter.hpp"
#include "shell/vyn-event-filter.hpp"
#include "shell/undo-stack.hpp"
#include "ui_VYNBasicSourceSelect.h"

#include <QListWidget>
#include <QPushButton>

#include <memory>
#include <string>

namespace {

// The ItemAddRequest of a new source: no transform, crop or blending of its own.
struct CreatedItem {
	vyn_source_t *source;
	bool visible;
	static void Apply(void *data, vyn_scene_t *scene)
	{
		auto *add = static_cast<CreatedItem *>(data);
		if (vyn_sceneitem_t *item = vyn_scene_add(scene, add->source))
			vyn_sceneitem_set_visible(item, add->visible);
	}
};

// Every item overwrites the last and true keeps the enumeration going, so the final one, the top
// item, remains.
bool TopItem(vyn_scene_t *, vyn_sceneitem_t *item, void *param)
{
	*static_cast<vyn_sceneitem_t **>(param) = item;
	return true;
}

// The id of the scene's top item when it shows the source, else -1.
int64_t TopItemIdOf(vyn_scene_t *scene, vyn_source_t *source)
{
	// An empty scene leaves this null, which gives -1 below.
	vyn_sceneitem_t *top = nullptr;
	vyn_scene_enum_items(scene, TopItem, &top);
	return top && source && vyn_sceneitem_get_source(top) == source ? vyn_sceneitem_get_id(top) : -1;
}

std::string SceneName(VYNBasic *main)
{
	VYNSource scene = main ? main->GetCurrentSceneSource() : VYNSource();
	const char *name = scene ? vyn_source_get_name(scene) : nullptr;
	return name ? name : "";
}

void ShowSceneByName(VYNBasic *main, const std::string &name)
{
	VYNSource scene = Adopt(vyn_get_source_by_name(name.c_str()));
	main->SetCurrentScene(scene, true);
}

bool SourceNameInUse(const char *name)
{
	VYNSource existing = Adopt(vyn_get_source_by_name(name));
	return bool(existing);
}

} // namespace

void AddExistingSourceByName(const char *name, bool visible)
{
	VYNSource source = Adopt(vyn_get_source_by_name(name));
	if (source)
		AddExistingSourceToScene(source, visible, false);
}

// A parent means the user is waiting: a name in use is then reported and refused. Redo passes
// null, which skips both the check and the message. newSource is assigned only on success.
bool CreateSourceInCurrentScene(QWidget *parent, const char *id, const char *name, bool visible, VYNSource &newSource)
{
	VYNBasic *main = VYNBasic::Get();
	VYNScene scene = main ? main->GetCurrentScene() : VYNScene();
	if (!scene)
		return false;
	if (parent && SourceNameInUse(name)) {
		InformationBox(parent, LocaleText("NameExists.Title"), LocaleText("NameExists.Text"));
		return false;
	}
	// The type id is resolved to its latest version, so callers can pass the unversioned one.
	VYNSource source = Adopt(vyn_source_create(vyn_get_latest_input_type_id(id), name, nullptr, nullptr));
	if (!source)
		return false;

	CreatedItem add{source, visible};
	vyn_enter_graphics();
	vyn_scene_atomic_update(scene, CreatedItem::Apply, &add);
	vyn_leave_graphics();

	newSource = source;
	if (vyn_source_get_output_flags(source) & VYN_SOURCE_MONITOR_BY_DEFAULT)
		vyn_source_set_monitoring_type(source, VYN_MONITORING_TYPE_MONITOR_ONLY);
	return true;
}

VYNBasicSourceSelect::VYNBasicSourceSelect(QWidget *parent, const char *id, undo_stack &undo_s_)
    : QDialog(parent), ui(new Ui::VYNBasicSourceSelect), sourceTypeId(id), undo_s(undo_s_)
{
	setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
	ui->setupUi(this);
	ui->sourceList->setAttribute(Qt::WA_MacShowFocusRect, false);

	const std::string type = id ? id : "";
	QString base;
	if (type == "scene")
		base = LocaleText("Basic.Scene");
	else if (type == "group")
		base = LocaleText("Group");
	else
		base = QString::fromUtf8(vyn_source_get_display_name(vyn_get_latest_input_type_id(id)));
	// Proposes the first free name, counting from 2: if "Image" exists the field shows "Image 2".
	QString candidate = base;
	for (int n = 2; SourceNameInUse(candidate.toUtf8().constData()); n++)
		candidate = QStringLiteral("%1 %2").arg(base).arg(n);
	ui->sourceName->setText(candidate);
	ui->sourceName->setFocus();
	ui->sourceName->selectAll();

	// Key presses reach the engine's hotkeys while the dialog has focus.
	VYNEventFilter *shortcuts = CreateShortcutFilter();
	shortcuts->setParent(this);
	installEventFilter(shortcuts);

	QPushButton *ok = ui->buttonBox->button(QDialogButtonBox::Ok);
	connect(ui->createNew, &QRadioButton::pressed, ok, [ok]() { ok->setEnabled(true); });
	// Picking the existing-source option enables OK only if a row is selected; selecting one later
	// enables it through the next connection.
	connect(ui->selectExisting, &QRadioButton::pressed, ok,
		[this, ok]() { ok->setEnabled(!ui->sourceList->selectedItems().isEmpty()); });
	connect(ui->sourceList, &QListWidget::itemSelectionChanged, ok, [ok]() { ok->setEnabled(true); });

	FillSourceList();
}

VYNBasicSourceSelect::~VYNBasicSourceSelect() = default;

void VYNBasicSourceSelect::FillSourceList()
{
	const std::string type = sourceTypeId ? sourceTypeId : "";
	VYNBasic *main = VYNBasic::Get();
	if (type == "scene") {
		// A scene cannot be created here, only chosen. setChecked() emits no pressed signal, so
		// the handlers above do not run and OK is disabled by hand until a row is selected.
		ui->selectExisting->setChecked(true);
		ui->createNew->setChecked(false);
		ui->createNew->setEnabled(false);
		ui->sourceName->setEnabled(false);
		ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
		VYNSource current = main ? main->GetCurrentSceneSource() : VYNSource();
		for (const VYNScene &scene : main ? main->ListedScenes() : std::vector<VYNScene>()) {
			vyn_source_t *sceneSource = vyn_scene_get_source(scene);
			// The current scene is left out, since it cannot contain itself.
			if (!sceneSource || sceneSource == current.Get())
				continue;
			ui->sourceList->addItem(QString::fromUtf8(vyn_source_get_name(sceneSource)));
		}
		return;
	}

	// The enumeration takes a plain function pointer, so the lambda cannot capture and gets its
	// context through this struct.
	struct Fill {
		VYNBasicSourceSelect *dialog;
		std::string type;
		VYNScene scene;
	} fill{this, type, main ? main->GetCurrentScene() : VYNScene()};
	vyn_enum_sources(
	    [](void *param, vyn_source_t *source) {
		    auto *f = static_cast<Fill *>(param);
		    const char *unversioned = vyn_source_get_unversioned_id(source);
		    // Comparing unversioned ids lists sources of the type whichever version they were
		    // created with. Returning true moves on to the next source.
		    if (!unversioned || f->type != unversioned)
			    return true;
		    const char *name = vyn_source_get_name(source);
		    if (f->type == "group") {
			    // A group the current scene holds already is not offered.
			    if (f->scene && vyn_scene_get_group(f->scene, name))
				    return true;
		    } else if (vyn_source_is_hidden(source)) {
			    return true;
		    }
		    f->dialog->ui->sourceList->addItem(QString::fromUtf8(name));
		    return true;
	    },
	    &fill);
}

void VYNBasicSourceSelect::on_buttonBox_accepted()
{
	const bool visible = ui->sourceVisible->isChecked();
	if (ui->selectExisting->isChecked())
		AddExisting(visible);
	else
		CreateNew(visible);
}

void VYNBasicSourceSelect::on_buttonBox_rejected()
{
	done(0);
}

void VYNBasicSourceSelect::AddExisting(bool visible)
{
	QListWidgetItem *row = ui->sourceList->currentItem();
	if (!row)
		return;
	const std::string name = row->text().toStdString();
	// Must come before the top item is read below, because a newly added item is recognised by
	// being on top.
	AddExistingSourceByName(name.c_str(), visible);

	VYNBasic *main = VYNBasic::Get();
	const std::string sceneName = SceneName(main);
	VYNScene scene = main ? main->GetCurrentScene() : VYNScene();
	VYNSource source = Adopt(vyn_get_source_by_name(name.c_str()));
	// Undo removes exactly the item that was added, and nothing when none was.
	auto itemId = std::make_shared<int64_t>(TopItemIdOf(scene, source));

	// Undo and redo share the id. If the item had id 7, undo removes 7 and stores -1; a redo that
	// yields id 9 stores 9, and the next undo removes that one.
	auto undo = [main, sceneName, itemId](const std::string &) {
		ShowSceneByName(main, sceneName);
		VYNSource sceneSource = Adopt(vyn_get_source_by_name(sceneName.c_str()));
		vyn_scene_t *target = vyn_scene_from_source(sceneSource);
		if (vyn_sceneitem_t *item = target ? vyn_scene_find_sceneitem_by_id(target, *itemId) : nullptr)
			vyn_sceneitem_remove(item);
		*itemId = -1;
	};
	auto redo = [main, sceneName, name, visible, itemId](const std::string &) {
		ShowSceneByName(main, sceneName);
		AddExistingSourceByName(name.c_str(), visible);
		VYNSource sceneSource = Adopt(vyn_get_source_by_name(sceneName.c_str()));
		VYNSource added = Adopt(vyn_get_source_by_name(name.c_str()));
		*itemId = TopItemIdOf(vyn_scene_from_source(sceneSource), added);
	};
	undo_s.add_action(LocaleText("Undo.Add").arg(row->text()), undo, redo, "", "", false);
	done(1);
}

void VYNBasicSourceSelect::CreateNew(bool visible)
{
	const std::string name = ui->sourceName->text().toStdString();
	// The dialog stays open after an empty name or a failed creation, so the user can correct the
	// entry.
	if (name.empty()) {
		WarningBox(this, LocaleText("NoNameEntered.Title"), LocaleText("NoNameEntered.Text"));
		return;
	}
	if (!CreateSourceInCurrentScene(this, sourceTypeId, name.c_str(), visible, createdSource))
		return;

	VYNBasic *main = VYNBasic::Get();
	const std::string sceneName = SceneName(main);
	VYNScene scene = main ? main->GetCurrentScene() : VYNScene();
	VYNSceneItem item = Adopt(vyn_scene_sceneitem_from_source(scene, createdSource));
	// Holds all that redo needs to build the source again, including the item id, or 0 if no item
	// was found.
	VYNData redoData = Adopt(vyn_data_create());
	vyn_data_set_string(redoData, "id", sourceTypeId);
	vyn_data_set_int(redoData, "item_id", item ? vyn_sceneitem_get_id(item) : 0);
	vyn_data_set_string(redoData, "name", name.c_str());
	vyn_data_set_bool(redoData, "visible", visible);

	// Found by UUID, so undo works after a rename; a redo makes a new source with a new UUID.
	const char *uuidText = vyn_source_get_uuid(createdSource);
	auto uuid = std::make_shared<std::string>(uuidText ? uuidText : "");
	// Removes the source itself, not just its item. The text argument is ignored, because after a
	// redo it would still name the first source while the shared UUID names the present one.
	auto undo = [main, sceneName, uuid](const std::string &) {
		VYNSource source = Adopt(vyn_get_source_by_uuid(uuid->c_str()));
		if (source)
			vyn_source_remove(source);
		ShowSceneByName(main, sceneName);
	};
	auto redo = [main, sceneName, uuid](const std::string &text) {
		ShowSceneByName(main, sceneName);
		VYNData data = Adopt(vyn_data_create_from_json(text.c_str()));
		VYNSource source;
		if (!CreateSourceInCurrentScene(nullptr, vyn_data_get_string(data, "id"),
						vyn_data_get_string(data, "name"), vyn_data_get_bool(data, "visible"),
						source))
			return;
		const char *newUuid = vyn_source_get_uuid(source);
		*uuid = newUuid ? newUuid : "";
		// The new item takes over the recorded id, so anything that refers to the item by id still
		// matches after a redo.
		VYNScene current = main->GetCurrentScene();
		if (VYNSceneItem newItem = Adopt(vyn_scene_sceneitem_from_source(current, source)))
			vyn_sceneitem_set_id(newItem, vyn_data_get_int(data, "item_id"));
	};
	// The text belongs to redoData, which must outlive the add_action() call.
	const char *json = vyn_data_get_json(redoData);
	undo_s.add_action(LocaleText("Undo.Add").arg(QString::fromStdString(name)), undo, redo, *uuid, json ? json : "",
			  false);
	done(1);
}
