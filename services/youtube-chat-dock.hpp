#pragma once

#include "services/browser-dock.hpp"

#include <QString>

#include <string>

class LineEditAutoResize;
class QHBoxLayout;
class QPushButton;

// The live chat of the current broadcast, with an input line that posts through the API.
class YoutubeChatDock : public BrowserDock {
	Q_OBJECT

public:
	explicit YoutubeChatDock(const QString &title);

	void SetWidget(BrowserWidget *widget);

	// Read and written on the UI thread; the sending worker reads it while the UI thread waits.
	std::string apiChatId;

	LineEditAutoResize *LineEdit() const { return lineEdit; }
	QPushButton *SendButton() const { return sendButton; }

private slots:
	void SendChatMessage();
	void ShowErrorMessage(const QString &error);
	void EnableChatInput();

private:
	LineEditAutoResize *lineEdit = nullptr;
	QPushButton *sendButton = nullptr;
	QHBoxLayout *chatLayout = nullptr;
	// Return pressed while the UI thread waits for a send must not start a second one.
	bool sending = false;
};
