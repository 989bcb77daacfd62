#pragma once

#include "shell/vyn-refs.hpp"

#include <QByteArray>
#include <QFrame>

#include <array>
#include <atomic>

class LockedCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSpacerItem;
class SourceTree;
class SourceTreeSubItemCheckBox;
class VisibilityCheckBox;

// The widget of one source-list row: indent or expand box, type icon, name, visibility and lock
// boxes. It follows its item's engine notices and turns clicks into engine changes.
class SourceTreeItem : public QFrame {
	Q_OBJECT

public:
	enum RowKind { Unset = 0, TopLevel = 1, Group = 2, InGroup = 3 };

	SourceTreeItem(SourceTree *tree, VYNSceneItem item);
	~SourceTreeItem() override;

	// Decides the row kind again and rebuilds the leading widget when it changed (or always,
	// forced); also reconnects the engine notices.
	void ApplyRowKind(bool force);
	// Takes the icon of the source's type again, as the window gives it now.
	void UpdateIcon();

	int Kind() const { return kind; }
	VYNSceneItem SceneItem() const { return sceneitem; }
	bool IsEditing() const { return editor != nullptr; }
	QLineEdit *NameEditor() const { return editor; }
	// The scene the item was shown in; an item taken out of it no longer knows.
	VYNSource SceneSource() const { return GetStrongRef(sceneSource); }

	// The look that the item's "color-preset" and "color" private settings give the row.
	void ApplyStoredColor();
	// Makes a changed style sheet or "bgColor" take effect.
	void Repolish();

public slots:
	void Clear();
	void EnterEditMode();
	void ExitEditMode(bool save);
	void VisibilityChanged(bool visible);
	void LockedChanged(bool locked);
	void Renamed(QString name);
	void ExpandClicked(bool checked);
	void Select();
	void Deselect();

private slots:
	// The item's source went: the row stops following it and the list is read again.
	void SourceRemoved();

protected:
	void paintEvent(QPaintEvent *event) override;
	void mouseDoubleClickEvent(QMouseEvent *event) override;
	bool eventFilter(QObject *object, QEvent *event) override;

private:
	void ConnectItemSignals();
	void DisconnectItemSignals();
	void ExitEditModeInternal(bool save);
	void SetVisible(bool visible);
	void SetLocked(bool locked);

	static void OnSceneRemove(void *data, calldata_t *cd);
	static void OnItemRemove(void *data, calldata_t *cd);
	static void OnItemVisible(void *data, calldata_t *cd);
	static void OnItemLocked(void *data, calldata_t *cd);
	static void OnItemSelect(void *data, calldata_t *cd);
	static void OnItemDeselect(void *data, calldata_t *cd);
	static void OnGroupReorder(void *data, calldata_t *cd);
	static void OnRename(void *data, calldata_t *cd);
	static void OnSourceRemove(void *data, calldata_t *cd);
	// Whether a notice's "item" is this row's item; engine threads compare against this copy.
	bool IsOwnItem(calldata_t *cd) const;

	int kind = Unset;
	QSpacerItem *spacer = nullptr;
	SourceTreeSubItemCheckBox *expand = nullptr;
	QLabel *iconLabel = nullptr;
	VisibilityCheckBox *vis = nullptr;
	LockedCheckBox *lock = nullptr;
	QHBoxLayout *boxLayout = nullptr;
	QLabel *label = nullptr;
	QLineEdit *editor = nullptr;
	QByteArray newName;
	SourceTree *tree;
	VYNSceneItem sceneitem;
	VYNWeakSource sceneSource;
	// The item as the engine callbacks see it: cleared before the reference is dropped.
	std::atomic<vyn_sceneitem_t *> watched{nullptr};
	std::array<VYNSignal, 9> sigs;
};
