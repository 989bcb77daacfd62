#pragma once

#include "services/oauth.hpp"

#include <QPointer>
#include <QString>

#include <memory>
#include <mutex>
#include <string>

class QWidget;
class YoutubeChatDock;

// The account behind the three YouTube services. It signs in through the system browser and a
// loopback redirect; once its panel is loaded it adds the chat dock. Every YouTube account object
// is a YoutubeApiWrappers.
class YoutubeAuth : public OAuthStreamKey {
	Q_OBJECT

public:
	explicit YoutubeAuth(const Def &d);
	~YoutubeAuth() override;

	static std::shared_ptr<Auth> Login(QWidget *parent, const std::string &service);

	// Adds the chat dock once.
	void LoadUI() override;

	// Both are safe from any thread: the dock is changed on the UI thread, and not at all once it
	// is gone.
	void SetChatId(const QString &videoId, const std::string &chatId);
	void ResetChat();

	YoutubeChatDock *ChatDock() const;

	void ForgetTokens() override;

	// Addresses of the sign-in and the chat pages on the hosts in force.
	static std::string AuthorisationPage();
	static std::string TokenEndpoint();
	static std::string Scope();
	static std::string ChatPlaceholderPage();
	static std::string LiveChatPage(const QString &videoId);

protected:
	void SaveInternal() override;
	bool LoadInternal() override;
	bool RetryLogin() override { return true; }

	// Guards the members the API client's callers share across threads: the tokens here, the
	// broadcast id and the last error in the client.
	mutable std::mutex memberMutex;

private:
	bool uiLoaded = false;
	const std::string section = "YouTube";
	QPointer<YoutubeChatDock> chat;
};

// The value as it may stand in a URL query: the bytes that would end or change a value ('&', '=',
// '+', '#', '%', blanks and what a URL cannot hold) percent-encoded, every other byte as it is.
std::string YouTubeQueryValue(const std::string &value);
