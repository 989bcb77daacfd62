#pragma once

#include "services/auth.hpp"

// The Twitch account: it supplies the stream key.
class TwitchAuth : public Auth {
	Q_OBJECT

public:
	explicit TwitchAuth(const Def &d) : Auth(d) {}

protected:
	void SaveInternal() override {}
	bool LoadInternal() override;
};

void RegisterTwitchAuth();
