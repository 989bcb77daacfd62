#pragma once

#include "services/oauth.hpp"

#include <memory>
#include <string>

class QWidget;

// The Restream account: it fetches the stream key and adds the chat, stream-titles and channel
// docks.
class RestreamAuth : public OAuthStreamKey {
	Q_OBJECT

public:
	explicit RestreamAuth(const Def &d) : OAuthStreamKey(d) {}
	~RestreamAuth() override;

	static std::shared_ptr<Auth> Login(QWidget *parent, const std::string &service_name);

	bool GetChannelInfo();

protected:
	void SaveInternal() override;
	bool LoadInternal() override;
	void LoadUI() override;
	bool RetryLogin() override;

private:
	bool uiLoaded = false;
};

void RegisterRestreamAuth();
