#pragma once

#include "browser-panel.hpp"

#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

/* A cookie store that records what it is asked. Its record outlives the store, so a test can
 * still read it after the front end deleted the store. */
class FakeCookieStore : public BrowserCookieStore {
public:
	enum class AnswerMode {
		Immediately, // inside CheckForCookie, on the caller's thread
		OtherThread, // on a thread of its own, finished before CheckForCookie returns
		Deferred,    // when the test calls AnswerPendingChecks
	};

	struct Record {
		std::string storagePath;
		bool persistSessionCookies = false;
		std::vector<std::pair<std::string, std::string>> deletions;
		int flushes = 0;
		std::vector<std::pair<std::string, std::string>> checks;
		bool destroyed = false;

		// Answers of CheckForCookie in order; false once they run out.
		std::deque<bool> cookieAnswers;
		AnswerMode answerMode = AnswerMode::Immediately;
	};

	FakeCookieStore(std::string storagePath, bool persistSessionCookies);
	~FakeCookieStore() override;

	bool DeleteCookies(const std::string &url_or_domain, const std::string &name_or_path) override;
	void FlushStore() override;
	void CheckForCookie(const std::string &site_url, const std::string &cookie_name,
			    std::function<void(bool)> callback) override;

	std::shared_ptr<Record> GetRecord() const { return record; }
	// Runs the callbacks kept in deferred mode, oldest first.
	void AnswerPendingChecks();

private:
	bool NextAnswer();

	std::shared_ptr<Record> record;
	std::mutex mutex;
	std::vector<std::pair<std::function<void(bool)>, bool>> pending;
};
