#pragma once

#include <QAccessibleWidget>

class QAbstractButton;
class SourceTree;
class SourceTreeItem;

// The source list as assistive technology reads it: a list whose children are its rows' widgets,
// so that each row's name and its visibility and lock boxes are reachable; Qt's own interface of
// an item view has cells only and leaves the row widgets out. A row without a widget yet gets it
// when it is asked for.
class SourceTreeAccessible : public QAccessibleWidget {
public:
	explicit SourceTreeAccessible(SourceTree *tree);

	int childCount() const override;
	QAccessibleInterface *child(int index) const override;
	int indexOfChild(const QAccessibleInterface *child) const override;

	// For QAccessible::installFactory: the source list, its rows and their toggles get these
	// interfaces, every other object is left to the other factories.
	static QAccessibleInterface *Factory(const QString &classname, QObject *object);

private:
	SourceTree *tree() const;
};

// One row: a list item named after its source, selected as the view's selection says, holding
// the row's own widgets.
class SourceTreeItemAccessible : public QAccessibleWidget {
public:
	explicit SourceTreeItemAccessible(SourceTreeItem *row);

	QAccessibleInterface *parent() const override;
	QString text(QAccessible::Text type) const override;
	QAccessible::State state() const override;

private:
	SourceTreeItem *row() const;
	SourceTree *tree() const;
};

// A row's visibility or lock box: its toggle action clicks it as a user does, so that the item
// changes; Qt's own interface only flips the box.
class RowToggleAccessible : public QAccessibleWidget {
public:
	explicit RowToggleAccessible(QAbstractButton *box);

	QAccessible::State state() const override;
	QStringList actionNames() const override;
	void doAction(const QString &actionName) override;

private:
	QAbstractButton *box() const;
};
