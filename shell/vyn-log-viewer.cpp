/*
 * Builds the log window in code, fills it from the current log file and then registers it to
 * receive new lines through AddLine. The order matters: registration comes after loading, and the
 * destructor undoes it before anything else. Window geometry and the start-up choice live in one
 * section of the global configuration, which is saved when the box is clicked and when the viewer
 * is destroyed.
 */
#include "shell/vyn-log-viewer.hpp"

#include "shell/global-config.hpp"
#include "shell/log-file.hpp"
#include "shell/vyn-app.hpp"
#include "shell/vyn-plain-text-edit.hpp"
#include "shell/config-save.hpp"

#include <util/base.h>
#include <util/config-file.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const char *kSection = "LogViewer";

QString Tr(const char *key)
{
	return QCoreApplication::translate("VYNLogViewer", key);
}

// The current log file's path; empty when the logs folder cannot be named.
QString CurrentLogPath()
{
	char path[512];
	if (GetUserConfigPath(path, sizeof(path), "vyn-studio/logs") <= 0)
		return QString();
	return QDir(QString::fromUtf8(path)).absolutePath() + "/" + QString::fromUtf8(CurrentLogFileName());
}

} // namespace

VYNLogViewer::VYNLogViewer(QWidget *parent, config_t *global_) : QDialog(parent), global(global_)
{
	// With neither a passed configuration nor an application object, global stays null; the
	// destructor and the start-up slot test for that before they write.
	if (!global && App())
		global = App()->GetGlobalConfig();

	setWindowFlags(windowFlags() & Qt::WindowMaximizeButtonHint);
	// Closing therefore runs the destructor, which saves the geometry, and empties the QPointer
	// that ShowOrRaise tests.
	setAttribute(Qt::WA_DeleteOnClose);

	if (objectName().isEmpty())
		setObjectName("VYNLogViewer");
	resize(805, 300);
	setSizeGripEnabled(true);

	auto *verticalLayout = new QVBoxLayout(this);
	verticalLayout->setObjectName("verticalLayout");
	verticalLayout->setContentsMargins(0, 0, 0, 4);

	textArea = new VYNPlainTextEdit(this, true);
	textArea->setObjectName("textArea");
	textArea->setReadOnly(true);
	verticalLayout->addWidget(textArea);

	auto *buttonLayout = new QHBoxLayout();
	buttonLayout->setObjectName("buttonLayout");
	buttonLayout->setContentsMargins(10, 0, 10, 0);
	verticalLayout->addLayout(buttonLayout);

	showStartup = new QCheckBox(this);
	showStartup->setObjectName("showStartup");
	buttonLayout->addWidget(showStartup);
	buttonLayout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
	openButton = new QPushButton(this);
	openButton->setObjectName("openButton");
	buttonLayout->addWidget(openButton);
	clearButton = new QPushButton(this);
	clearButton->setObjectName("clearButton");
	buttonLayout->addWidget(clearButton);
	closeButton = new QPushButton(this);
	closeButton->setObjectName("closeButton");
	buttonLayout->addWidget(closeButton);

	setWindowTitle(Tr("LogViewer"));
	showStartup->setText(Tr("ShowOnStartup"));
	openButton->setText(Tr("OpenFile"));
	clearButton->setText(Tr("Clear"));
	closeButton->setText(Tr("Close"));

	connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
	// Empties the view only: the log file is untouched, and later lines are added to the emptied
	// text.
	connect(clearButton, &QPushButton::clicked, textArea, &VYNPlainTextEdit::clear);
	// Matches on_openButton_clicked and on_showStartup_clicked to children by object name, so it
	// must run after the widgets are created and named. The close and clear buttons have no such
	// slot and are connected by hand above.
	QMetaObject::connectSlotsByName(this);

	// setChecked does not emit clicked, so showing the stored choice does not write it back.
	showStartup->setChecked(config_get_bool(global, kSection, "ShowLogStartup"));

	// Stored as base64 text by the destructor. With no stored value the window keeps the 805 by
	// 300 size set above.
	const char *geometry = config_get_string(global, kSection, "geometry");
	if (geometry && *geometry)
		restoreGeometry(QByteArray::fromBase64(QByteArray(geometry)));

	LoadCurrentLog();
}

