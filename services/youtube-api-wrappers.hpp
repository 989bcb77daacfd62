#pragma once

#include "services/auth.hpp"

#include <QString>

// A signed-in YouTube account with access to the YouTube Data API.
class YoutubeApiWrappers : public Auth {
	Q_OBJECT

public:
	explicit YoutubeApiWrappers(const Def &d) : Auth(d) {}

	QString GetBroadcastId() const { return broadcastId; }
	// Replaces the message by the translation of the API's last error reason.
	bool GetTranslatedError(QString &message);
	bool StartLatestBroadcast();
	bool StopLatestBroadcast();

	QString lastErrorMessage;
	QString lastErrorReason;

protected:
	void SaveInternal() override {}
	bool LoadInternal() override;

private:
	QString broadcastId;
};

void RegisterYoutubeAuth();
