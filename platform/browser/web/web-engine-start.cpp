#include "web-engine-start.hpp"

#include <util/base.h>

#include <QFile>
#include <QGuiApplication>

#include <mutex>

#include <unistd.h>

namespace {

// The page sandbox needs an unprivileged user and user namespaces; as root it refuses to start.
bool SandboxCanRun()
{
	if (geteuid() == 0)
		return false;
	QFile limit(QStringLiteral("/proc/sys/user/max_user_namespaces"));
	if (limit.open(QIODevice::ReadOnly) && limit.readAll().trimmed() == "0")
		return false;
	return true;
}

void AddChromiumFlag(const QByteArray &flag)
{
	QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
	if (flags.split(' ').contains(flag))
		return;
	qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? flag : flags + ' ' + flag);
}

} // namespace

void PrepareWebEngine()
{
	static std::once_flag once;
	std::call_once(once, [] {
		if (!SandboxCanRun() && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
			qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
			blog(LOG_INFO, "[browser] The page sandbox cannot run for this user; pages run without it");
		}
		// Without a window system there is no GPU to draw with.
		if (QGuiApplication::platformName() == QLatin1String("offscreen"))
			AddChromiumFlag("--disable-gpu");
	});
}
