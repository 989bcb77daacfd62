#include "services/youtube-api-wrappers.hpp"

#include "services/oauth.hpp"
#include "shell/app-locale.hpp"

#include <memory>

bool YoutubeApiWrappers::LoadInternal()
{
	firstLoad = false;
	return false;
}

bool YoutubeApiWrappers::GetTranslatedError(QString &message)
{
	if (lastErrorReason.isEmpty())
		return false;
	std::string key = "YouTube.Errors." + lastErrorReason.toStdString();
	const char *text = nullptr;
	AppLocale *locale = AppLocale::Current();
	if (!locale || !locale->Find(key.c_str(), &text))
		return false;
	message = QString::fromUtf8(text);
	return true;
}

bool YoutubeApiWrappers::StartLatestBroadcast()
{
	lastErrorMessage = QStringLiteral("No broadcast is prepared");
	return false;
}

bool YoutubeApiWrappers::StopLatestBroadcast()
{
	lastErrorMessage = QStringLiteral("No broadcast is prepared");
	return false;
}

void RegisterYoutubeAuth()
{
	for (const Auth::Def &def : youtubeServices)
		OAuth::RegisterOAuth(
		    def, [def] { return std::make_shared<YoutubeApiWrappers>(def); }, nullptr, [] {});
}
