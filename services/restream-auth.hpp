#pragma once

#include "services/auth.hpp"

// The Restream account: it supplies the stream key.
class RestreamAuth : public Auth {
	Q_OBJECT

public:
	explicit RestreamAuth(const Def &d) : Auth(d) {}

protected:
	void SaveInternal() override {}
	bool LoadInternal() override;
};

void RegisterRestreamAuth();
