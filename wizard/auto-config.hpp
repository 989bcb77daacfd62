#pragma once

#include <QWizard>

#include <string>

class AutoConfigStreamPage;
class VYNBasic;

// The auto-configuration wizard and the record its pages share: each page reaches it through
// wizard() and reads and writes the members directly.
class AutoConfig : public QWizard {
	Q_OBJECT

	friend class AutoConfigStartPage;
	friend class AutoConfigVideoPage;
	friend class AutoConfigStreamPage;
	friend class AutoConfigTestPage;

public:
	enum class Service {
		Twitch,
		YouTube,
		Other,
	};

	enum class Encoder {
		x264,
		NVENC,
		QSV,
		AMD,
		Apple,
		Stream,
	};

	enum class Quality {
		Stream,
		Small,
	};

	enum class FPSType : int {
		PreferHighFPS,
		PreferHighRes,
		UseCurrent,
		Fps30,
		Fps60,
	};

	enum class Type {
		Streaming = 1,
		Recording = 2,
		VirtualCam = 3,
	};

	enum Page {
		StartPage,
		VideoPage,
		StreamPage,
		TestPage,
	};

	// The parent is the main window, whose outputs stay locked while the wizard exists.
	explicit AutoConfig(QWidget *parent);
	~AutoConfig() override;

	// The simple-output encoder key written to the profile for an encoder choice.
	static const char *SimpleEncoderKey(Encoder encoder);

	// Used by the bandwidth test: whether a Twitch server lies in a region the user chose.
	bool ServerInChosenRegions(const std::string &server) const;

	AutoConfigStreamPage *streamPage = nullptr;

	Service service = Service::Other;
	Quality recordingQuality = Quality::Stream;
	Encoder recordingEncoder = Encoder::Stream;
	Encoder streamingEncoder = Encoder::x264;
	Type type = Type::Streaming;
	FPSType fpsType = FPSType::PreferHighFPS;
	int idealBitrate = 2500;
	int baseCX = 1920;
	int baseCY = 1080;
	int idealCX = 1280;
	int idealCY = 720;
	int idealFPSNum = 60;
	int idealFPSDen = 1;
	std::string serviceName;
	std::string serverName;
	std::string server;
	std::string key;

	bool hardwareAvailable = false;
	bool nvencAvailable = false;
	bool qsvAvailable = false;
	bool amdAvailable = false;
	bool appleAvailable = false;

	int startingBitrate = 2500;
	bool customServer = false;
	bool bandwidthTest = false;
	bool testRegions = true;
	bool twitchAuto = false;
	bool regionUS = true;
	bool regionEU = true;
	bool regionAsia = true;
	bool regionOther = true;
	bool preferHighFPS = false;
	bool preferHardware = false;
	int specificFPSNum = 0;
	int specificFPSDen = 0;

	void done(int result) override;

private:
	void DetectHardwareEncoders();
	void PrefillStreamPage();
	void WriteStreamSettings();
	void WriteOutputAndVideoSettings();

	VYNBasic *main = nullptr;
};
