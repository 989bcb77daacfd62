#pragma once

#include <QString>

// Addresses of the streaming services the program knows by name ("scheme://host[:port]", no
// trailing slash), from the build's settings; tests point them elsewhere. Empty means the build
// names none, and whatever hangs on the address is left out.
enum class ServiceAddress {
	// The content-delivery ingest whose custom servers get the live-producer page as key link.
	ProducerIngest,
	// The web host of that same service, which serves the live-producer page.
	ProducerWeb,
};

QString ServiceAddressUrl(ServiceAddress which);
void SetServiceAddressUrl(ServiceAddress which, const QString &url);
// The host part of the address; empty while no address is set.
QString ServiceAddressHost(ServiceAddress which);
