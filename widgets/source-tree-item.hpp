#pragma once

#include "shell/vyn-refs.hpp"

#include <QByteArray>
#include <QFrame>

class LockedCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSpacerItem;
class SourceTree;
class SourceTreeSubItemCheckBox;
class VisibilityCheckBox;

// The widget of one source-list row: indent or expand box, type icon, name, visibility and lock
// boxes. It turns clicks into engine changes; the row's SourceTreeRowWatch brings the notices.
class SourceTreeItem : public QFrame {
	Q_OBJECT

public:
	enum RowKind { Unset = 0, TopLevel = 1, Group = 2, InGroup = 3 };

	SourceTreeItem(SourceTree *tree, VYNSceneItem item);
	~SourceTreeItem() override;

	// Decides the row kind again and rebuilds the leading widget when it changed (or always,
	// forced).
	void ApplyRowKind(bool force);
	// Takes the icon of the source's type again, as the window gives it now.
	void UpdateIcon();

	int Kind() const { return kind; }
	VYNSceneItem SceneItem() const { return sceneitem; }
	bool IsEditing() const { return editor != nullptr; }
	QLineEdit *NameEditor() const { return editor; }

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

protected:
	void paintEvent(QPaintEvent *event) override;
	void mouseDoubleClickEvent(QMouseEvent *event) override;
	bool eventFilter(QObject *object, QEvent *event) override;

private:
	void ExitEditModeInternal(bool save);
	void SetVisible(bool visible);
	void SetLocked(bool locked);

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
};
