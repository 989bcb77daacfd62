#pragma once

#include "shell/vyn-refs.hpp"

#include <QDialog>
#include <QPointer>

#include <memory>

class QAbstractButton;
class VYNBasic;
class VYNPropertiesView;
namespace Ui {
class VYNBasicProperties;
}

// The modeless editor of one source's settings, with the source live above them (or, for a
// transition, test runs between two generated scenes). OK records one undo entry when the settings
// changed; Cancel puts back the settings the dialog opened with.
class VYNBasicProperties : public QDialog {
	Q_OBJECT

public:
	VYNBasicProperties(QWidget *parent, vyn_source_t *source);
	~VYNBasicProperties() override;

	void ShowWindow();
	VYNPropertiesView *View() const;
	vyn_source_t *Source() const { return source; }
	// Whether the source's settings differ from those at open.
	bool SettingsChanged() const;

public slots:
	void on_buttonBox_clicked(QAbstractButton *button);
	void AddPreviewButton();
	void reject() override;

protected:
	void closeEvent(QCloseEvent *event) override;

private:
	static void OnSourceRemove(void *data, calldata_t *params);
	static void OnSourceRename(void *data, calldata_t *params);
	static void OnUpdateProperties(void *data, calldata_t *params);
	static void DrawPreview(void *data, uint32_t cx, uint32_t cy);
	static void DrawTransitionPreview(void *data, uint32_t cx, uint32_t cy);

	void SetupTransitionTest();
	void TransitionSettingsChanged();
	void Accept();
	void Cancel();
	void RestoreDefaults();
	// False when the user chose to stay; the question of unsaved edits.
	bool ConfirmClose();
	void StoreSizeAndDetach();

	VYNBasic *main;
	std::unique_ptr<Ui::VYNBasicProperties> ui;
	bool closingAccepted = false;
	VYNSource source;
	VYNSignal removeSignal;
	VYNSignal renameSignal;
	VYNSignal updatePropertiesSignal;
	VYNData settingsAtOpen;
	QPointer<VYNPropertiesView> view;
	VYNSource sceneA;
	VYNSource sceneB;
	VYNSource transitionClone;
	bool playForward = true;
	bool detached = false;
};

// Undo and redo of an OK in the properties dialog: the source named by the record's "undo_uuid"
// gets the recorded settings back, then the scene current at OK is shown again.
void RestoreSourceSettings(const std::string &sceneUuid, const std::string &text);
