/*
 * Maps each service to its configured address and to the text explaining a missing one. The two
 * ApplyServiceAddress overloads check the address first and change their entry only when it is
 * empty.
 */
#include "shell/service-address.hpp"

#include "shell/locale-text.hpp"
#include "shell/signed-update-file.hpp"
#include "shell/web-addresses.hpp"

#include <QAction>
#include <QLabel>

bool IsServiceAddressSet(ServiceAddress service)
{
	switch (service) {
	case ServiceAddress::WebSite:
		return !WebSiteUrl().isEmpty();
	case ServiceAddress::SourceRepository:
		return !SourceRepositoryUrl().isEmpty();
	case ServiceAddress::UpdateHost:
		return !UpdateServiceUrl().empty();
	}
	// Reached only for a value outside the enum, which counts as not set.
	return false;
}

QString MissingServiceAddressText(ServiceAddress service)
{
	switch (service) {
	case ServiceAddress::WebSite:
		return LocaleText("ServiceAddress.WebSite.Missing");
	case ServiceAddress::SourceRepository:
		return LocaleText("ServiceAddress.SourceRepository.Missing");
	case ServiceAddress::UpdateHost:
		return LocaleText("ServiceAddress.UpdateHost.Missing");
	}
	return QString();
}

bool ApplyServiceAddress(QAction *action, ServiceAddress service)
{
	// An action disabled earlier is not enabled again here.
	if (IsServiceAddressSet(service))
		return true;
	const QString reason = MissingServiceAddressText(service);
	action->setEnabled(false);
	action->setToolTip(reason);
	action->setStatusTip(reason);
	return false;
}

bool ApplyServiceAddress(QLabel *label, ServiceAddress service, const QString &text)
{
	if (IsServiceAddressSet(service))
		return true;
	// Plain text shows any markup in text literally, so no link can appear.
	label->setTextFormat(Qt::PlainText);
	// Two no-break spaces indent the text.
	label->setText(QStringLiteral("\u00a0\u00a0") + text);
	label->setEnabled(false);
	label->setToolTip(MissingServiceAddressText(service));
	return false;
}
