#include "services/service-addresses.hpp"

#include <QMutex>
#include <QUrl>

#include <array>

#ifndef VYN_PRODUCER_INGEST_URL
#define VYN_PRODUCER_INGEST_URL ""
#endif
#ifndef VYN_PRODUCER_WEB_URL
#define VYN_PRODUCER_WEB_URL ""
#endif

namespace {

QMutex addressMutex;
std::array<QString, 2> addresses = {QStringLiteral(VYN_PRODUCER_INGEST_URL), QStringLiteral(VYN_PRODUCER_WEB_URL)};

size_t Slot(ServiceAddress which)
{
	return size_t(which);
}

} // namespace

QString ServiceAddressUrl(ServiceAddress which)
{
	QMutexLocker lock(&addressMutex);
	return addresses[Slot(which)];
}

void SetServiceAddressUrl(ServiceAddress which, const QString &url)
{
	QString trimmed = url;
	while (trimmed.endsWith('/'))
		trimmed.chop(1);
	QMutexLocker lock(&addressMutex);
	addresses[Slot(which)] = trimmed;
}

QString ServiceAddressHost(ServiceAddress which)
{
	const QString url = ServiceAddressUrl(which);
	return url.isEmpty() ? QString() : QUrl(url).host();
}
