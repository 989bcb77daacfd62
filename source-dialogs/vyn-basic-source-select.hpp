#pragma once

#include "main-window/source-copy-info.hpp"
#include "shell/vyn-refs.hpp"

#include <optional>

// A name that no source has yet: the name itself when free, else the format applied to the name
// and 2, 3, ... until one is free. The caller frees the result with bfree.
char *MakeUniqueSourceName(const char *name, const char *format);

// Adds the source to the main window's current scene as a new item with the given visibility and,
// where given, transform, crop and blending. With duplicate, a copy under a free name "Name 2",
// "Name 3", ... is added instead; nothing is added when the copy fails.
void AddExistingSourceToScene(vyn_source_t *source, bool visible, bool duplicate,
			      const vyn_transform_info *transform = nullptr, const vyn_sceneitem_crop *crop = nullptr,
			      std::optional<vyn_blending_method> blendMethod = std::nullopt,
			      std::optional<vyn_blending_type> blendMode = std::nullopt);

// Pastes one clipboard record into the current scene; nothing when its source is gone.
void PasteCopiedSource(const SourceCopyInfo &info, bool duplicate);

class QWidget;

// Adds the source of that name to the current scene; nothing when there is no such source.
void AddExistingSourceByName(const char *name, bool visible);

// Creates a source of the type in the current scene. With a parent, a name already in use is
// refused with a message; false when nothing was created.
bool CreateSourceInCurrentScene(QWidget *parent, const char *id, const char *name, bool visible, VYNSource &newSource);

#include <QDialog>

#include <memory>

class undo_stack;
namespace Ui {
class VYNBasicSourceSelect;
}

// The modal dialog of the add-source action for one type: a new source under a name, or an
// existing one of that type, put into the current scene as one undo entry.
class VYNBasicSourceSelect : public QDialog {
	Q_OBJECT

public:
	VYNBasicSourceSelect(QWidget *parent, const char *id, undo_stack &undo_s);
	~VYNBasicSourceSelect() override;

	// Set when the dialog created a new source.
	VYNSource createdSource;

public slots:
	void on_buttonBox_accepted();
	void on_buttonBox_rejected();

private:
	void FillSourceList();
	void AddExisting(bool visible);
	void CreateNew(bool visible);

	std::unique_ptr<Ui::VYNBasicSourceSelect> ui;
	const char *sourceTypeId;
	undo_stack &undo_s;
};