VYNLogViewer::~VYNLogViewer()
{
	// No queued line may reach a viewer that is going.
	ClearOpenLogViewer(this);
	if (global) {
		config_set_string(global, kSection, "geometry", saveGeometry().toBase64().constData());
		SaveGlobal();
	}
}

VYNLogViewer *VYNLogViewer::ShowOrRaise(QPointer<VYNLogViewer> &viewer, config_t *global)
{
	// The pointer is also null after an earlier viewer was closed, since that one deleted itself.
	// The configuration argument counts only when a viewer is created here.
	if (!viewer)
		viewer = new VYNLogViewer(nullptr, global);
	viewer->show();
	// Clears only the minimized bit, so a maximized viewer comes back maximized.
	viewer->setWindowState((viewer->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
	viewer->activateWindow();
	viewer->raise();
	return viewer;
}

void VYNLogViewer::LoadCurrentLog()
{
	const QString path = CurrentLogPath();
	QFile file(path);
	// If the file cannot be opened the view starts empty, but the viewer is still registered below
	// and shows lines logged from then on.
	if (!path.isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
		QTextCursor cursor(textArea->document());
		cursor.movePosition(QTextCursor::End);
		// One edit block for the whole file, so the document is laid out once and not after each
		// line.
		cursor.beginEditBlock();
		QTextStream in(&file);
		while (!in.atEnd()) {
			cursor.insertText(in.readLine());
			// Leaves an empty block at the end, where the next line starts; AddLine keeps the same
			// rule.
			cursor.insertBlock();
		}
		cursor.endEditBlock();
		file.close();
	}

	QScrollBar *scroll = textArea->verticalScrollBar();
	scroll->setValue(scroll->maximum());

	// Comes last because from here on lines can arrive through AddLine, and they belong below the
	// file's text.
	SetOpenLogViewer(this);
}

void VYNLogViewer::AddLine(int type, QString text)
{
	// The line is inserted as HTML, so a "<" in a message must be escaped to be shown and not read
	// as a tag.
	const QString escaped = text.toHtmlEscaped();
	QString html;
	switch (type) {
	case LOG_ERROR:
		html = QStringLiteral("<font color=\"#c00000\">%1</font>").arg(escaped);
		break;
	case LOG_WARNING:
		html = QStringLiteral("<font color=\"#c08000\">%1</font>").arg(escaped);
		break;
	default:
		html = QStringLiteral("<font>%1</font>").arg(escaped);
	}

	QScrollBar *scroll = textArea->verticalScrollBar();
	// Measured before the insertion, which raises the maximum. Within 10 steps of the end counts
	// as following: with a maximum of 200, a value of 195 follows the new line, while 150 leaves
	// the reader in place.
	const bool atBottom = scroll->value() >= scroll->maximum() - 10;
	if (atBottom)
		scroll->setValue(scroll->maximum());

	QTextCursor cursor(textArea->document());
	cursor.movePosition(QTextCursor::End);
	cursor.beginEditBlock();
	cursor.insertHtml(html);
	cursor.insertBlock();
	cursor.endEditBlock();

	// The maximum has grown by the new line, so the view is moved to the end again.
	if (atBottom)
		scroll->setValue(scroll->maximum());
}

void VYNLogViewer::on_openButton_clicked()
{
	char path[512];
	if (GetUserConfigPath(path, sizeof(path), "vyn-studio/logs") <= 0)
		return;
	const QString file = QString::fromUtf8(path) + "/" + QString::fromUtf8(CurrentLogFileName());
	// Hands the file to the program the desktop has set for its type.
	QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void VYNLogViewer::on_showStartup_clicked(bool checked)
{
	if (!global)
		return;
	config_set_bool(global, kSection, "ShowLogStartup", checked);
	SaveGlobal();
}

void VYNLogViewer::SaveGlobal()
{
	SaveConfig(global, "global.ini");
}
