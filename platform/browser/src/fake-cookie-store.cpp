/*
 * Stands in for a cookie store: it records the calls made to it and answers cookie checks from a
 * queue of prepared results. Depending on the answer mode, a check is answered on the calling
 * thread, on another thread, or only when AnswerPendingChecks is called. Callbacks run outside the
 * mutex, so they may call the store again.
 */
#include "standin/fake-cookie-store.hpp"

#include <thread>

FakeCookieStore::FakeCookieStore(std::string storagePath, bool persistSessionCookies)
    : record(std::make_shared<Record>())
{
	record->storagePath = std::move(storagePath);
	record->persistSessionCookies = persistSessionCookies;
}

FakeCookieStore::~FakeCookieStore()
{
	std::lock_guard lock(mutex);
	record->destroyed = true;
}

bool FakeCookieStore::DeleteCookies(const std::string &url_or_domain, const std::string &name_or_path)
{
	std::lock_guard lock(mutex);
	record->deletions.emplace_back(url_or_domain, name_or_path);
	return true;
}

void FakeCookieStore::FlushStore()
{
	std::lock_guard lock(mutex);
	record->flushes++;
}

// The caller holds the mutex. An empty queue answers false.
bool FakeCookieStore::NextAnswer()
{
	if (record->cookieAnswers.empty())
		return false;
	const bool answer = record->cookieAnswers.front();
	record->cookieAnswers.pop_front();
	return answer;
}

void FakeCookieStore::CheckForCookie(const std::string &site_url, const std::string &cookie_name,
				     std::function<void(bool)> callback)
{
	bool answer;
	AnswerMode mode;
	{
		std::lock_guard lock(mutex);
		record->checks.emplace_back(site_url, cookie_name);
		answer = NextAnswer();
		mode = record->answerMode;
		if (mode == AnswerMode::Deferred) {
			pending.emplace_back(std::move(callback), answer);
			return;
		}
	}
	if (!callback)
		return;
	// Joined at once, so the callback has finished before the check returns and the captured
	// reference stays valid.
	if (mode == AnswerMode::OtherThread)
		std::thread([&callback, answer] { callback(answer); }).join();
	else
		callback(answer);
}

void FakeCookieStore::AnswerPendingChecks()
{
	std::vector<std::pair<std::function<void(bool)>, bool>> answers;
	{
		std::lock_guard lock(mutex);
		// After the swap, a deferred check made by a callback waits for the next call.
		answers.swap(pending);
	}
	for (auto &[callback, answer] : answers)
		if (callback)
			callback(answer);
}
