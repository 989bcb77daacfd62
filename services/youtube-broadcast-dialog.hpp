#pragma once

#include "services/youtube-api-wrappers.hpp"
#include "shell/owned-thread.hpp"

#include <QDateTime>
#include <QDialog>
#include <QIcon>
#include <QString>

#include <memory>

class Auth;
class WorkerThread;
class Ui_VYNYoutubeActions;

// The dialog in which the user describes a new YouTube broadcast or picks an existing one before
// streaming; the result goes out through ok.
class VYNYoutubeActions : public QDialog {
	Q_OBJECT
	Q_PROPERTY(QIcon thumbPlaceholder READ GetPlaceholder WRITE SetPlaceholder DESIGNABLE true)

public:
	VYNYoutubeActions(QWidget *parent, Auth *account, bool broadcastAlreadySet);
	~VYNYoutubeActions() override;

	bool IsUsable() const { return usable; }

	QIcon GetPlaceholder() const { return thumbPlaceholder; }
	void SetPlaceholder(const QIcon &icon) { thumbPlaceholder = icon; }

signals:
	void ok(const QString &broadcast_id, const QString &stream_id, const QString &key, bool autostart,
		bool autostop, bool start_now);

public slots:
	void InitBroadcast();
	void ReadyBroadcast();

protected:
	void showEvent(QShowEvent *event) override;

private:
	// Everything an action needs of the form, read on the UI thread before the task starts, so
	// the task touches no widget and no configuration.
	struct ActionInput {
		bool chooseExisting = false;
		bool scheduled = false;
		bool ready = false;
		BroadcastDescription broadcast;
		QDateTime scheduledTime; // local
		QString thumbnailPath;
		QString chosenBroadcastId;
	};

	void RefreshActionButtons();
	void OpenLiveVideosPage();
	void RestoreFormSettings();
	void ShowActionError(QWidget *parent, const QString &text);
	void StoreFormSettings(const BroadcastDescription &broadcast);
	void FillBroadcastFromForm(BroadcastDescription &broadcast);

	void ScheduleChanged(int state);
	void ThumbnailClicked();
	bool TakeThumbnail(const QString &path);
	void ShowPlaceholder();
	void AddListItem(const QString &title, const QString &dateTimeString, const QString &broadcast,
			 const QString &status, bool astart, bool astop);
	void ListFailed(const QString &message, const QString &reason);
	void StopListWorker();

	void RunAction(bool ready);
	// Run on the action task: requests only, through api.
	bool CreateNewBroadcast(ActionInput &input, StreamDescription &stream);
	bool UseChosenBroadcast(const ActionInput &input, StreamDescription &stream);

	QString ErrorText(const char *wrapper) const;
	static QString ErrorText(const char *wrapper, QString message, const QString &reason);
	QString GeneralErrorText() const;

	std::unique_ptr<Ui_VYNYoutubeActions> ui;
	QString chosenBroadcastId;
	bool resultAutoStart = false;
	bool resultAutoStop = false;
	bool usable = false;
	YoutubeApiWrappers *api = nullptr;
	OwnedThread<WorkerThread> listWorker;
	bool broadcastAlreadySet = false;
	QString thumbnailPath;
	QIcon thumbPlaceholder;
};
