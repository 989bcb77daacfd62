/*
 * Keeps a label's text in step with a source's name by connecting three handlers to the source's
 * signals, each handed the label itself as its data pointer. The rename handler updates the text
 * and then passes the news on as a Qt signal, and the remove handler only passes it on. The
 * destroy handler emits first and then drops all three connections.
 */
#include "vyn-source-label.hpp"

#include <QThread>

VYNSourceLabel::VYNSourceLabel(const vyn_source_t *source, QWidget *parent, Qt::WindowFlags flags)
    : QLabel(QString::fromUtf8(vyn_source_get_name(source)), parent, flags),
      renamedSignal(vyn_source_get_signal_handler(source), "rename", &VYNSourceLabel::SourceRenamed, this),
      removedSignal(vyn_source_get_signal_handler(source), "remove", &VYNSourceLabel::SourceRemoved, this),
      destroyedSignal(vyn_source_get_signal_handler(source), "destroy", &VYNSourceLabel::SourceDestroyed, this)
{
}

void VYNSourceLabel::SourceRenamed(void *data, calldata_t *params)
{
	auto *label = static_cast<VYNSourceLabel *>(data);
	const char *name = calldata_get_string(params, "new_name");
	const QString text = QString::fromUtf8(name);

	// A rename may come from any thread; the widget is only touched on its own.
	if (QThread::currentThread() == label->thread())
		label->setText(text);
	else
		QMetaObject::invokeMethod(label, [label, text]() { label->setText(text); });

	// Emitted on the thread that raised the rename, so when that is not the widget's thread the
	// queued setText may still be pending here.
	emit label->Renamed(name);
}

void VYNSourceLabel::SourceRemoved(void *data, calldata_t *)
{
	emit static_cast<VYNSourceLabel *>(data)->Removed();
}

void VYNSourceLabel::SourceDestroyed(void *data, calldata_t *)
{
	auto *label = static_cast<VYNSourceLabel *>(data);
	emit label->Destroyed();

	label->destroyedSignal.Disconnect();
	label->removedSignal.Disconnect();
	label->renamedSignal.Disconnect();
}
