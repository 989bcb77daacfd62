#include "widgets/source-tree-item.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "widgets/source-tree.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>

#include <string>

// In-place renaming of a row's source.

void SourceTreeItem::EnterEditMode()
{
	if (editor || !sceneitem)
		return;
	setFocusPolicy(Qt::StrongFocus);
	const int index = boxLayout->indexOf(label);
	boxLayout->removeWidget(label);
	label->hide();

	editor = new QLineEdit(label->text());
	editor->setStyleSheet("background: none");
	editor->selectAll();
	editor->installEventFilter(this);
	boxLayout->insertWidget(index, editor);
	setFocusProxy(editor);
	editor->setFocus();
}

void SourceTreeItem::ExitEditMode(bool save)
{
	ExitEditModeInternal(save);
	// A grouping waits for its group's name; refused or cancelled, it is still one step.
	if (tree->pendingGroupSnapshot)
		tree->FinishPendingGroup(QString::fromUtf8(newName));
}

bool SourceTreeItem::eventFilter(QObject *object, QEvent *event)
{
	if (object != editor)
		return false;
	if (LineEditCanceled(event)) {
		QMetaObject::invokeMethod(this, "ExitEditMode", Qt::QueuedConnection, Q_ARG(bool, false));
		return true;
	}
	if (LineEditChanged(event)) {
		QMetaObject::invokeMethod(this, "ExitEditMode", Qt::QueuedConnection, Q_ARG(bool, true));
		return true;
	}
	return false;
}

void SourceTreeItem::ExitEditModeInternal(bool save)
{
	if (!editor)
		return;
	newName = editor->text().toUtf8();

	setFocusProxy(nullptr);
	const int index = boxLayout->indexOf(editor);
	boxLayout->removeWidget(editor);
	// The editor's own focus-out may still be on its way: it must not reach a deleted object.
	editor->removeEventFilter(this);
	editor->deleteLater();
	editor = nullptr;
	setFocusPolicy(Qt::NoFocus);
	boxLayout->insertWidget(index, label);
	label->show();
	// The row holds the focus until the editor is gone, then hands it to the list: a row keeping
	// it is made current, and selected, whenever the window is activated again, which takes the
	// selection away from a source added meanwhile.
	setFocus();
	QMetaObject::invokeMethod(
	    tree,
	    [tree = tree, row = QPointer<SourceTreeItem>(this)]() {
		    if (row && row->hasFocus())
			    tree->setFocus();
	    },
	    Qt::QueuedConnection);

	VYNBasic *main = qobject_cast<VYNBasic *>(window());
	if (!main)
		main = VYNBasic::Get();
	if (!save || !sceneitem || !main)
		return;

	if (newName.isEmpty()) {
		InformationBox(main, LocaleText("NoNameEntered.Title"), LocaleText("NoNameEntered.Text"));
		return;
	}
	vyn_source_t *source = vyn_sceneitem_get_source(sceneitem);
	const QString oldName = QString::fromUtf8(vyn_source_get_name(source));
	const QString name = QString::fromUtf8(newName);
	if (name == oldName)
		return;
	VYNSource existing = Adopt(vyn_get_source_by_name(newName.constData()));
	if (existing) {
		InformationBox(main, LocaleText("NameExists.Title"), LocaleText("NameExists.Text"));
		return;
	}

	QSignalBlocker block(this);
	VYNSource sceneSource = main->GetCurrentSceneSource();
	const std::string sceneUuid = sceneSource ? vyn_source_get_uuid(sceneSource) : "";
	const std::string sourceUuid = vyn_source_get_uuid(source);
	auto rename = [main, sceneUuid](const std::string &uuid, const QString &to) {
		VYNSource target = Adopt(vyn_get_source_by_uuid(uuid.c_str()));
		if (!target)
			return;
		vyn_source_set_name(target, to.toUtf8().constData());
		VYNSource scene = Adopt(vyn_get_source_by_uuid(sceneUuid.c_str()));
		if (scene)
			main->SetCurrentScene(scene, true);
	};
	main->UndoStack().add_action(
	    LocaleText("Undo.Rename").arg(name), [rename, oldName](const std::string &uuid) { rename(uuid, oldName); },
	    [rename, name](const std::string &uuid) { rename(uuid, name); }, sourceUuid, sourceUuid, false);

	vyn_source_set_name(source, newName.constData());
	label->setText(name);
}
