#pragma once

#include "services/youtube-auth.hpp"

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <thread>

struct ChannelDescription {
	QString id;
	QString title;
};

struct StreamDescription {
	QString id;
	QString name; // the stream key
	QString title;
};

struct CategoryDescription {
	QString id;
	QString title;
};

struct BroadcastDescription {
	QString id;
	QString title;
	QString description;
	QString privacy;
	CategoryDescription category;
	QString latency;
	bool madeForKids = false;
	bool autoStart = false;
	bool autoStop = false;
	bool dvr = false;
	bool scheduleForLater = false;
	QString scheduledStartTime;
	QString projection;
};

// True for the exact name of one of the three YouTube services.
bool IsYouTubeService(const std::string &service);
// True when the main window's current account is a YouTube one.
bool IsYouTubeAccountConnected();

// A signed-in YouTube account and its client of the YouTube Data API. Every operation is
// synchronous and may run on any thread; the members callers share are kept under a lock that no
// exchange holds, so one slow request never holds up another.
class YoutubeApiWrappers : public YoutubeAuth {
	Q_OBJECT

public:
	using json = nlohmann::json;

	explicit YoutubeApiWrappers(const Def &d) : YoutubeAuth(d) {}

	bool TrySendRequest(const char *url, const char *contentType, const std::string &verb, const char *data,
			    json &reply, int64_t *code = nullptr, int dataSize = 0);
	bool RefreshAccessToken();
	bool SendRequest(const char *url, const char *contentType, const std::string &verb, const char *data,
			 json &reply, int dataSize = 0);
	// Replaces the message by the translation of the last error reason when there is one.
	bool GetTranslatedError(QString &message);
	static bool GetTranslatedError(const QString &reason, QString &message);

	bool GetChannelDescription(ChannelDescription &channel);
	bool InsertBroadcast(BroadcastDescription &broadcast);
	bool InsertStream(StreamDescription &stream);
	bool BindStream(const QString &broadcastId, const QString &streamId, json &reply);
	bool GetBroadcastsList(json &reply, const QString &pageToken, const QString &status);
	bool GetVideoCategoriesList(QList<CategoryDescription> &categories);
	bool UpdateVideoSnippet(const QString &videoId, const QString &title, const QString &description,
				const QString &categoryId);
	bool SetVideoThumbnail(const QString &videoId, const QString &path);
	bool FindBroadcast(const QString &id, json &reply);
	bool DisableMonitorStream(const QString &id, json &broadcast);
	bool StartBroadcast(const QString &id);
	bool StopBroadcast(const QString &id);
	bool StartLatestBroadcast();
	bool StopLatestBroadcast();
	void SetBroadcastId(const QString &id);
	QString GetBroadcastId() const;
	bool FindStream(const QString &id, json &reply);
	bool SendChatMessage(const std::string &chatId, const QString &message);

	// The last error of a request made on the calling thread: the broadcast list runs on a
	// thread of its own while the dialog's actions run on others.
	QString LastErrorMessage() const; // also known as lastErrorMessage
	QString LastErrorReason() const;  // also known as lastErrorReason

	// Tokens as an account holds them; tests and the sign-in set them.
	void SetTokens(const std::string &access, const std::string &refresh);
	std::string AccessToken() const;

	// The time-out of a request with a body of this size.
	static int TimeoutSeconds(int dataSize);

private:
	struct LastError {
		QString message, reason;
	};
	std::map<std::thread::id, LastError> lastErrors;

	void ClearLastError();
	void SetLastError(const QString &message, const QString &reason);
	bool Transition(const QString &id, const char *status);

	QString broadcastId;
};

void RegisterYoutubeAuth();
