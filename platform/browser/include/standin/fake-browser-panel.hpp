#pragma once

#include "standin/fake-browser-widget.hpp"
#include "standin/fake-cookie-store.hpp"

#include <QPointer>

#include <condition_variable>

/* The module's panel: no browser engine, only records. */
class FakeBrowserPanel : public BrowserPanel {
public:
	struct Popup {
		std::string url;
		QObject *owner;
	};

	FakeBrowserPanel();
	~FakeBrowserPanel() override;

	// The newest panel that still exists, or null.
	static FakeBrowserPanel *Last();
	/* Makes the engine's "vyn-browser" module offer a new panel at this version. Whoever takes it
	 * from the module owns it (the front end deletes it at shutdown). The module is absent when
	 * its load is scripted to fail (standin_set_module_load_failures); without a panel it offers
	 * none. */
	static FakeBrowserPanel *Install(int version = 3);

	bool InitBrowser() override;
	void Reserved2() override;
	void WaitForBrowserInit() override;
	BrowserWidget *CreateWidget(QWidget *parent, const std::string &url, BrowserCookieStore *cookie_store) override;
	BrowserCookieStore *CreateCookieStore(const std::string &storage_path, bool persist_session_cookies) override;
	char *GetCookieStorePath(const std::string &storage_path) override;
	void PermitPopupUrl(const std::string &url, QObject *owner) override;
	void OpenAsPopupUrl(const std::string &url, QObject *owner) override;

	/* Controls. With the start held, InitBrowser only begins and WaitForBrowserInit blocks until
	 * FinishInit. */
	void SetHoldInit(bool hold);
	void FinishInit();
	void SetInitialised(bool initialised);
	void SetCreateWidgetFails(bool fails);
	// Answers and mode given to every cookie store made from now on.
	void SetCookieAnswers(std::deque<bool> answers, FakeCookieStore::AnswerMode mode);

	/* Records. */
	int InitCalls() const;
	int WaitCalls() const;
	std::vector<std::shared_ptr<FakeBrowserWidget::Record>> Widgets() const;
	// Widgets still alive, in creation order (null entries for deleted ones).
	std::vector<QPointer<FakeBrowserWidget>> LiveWidgets() const;
	std::vector<std::shared_ptr<FakeCookieStore::Record>> CookieStores() const;
	std::vector<Popup> PermittedPopups() const;
	std::vector<Popup> OpenedPopups() const;

private:
	mutable std::mutex mutex;
	std::condition_variable initDone;
	bool initialised = false;
	bool holdInit = false;
	bool createWidgetFails = false;
	int initCalls = 0;
	int waitCalls = 0;
	std::deque<bool> cookieAnswers;
	FakeCookieStore::AnswerMode answerMode = FakeCookieStore::AnswerMode::Immediately;
	std::vector<std::shared_ptr<FakeBrowserWidget::Record>> widgets;
	std::vector<QPointer<FakeBrowserWidget>> liveWidgets;
	std::vector<std::shared_ptr<FakeCookieStore::Record>> stores;
	std::vector<Popup> permitted;
	std::vector<Popup> opened;
};
