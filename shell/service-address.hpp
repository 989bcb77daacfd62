#pragma once

#include <QString>

class QAction;
class QLabel;

// The web services the build may name an address for (all empty by default).
enum class ServiceAddress { WebSite, SourceRepository, UpdateHost };

bool IsServiceAddressSet(ServiceAddress service);
// Why an entry of that service is not available: "This build has no address for ...".
QString MissingServiceAddressText(ServiceAddress service);

// An entry whose service has no address is disabled and says why in its tool tip and status tip,
// so it neither does nothing silently nor sends a request that can only fail. Returns whether the
// address is set; the entry is left as it is then.
bool ApplyServiceAddress(QAction *action, ServiceAddress service);
// A label that would link to the service shows its text without the link instead, greyed.
bool ApplyServiceAddress(QLabel *label, ServiceAddress service, const QString &text);
