#pragma once

#include "wizard/auto-config-test-rules.hpp"

#include <callback/calldata.h>

#include <QPointer>
#include <QWizardPage>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class AutoConfig;
class QFormLayout;
class Ui_AutoConfigTestPage;

// Last page: runs the tests one stage at a time on a worker thread of its own and shows what
// Finish will write. Worker threads reach the page only through its four slots, by name.
class AutoConfigTestPage : public QWizardPage {
	Q_OBJECT

public:
	enum class Stage {
		Starting,
		BandwidthTest,
		StreamEncoder,
		RecordingEncoder,
		Finished,
	};

	explicit AutoConfigTestPage(QWidget *parent = nullptr);
	~AutoConfigTestPage() override;

	void initializePage() override;
	void cleanupPage() override;
	bool isComplete() const override;
	int nextId() const override;

	// Stops a running stage and waits for its thread; safe to call more than once.
	void StopTest();

	static QString EncoderDisplayName(int encoder);

public slots:
	void NextStage();
	void UpdateMessage(QString message);
	void Failure(QString message);
	void Progress(int percentage);

private:
	void StartBandwidthStage();
	void StartStreamEncoderStage();
	void StartRecordingEncoderStage();
	void StartStage(const char *labelKey, void (AutoConfigTestPage::*body)());
	void ShowResults();

	void BandwidthTestThread();
	std::vector<AutoConfigRules::ServerCandidate> CollectServers();

	void StreamEncoderThread();
	void RecordingEncoderThread();
	bool SoftwareEncodingTest();
	bool TrySoftwareResolution(int height, int fpsNum, int fpsDen, bool forced);
	void ChooseHardwareResolution();
	void TryHardwareResolution(int height, int fpsNum, int fpsDen, bool forced);
	void TakeFirstCandidate();
	static void Deactivated(void *data, calldata_t *);

	// Calls a slot of the page from the stage thread.
	void Post(const char *slot);
	void Post(const char *slot, const QString &text);
	void Post(const char *slot, int value);

	AutoConfig *Config() const;

	QPointer<QFormLayout> results;
	std::unique_ptr<Ui_AutoConfigTestPage> ui;
	std::thread testThread;
	std::condition_variable cv;
	std::mutex m;
	bool cancel = false;
	bool started = false;
	Stage stage = Stage::Starting;
	bool softwareTested = false;

	// The resolution ladder in progress (stage thread only).
	struct Ladder;
	Ladder *ladder = nullptr;
};
