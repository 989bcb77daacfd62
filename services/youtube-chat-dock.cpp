/*
 * Puts a chat input line and a send button under a browser widget and posts what is typed through
 * the YouTube account. SetWidget builds both hidden and must run before EnableChatInput can show
 * them. Return and the button lead to SendChatMessage, which runs the request in a blocking task
 * and leaves a failure to ShowErrorMessage.
 */
#include "services/youtube-chat-dock.hpp"

#include "main-window/vyn-basic.hpp"
#include "services/youtube-api-wrappers.hpp"
#include "shell/blocking-task.hpp"
#include "shell/line-edit-auto-resize.hpp"
#include "shell/locale-text.hpp"

#include <util/platform.h>

#include <QBoxLayout>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

YoutubeChatDock::YoutubeChatDock(const QString &title) : BrowserDock(title) {}

void YoutubeChatDock::SetWidget(BrowserWidget *widget)
{
	lineEdit = new LineEditAutoResize();
	lineEdit->setVisible(false);
	lineEdit->setMaxLength(200);
	lineEdit->setPlaceholderText(LocaleText("YouTube.Chat.Input.Placeholder"));
	sendButton = new QPushButton(LocaleText("YouTube.Chat.Input.Send"));
	sendButton->setVisible(false);

	chatLayout = new QHBoxLayout();
	chatLayout->setContentsMargins(0, 0, 0, 0);
	chatLayout->addWidget(lineEdit, 1);
	chatLayout->addWidget(sendButton, 0);

	auto *layout = new QVBoxLayout();
	layout->setContentsMargins(0, 0, 0, 0);
	layout->addWidget(widget, 1);
	layout->addLayout(chatLayout);

	auto *widgetContainer = new QWidget(this);
	// Installing the layout makes the container the parent of the line and the button, which were
	// created without one.
	widgetContainer->setLayout(layout);
	setWidget(widgetContainer);

	connect(lineEdit, &LineEditAutoResize::returnPressed, this, &YoutubeChatDock::SendChatMessage);
	connect(sendButton, &QPushButton::pressed, this, &YoutubeChatDock::SendChatMessage);

	KeepBrowser(widget);
}

void YoutubeChatDock::SendChatMessage()
{
	const QString message = lineEdit->toPlainText();
	if (message.isEmpty() || sending)
		return;

	VYNBasic *main = VYNBasic::Get();
	// A copy of the account keeps it alive for the whole send.
	std::shared_ptr<Auth> account = main ? main->Account() : nullptr;
	// Null for no account as well as for one of another service; either way the typed text stays
	// in the line.
	auto *youtube = dynamic_cast<YoutubeApiWrappers *>(account.get());
	if (!youtube)
		return;

	// The worker touches no widget: the line is changed here, before and after it runs, while
	// the UI thread waits for it.
	lineEdit->PostPlainText(QString());
	lineEdit->setPlaceholderText(LocaleText("YouTube.Chat.Input.Sending"));

	const std::string chatId = apiChatId;
	bool sent = false;
	QString error;
	sending = true;
	ExecuteFuncSafeBlock([&] {
		sent = youtube->SendChatMessage(chatId, message);
		// The pause runs inside the task, so sending stays true for those three seconds too.
		if (sent) {
			// The next message goes out no sooner.
			os_sleep_ms(3000);
			return;
		}
		error = youtube->LastErrorMessage();
		youtube->GetTranslatedError(error);
	});
	sending = false;

	// Queued, so the message box opens after this method has returned and the placeholder is back.
	if (!sent)
		QMetaObject::invokeMethod(this, "ShowErrorMessage", Qt::QueuedConnection, Q_ARG(QString, error));
	lineEdit->setPlaceholderText(LocaleText("YouTube.Chat.Input.Placeholder"));
}

void YoutubeChatDock::ShowErrorMessage(const QString &error)
{
	QMessageBox::warning(this, LocaleText("YouTube.Chat.Error.Title"),
			     LocaleText("YouTube.Chat.Error.Text").arg(error));
}

void YoutubeChatDock::EnableChatInput()
{
	// Still null until SetWidget has run; the button is made along with the line, so one check
	// covers both.
	if (!lineEdit)
		return;
	lineEdit->setVisible(true);
	sendButton->setVisible(true);
}
