#pragma once

#include <vyn-frontend-api.h>

#include <QObject>
#include <QString>
#include <QVariant>

// What a browser source's page may do through its script object, each level allowing all below it.
enum class PageControlLevel {
	None = 0,   // no script object at all
	ReadStatus, // output states and their events
	ReadUser,   // scenes, transitions and the scene collection
	Basic,      // save the replay buffer
	Advanced,   // change scenes and transitions, start and stop the replay buffer and virtual camera
	Full,       // start and stop streaming and recording
};

PageControlLevel PageControlLevelFrom(long long value);

/* The object behind a page's `window.vynstudio`. Every call checks the level itself, since the
 * page can reach this object's channel without the wrapper script. UI thread. */
class BrowserSourceApi : public QObject {
	Q_OBJECT

public:
	explicit BrowserSourceApi(PageControlLevel level, QObject *parent = nullptr);
	~BrowserSourceApi() override;

	// The script that gives the page its object; empty for a page without access.
	static QString PageScript(PageControlLevel level);

	Q_INVOKABLE int getControlLevel();
	Q_INVOKABLE QVariant getStatus();
	Q_INVOKABLE QVariant getCurrentScene();
	Q_INVOKABLE QVariant getScenes();
	Q_INVOKABLE QVariant getCurrentTransition();
	Q_INVOKABLE QVariant getTransitions();
	Q_INVOKABLE QVariant getSceneCollection();
	Q_INVOKABLE void saveReplayBuffer();
	Q_INVOKABLE void startReplayBuffer();
	Q_INVOKABLE void stopReplayBuffer();
	Q_INVOKABLE void startVirtualcam();
	Q_INVOKABLE void stopVirtualcam();
	Q_INVOKABLE void setCurrentScene(const QString &name);
	Q_INVOKABLE void setCurrentTransition(const QString &name);
	Q_INVOKABLE void startStreaming();
	Q_INVOKABLE void stopStreaming();
	Q_INVOKABLE void startRecording();
	Q_INVOKABLE void stopRecording();
	Q_INVOKABLE void pauseRecording();
	Q_INVOKABLE void unpauseRecording();

signals:
	// A studio event the page may see, by its name in the page ("vynSceneChanged", ...).
	void studioEvent(const QString &name, const QVariant &detail);

private:
	bool Allows(PageControlLevel needed, const char *what) const;
	static void OnEvent(vyn_frontend_event event, void *self);

	PageControlLevel level;
};
