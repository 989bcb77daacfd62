#pragma once

#include "browser-source-api.hpp"

#include <QImage>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <memory>
#include <mutex>

class QWebEngineView;
struct gs_texture;

// What a browser source shows, read from its settings.
struct BrowserSourceSettings {
	QUrl url;
	int width = 800;
	int height = 600;
	QString css;
	bool shutdownWhenHidden = false;
	bool refreshWhenActive = false;
	PageControlLevel controlLevel = PageControlLevel::ReadStatus;
};

// The latest picture of a page, handed from the UI thread to the graphics thread.
struct BrowserSourceFrame {
	std::mutex mutex;
	QImage image; // premultiplied ARGB32; null while the page is shut down
	bool fresh = false;
	bool gone = false;             // the source is destroyed: no texture is made any more
	gs_texture *texture = nullptr; // graphics thread

	std::atomic<bool> drawn{false};     // set by every draw, taken by the page's visibility check
	std::atomic<bool> pageOpen{false};  // the page is running
	std::atomic<bool> wakeAsked{false}; // a draw asked a shut-down page to open
};

/* The page of one browser source: an offscreen web view drawn into the source's frame at the
 * video frame rate. UI thread. */
class BrowserSourcePage : public QObject {
public:
	explicit BrowserSourcePage(std::shared_ptr<BrowserSourceFrame> frame);
	~BrowserSourcePage() override;

	void Apply(const BrowserSourceSettings &settings);
	// The source is drawn again after its page was shut down.
	void Wake();
	// The source went into the program.
	void Activated();
	void Reload();
	// The widget that takes the page's input; null while the page is shut down.
	QWidget *InputTarget() const;

private:
	void Open();
	void Close();
	void Capture();
	void CheckVisible();

	std::shared_ptr<BrowserSourceFrame> frame;
	BrowserSourceSettings settings;
	QWebEngineView *view = nullptr;
	QTimer captureTimer;
	QTimer visibleTimer;
	QImage buffer;
	bool applied = false;
	bool justOpened = false; // opened in this turn of the event loop
};
