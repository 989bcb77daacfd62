// The stream page: the service list, the servers of a listed service, custom servers and WHIP
// endpoints, the stream protocol, the key and help links, and loading and saving the page.
#include "main-window/vyn-basic.hpp"
#include "services/auth.hpp"
#include "services/service-addresses.hpp"
#include "settings/page-helpers.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/base.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn-hotkeys.h>
#include <vyn-output.h>
#include <vyn-properties.h>
#include <vyn-service.h>
#include <vyn.h>

#include <QAbstractItemView>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <algorithm>
#include <memory>

namespace {

struct PropertiesDeleter {
	void operator()(vyn_properties_t *props) const { vyn_properties_destroy(props); }
};
using Properties = std::unique_ptr<vyn_properties_t, PropertiesDeleter>;

// The "rtmp_common" properties after the engine has filled them in for one service name: its
// servers, protocol and links.
struct ServiceQuery {
	Properties props;
	VYNData settings;

	// Setting the name alone fills in nothing; reporting the property as modified makes the engine
	// write that service's data into settings. Without the rtmp_common properties the settings
	// keep just the name, so Text finds no links or protocol and Get gives null.
	explicit ServiceQuery(const QString &service)
	    : props(vyn_get_service_properties("rtmp_common")), settings(Adopt(vyn_data_create()))
	{
		vyn_data_set_string(settings, "service", service.toUtf8().constData());
		if (vyn_property_t *prop = props ? vyn_properties_get(props.get(), "service") : nullptr)
			vyn_property_modified(prop, settings);
	}

	QString Text(const char *key) const { return QString::fromUtf8(vyn_data_get_string(settings, key)); }
	// The property belongs to props and is valid only while this query lives.
	vyn_property_t *Get(const char *name) const { return props ? vyn_properties_get(props.get(), name) : nullptr; }
};

bool IsYouTubeServiceName(const std::string &service)
{
	return std::any_of(youtubeServices.begin(), youtubeServices.end(),
			   [&service](const Auth::Def &def) { return def.service == service; });
}

const char *ServiceType(VYNBasicSettings::ServiceEntryKind kind)
{
	switch (kind) {
	case VYNBasicSettings::Custom:
		return "rtmp_custom";
	case VYNBasicSettings::Whip:
		return "whip_custom";
	default:
		return "rtmp_common";
	}
}

} // namespace

// Listed services are added without item data, and an absent value converts to 0, so the
// enumerator with value 0 must stand for a listed service and none of Custom, Whip or ShowAll may
// take it.
VYNBasicSettings::ServiceEntryKind VYNBasicSettings::CurrentServiceKind() const
{
	return ServiceEntryKind(ui->service->currentData().toInt());
}

void VYNBasicSettings::SetUpStreamPage()
{
	for (QWidget *widget :
	     {static_cast<QWidget *>(ui->connectAccount2), static_cast<QWidget *>(ui->disconnectAccount),
	      static_cast<QWidget *>(ui->bandwidthTestEnable), static_cast<QWidget *>(ui->twitchAddonDropdown),
	      static_cast<QWidget *>(ui->twitchAddonLabel), static_cast<QWidget *>(ui->connectedAccountLabel),
	      static_cast<QWidget *>(ui->connectedAccountText)})
		widget->hide();

	// The gap is split between the layout above and the pages below: a spacing of 10 gives 5 to
	// each.
	const int half = ui->topStreamLayout->verticalSpacing() / 2;
	SetLayoutEdgeMargin(ui->topStreamLayout, Qt::BottomEdge, half);
	SetLayoutEdgeMargin(ui->loginPageLayout, Qt::TopEdge, half);
	SetLayoutEdgeMargin(ui->streamkeyPageLayout, Qt::TopEdge, half);

	LoadServices(false);

	// The item index is what AddonChoice stores, from 0 for None to 3 for Both, so reordering
	// these would change the meaning of saved profiles.
	for (const char *key : {"Basic.Settings.Stream.TTVAddon.None", "Basic.Settings.Stream.TTVAddon.BTTV",
				"Basic.Settings.Stream.TTVAddon.FFZ", "Basic.Settings.Stream.TTVAddon.Both"})
		ui->twitchAddonDropdown->addItem(LocaleText(key));

	// clicked comes from the user alone, while toggled also follows the setChecked in
	// LoadStream1Settings. Loading therefore does not bring up the warning, but a changed state
	// still updates the limits.
	connect(ui->ignoreRecommended, &QCheckBox::clicked, this, &VYNBasicSettings::DisplayEnforceWarning);
	connect(ui->ignoreRecommended, &QCheckBox::toggled, this, &VYNBasicSettings::UpdateResFPSLimits);
}

void VYNBasicSettings::LoadServices(bool showAll)
{
	Properties props(vyn_get_service_properties("rtmp_common"));
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_bool(settings, "show_all", showAll);
	if (vyn_property_t *prop = props ? vyn_properties_get(props.get(), "show_all") : nullptr)
		vyn_property_modified(prop, settings);

	// The accepted entry moves in the new list; a refused change must find it again.
	const QString acceptedText = acceptedServiceIndex > 0 ? ui->service->itemText(acceptedServiceIndex) : QString();

	// Signals stay blocked during the rebuild, or clear() and the selections below would run
	// on_service_currentIndexChanged on a list that is not finished.
	const bool wasBlocked = ui->service->blockSignals(true);
	ui->service->clear();

	QStringList names;
	vyn_property_t *list = props ? vyn_properties_get(props.get(), "service") : nullptr;
	const size_t count = list ? vyn_property_list_item_count(list) : 0;
	for (size_t i = 0; i < count; i++)
		names << QString::fromUtf8(vyn_property_list_item_string(list, i));
	// The short list keeps the order of the catalogue; only the full one is sorted, without regard
	// to case.
	if (showAll)
		std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
			return QString::compare(a, b, Qt::CaseInsensitive) < 0;
		});
	for (const QString &name : names)
		ui->service->addItem(name);

	if (vyn_is_output_protocol_registered("WHIP"))
		ui->service->addItem(LocaleText("WHIP"), int(Whip));
	if (!showAll)
		ui->service->addItem(LocaleText("Basic.AutoConfig.StreamPage.Service.ShowAll"), int(ShowAll));
	// This goes in last, at index 0, so the custom entry has that index in the short and the full
	// list; other methods compare the index with 0 to recognise it.
	ui->service->insertItem(0, LocaleText("Basic.AutoConfig.StreamPage.Service.Custom"), int(Custom));

	// lastServiceName still holds the service shown before the user picked the show-all entry, as
	// that choice returns before UpdateServerList records a name.
	if (!lastServiceName.isEmpty()) {
		const int index = ui->service->findText(lastServiceName, Qt::MatchExactly | Qt::MatchCaseSensitive);
		if (index != -1)
			ui->service->setCurrentIndex(index);
	}
	// If the accepted service moves from index 3 to 40, the number follows its text. Index 0 needs
	// no search, since the custom entry does not move.
	if (!acceptedText.isEmpty()) {
		const int index = ui->service->findText(acceptedText, Qt::MatchExactly | Qt::MatchCaseSensitive);
		if (index != -1)
			acceptedServiceIndex = index;
	}

	ui->service->blockSignals(wasBlocked);
}

// Shows the saved service on the page. The order counts: the selection comes first, the server
// list is built from it, and the key is filled in before RefreshServiceWidgets, because
// ResetServiceFields picks its page by whether the key field is empty.
void VYNBasicSettings::LoadStream1Settings()
{
	config_t *profile = mainWindow->Config();
	const bool ignoreRecommendedState = config_get_bool(profile, "Stream1", "IgnoreRecommended");

	vyn_service_t *service = mainWindow->GetService();
	const QString type = QString::fromUtf8(vyn_service_get_type(service));

	// With the page marked as loading, CheckServiceCodecs returns at once and
	// AdoptConnectedAccount does not mark the page as changed.
	PageLoading loading(pagesLoading);

	VYNData settings = Adopt(vyn_service_get_settings(service));
	const QString serviceName = QString::fromUtf8(vyn_data_get_string(settings, "service"));
	const QString server = QString::fromUtf8(vyn_data_get_string(settings, "server"));
	const QString key = QString::fromUtf8(vyn_data_get_string(settings, "key"));
	streamProtocol = QString::fromUtf8(vyn_service_get_protocol(service));
	const QString bearerToken = QString::fromUtf8(vyn_data_get_string(settings, "bearer_token"));

	if (type == "rtmp_custom" || type == "whip_custom")
		ui->customServer->setText(server);

	if (type == "rtmp_custom") {
		// While loading, the change handler does not record an accepted choice, so the accepted
		// index and address are set by hand, as is the index in the other branch.
		ui->service->setCurrentIndex(0);
		acceptedServiceIndex = 0;
		acceptedCustomServer = ui->customServer->text();
		ui->authUsername->setText(QString::fromUtf8(vyn_data_get_string(settings, "username")));
		ui->authPw->setText(QString::fromUtf8(vyn_data_get_string(settings, "password")));
		ui->useAuth->setChecked(vyn_data_get_bool(settings, "use_auth"));
	} else {
		// A WHIP service also takes this path; SaveStream1Settings stores it under the name WHIP,
		// and it is looked up by that text.
		int index = ui->service->findText(serviceName, Qt::MatchExactly | Qt::MatchCaseSensitive);
		if (index == -1) {
			// Keep a saved service the catalogue no longer lists, so that it survives a save.
			if (!serviceName.isEmpty())
				ui->service->insertItem(1, serviceName);
			index = 1;
		}
		ui->service->setCurrentIndex(index);
		acceptedServiceIndex = index;
		ui->bandwidthTestEnable->setChecked(vyn_data_get_bool(settings, "bwtest"));
		ui->twitchAddonDropdown->setCurrentIndex(int(config_get_int(profile, "Twitch", "AddonChoice")));
	}

	UpdateServerList();

	if (type == "rtmp_common") {
		// The saved address is matched by item data, not by label. One the list lacks is added on
		// top, so that a later save does not swap it for another; with no saved address the first
		// server is taken.
		int index = ui->server->findData(server, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
		if (index == -1) {
			if (!server.isEmpty())
				ui->server->insertItem(0, server, server);
			index = 0;
		}
		ui->server->setCurrentIndex(index);
	}

	ui->key->setText(type == "whip_custom" ? bearerToken : key);

	// A service saved without a protocol (or never saved) would otherwise be saved with none
	// when the selection does not change.
	if (streamProtocol.isEmpty())
		streamProtocol = DetectStreamProtocol();

	RefreshServiceWidgets(true);
	UpdateKeyLink();
	UpdateMoreInfoLink();
	UpdateVodTrackWidgets();
	UpdateRecommendationsText();

	ui->streamPage->setEnabled(!vyn_frontend_streaming_active());
	ui->ignoreRecommended->setChecked(ignoreRecommendedState);

	// Queued, so that it runs from the event loop after this method has returned and the loading
	// guard is gone.
	QMetaObject::invokeMethod(this, "UpdateResFPSLimits", Qt::QueuedConnection);
}

// Rebuilds the servers and records the service name in lastServiceName. RefreshServiceWidgets
// compares against that name, so the change handler has to call it before this.
void VYNBasicSettings::UpdateServerList()
{
	lastServiceName = ui->service->currentText();
	ServiceQuery query(lastServiceName);
	ui->server->clear();

	vyn_property_t *list = query.Get("server");
	const size_t count = list ? vyn_property_list_item_count(list) : 0;
	for (size_t i = 0; i < count; i++)
		ui->server->addItem(QString::fromUtf8(vyn_property_list_item_name(list, i)),
				    QString::fromUtf8(vyn_property_list_item_string(list, i)));
}

// Sets the page up for the selected entry. The fields are reset only when asked or when the
// service name differs from lastServiceName; an account that fits is then shown on top of that
// state.
void VYNBasicSettings::RefreshServiceWidgets(bool resetFields)
{
	const std::string service = ui->service->currentText().toStdString();
	const ServiceEntryKind kind = CurrentServiceKind();

	ui->disconnectAccount->hide();
	ui->bandwidthTestEnable->hide();
	ui->twitchAddonDropdown->hide();
	ui->twitchAddonLabel->hide();

	if (resetFields || lastServiceName.toStdString() != service)
		ResetServiceFields(ui.get(), service, pagesLoading);

	const bool custom = kind == Custom;
	for (QWidget *widget : {static_cast<QWidget *>(ui->useAuth), static_cast<QWidget *>(ui->authUsernameLabel),
				static_cast<QWidget *>(ui->authUsername), static_cast<QWidget *>(ui->authPwLabel),
				static_cast<QWidget *>(ui->authPwWidget)})
		widget->setVisible(custom);

	if (custom || kind == Whip) {
		// The address row belongs to the key page for typed servers.
		QFormLayout *layout = ui->streamkeyPageLayout;
		// row ends as -1 when the address row is not in this layout. It is then inserted as the
		// second row, or as the first if the layout is empty; a repeated call finds it and adds
		// nothing.
		int row = -1;
		QFormLayout::ItemRole role;
		layout->getWidgetPosition(ui->serverStackedWidget, &row, &role);
		if (row == -1)
			layout->insertRow(std::min(1, layout->rowCount()), ui->serverLabel, ui->serverStackedWidget);
		ui->serverStackedWidget->setCurrentIndex(1);
		ui->serverStackedWidget->show();
		ui->serverLabel->show();
		// The loop above showed all sign-in fields; for a custom server this hides the name and
		// password again if useAuth is off.
		on_useAuth_toggled();
	} else {
		ui->serverStackedWidget->setCurrentIndex(0);
	}

	// An account of another service must not be shown or saved with this one, so streamAuth starts
	// empty and is set only on a match.
	streamAuth.reset();
	const std::shared_ptr<Auth> &account = mainWindow->Account();
	// The account's service name need only occur within the entry's text. The YouTube entries
	// count as one service, so an account made under one of them fits the others.
	if (account && (service.find(account->service()) != std::string::npos ||
			(IsYouTubeServiceName(account->service()) && IsYouTubeServiceName(service)))) {
		streamAuth = account;
		AdoptConnectedAccount();
	}
}

void VYNBasicSettings::UpdateKeyLink()
{
	const QString serviceName = ui->service->currentText();
	const QString customServer = ui->customServer->text().trimmed();
	const ServiceEntryKind kind = CurrentServiceKind();

	QString link = ServiceQuery(serviceName).Text("stream_key_link");

	const QString producerHost = QString::fromStdString(ServiceHostName(ServiceHost::ProducerIngest));
	const QString producerPage =
	    QString::fromStdString(ServiceAddress(ServiceHost::ProducerWeb, "/live/producer?ref=VYN"));
	// contains() is true for an empty string, so without the check on producerHost every custom
	// server would get the producer page.
	if (kind == Custom && !producerHost.isEmpty() && !producerPage.isEmpty() && customServer.contains(producerHost))
		link = producerPage;

	if (serviceName == "Dacast") {
		ui->streamKeyLabel->setText(LocaleText("Basic.AutoConfig.StreamPage.EncoderKey"));
		ui->streamKeyLabel->setToolTip(QString());
	} else if (kind == Whip) {
		ui->streamKeyLabel->setText(LocaleText("Basic.AutoConfig.StreamPage.BearerToken"));
		ui->streamKeyLabel->setToolTip(QString());
	} else if (kind == Custom) {
		ui->streamKeyLabel->setText(HelpLabelText("Basic.AutoConfig.StreamPage.StreamKey"));
		ui->streamKeyLabel->setToolTip(LocaleText("Basic.AutoConfig.StreamPage.StreamKey.ToolTip"));
		ui->authUsernameLabel->setText(HelpLabelText("Basic.Settings.Stream.Custom.Username"));
		ui->authUsernameLabel->setToolTip(LocaleText("Basic.Settings.Stream.Custom.Username.ToolTip"));
		ui->authPwLabel->setText(HelpLabelText("Basic.Settings.Stream.Custom.Password"));
		ui->authPwLabel->setToolTip(LocaleText("Basic.Settings.Stream.Custom.Password.ToolTip"));
	} else {
		ui->streamKeyLabel->setText(LocaleText("Basic.AutoConfig.StreamPage.StreamKey"));
		ui->streamKeyLabel->setToolTip(QString());
	}

	if (link.isEmpty()) {
		ui->getStreamKeyButton->hide();
	} else {
		ui->getStreamKeyButton->setTargetUrl(QUrl(link));
		ui->getStreamKeyButton->show();
	}
}

void VYNBasicSettings::UpdateMoreInfoLink()
{
	const ServiceEntryKind kind = CurrentServiceKind();
	if (kind == Custom || kind == Whip) {
		ui->moreInfoButton->hide();
		return;
	}
	const QString link = ServiceQuery(ui->service->currentText()).Text("more_info_link");
	if (link.isEmpty()) {
		ui->moreInfoButton->hide();
	} else {
		ui->moreInfoButton->setTargetUrl(QUrl(link));
		ui->moreInfoButton->show();
	}
}

QString VYNBasicSettings::DetectStreamProtocol()
{
	if (CurrentServiceKind() == Custom) {
		// The untrimmed text: a server the output would not recognise either stays RTMP.
		const QString server = ui->customServer->text();
		if (server.isEmpty())
			return QStringLiteral("RTMP");
		if (vyn_is_output_protocol_registered("RTMPS") && server.startsWith("rtmps://"))
			return QStringLiteral("RTMPS");
		if (server.startsWith("ftl://"))
			return QStringLiteral("FTL");
		if (server.startsWith("srt://"))
			return QStringLiteral("SRT");
		if (server.startsWith("rist://"))
			return QStringLiteral("RIST");
		return QStringLiteral("RTMP");
	}
	const QString protocol = ServiceQuery(ui->service->currentText()).Text("protocol");
	return protocol.isEmpty() ? QStringLiteral("RTMP") : protocol;
}

// Builds a throwaway service from the widgets as they stand, for checks that need the engine's
// view of unsaved choices. Its settings carry only the service name, the server and the key or
// token, and the main window's service is not replaced.
VYNService VYNBasicSettings::SpawnTempService()
{
	const ServiceEntryKind kind = CurrentServiceKind();
	VYNData settings = Adopt(vyn_data_create());
	if (kind == Custom || kind == Whip) {
		vyn_data_set_string(settings, "server", ui->customServer->text().trimmed().toUtf8().constData());
	} else {
		vyn_data_set_string(settings, "service", ui->service->currentText().toUtf8().constData());
		vyn_data_set_string(settings, "server", ui->server->currentData().toString().toUtf8().constData());
	}
	vyn_data_set_string(settings, kind == Whip ? "bearer_token" : "key", ui->key->text().toUtf8().constData());

	return VYNService(Adopt(vyn_service_create(ServiceType(kind), "temp_service", settings, nullptr)));
}

VYNService VYNBasicSettings::CurrentStreamService()
{
	if (stream1Modified)
		return SpawnTempService();
	return VYNService(mainWindow->GetService());
}

void VYNBasicSettings::on_service_currentIndexChanged(int index)
{
	// ShowAll is a command, not a service: the list is refilled and the earlier service selected
	// again with signals blocked, so the rest of the page needs no update.
	if (CurrentServiceKind() == ShowAll) {
		LoadServices(true);
		ui->service->hidePopup();
		return;
	}

	RefreshServiceWidgets(false);
	UpdateMoreInfoLink();
	UpdateServerList();
	UpdateKeyLink();
	UpdateRecommendationsText();
	UpdateVodTrackWidgets();

	// CheckServiceCodecs reads streamProtocol, so it is updated before the check.
	streamProtocol = DetectStreamProtocol();
	UpdateNetworkOptionsForProtocol();

	// A refusal in either check leaves the accepted index as it was, and the limits are not
	// checked once the codecs were refused.
	if (!CheckServiceCodecs() || !UpdateResFPSLimits())
		return;

	acceptedServiceIndex = index;
	if (index == 0)
		acceptedCustomServer = ui->customServer->text();
}

void VYNBasicSettings::on_customServer_textChanged(const QString &)
{
	UpdateKeyLink();
	streamProtocol = DetectStreamProtocol();
	UpdateNetworkOptionsForProtocol();
	if (CheckServiceCodecs())
		acceptedCustomServer = ui->customServer->text();
}

void VYNBasicSettings::on_useAuth_toggled()
{
	if (CurrentServiceKind() != Custom)
		return;
	const bool on = ui->useAuth->isChecked();
	for (QWidget *widget : {static_cast<QWidget *>(ui->authUsernameLabel), static_cast<QWidget *>(ui->authUsername),
				static_cast<QWidget *>(ui->authPwLabel), static_cast<QWidget *>(ui->authPwWidget)})
		widget->setVisible(on);
}

void VYNBasicSettings::on_show_clicked()
{
	ToggleMaskedField(ui->key, ui->show);
}

void VYNBasicSettings::on_authPwShow_clicked()
{
	ToggleMaskedField(ui->authPw, ui->authPwShow);
}

// Replaces the main window's service by a new one built from the page. The settings start empty,
// so a value not written here is not carried over, such as the username and password when useAuth
// is off.
void VYNBasicSettings::SaveStream1Settings()
{
	const ServiceEntryKind kind = CurrentServiceKind();
	vyn_service_t *oldService = mainWindow->GetService();
	// The bindings are taken from the old service and handed to the new one on creation; otherwise
	// the replacement would start without them.
	VYNData hotkeys = Adopt(vyn_hotkeys_save_service(oldService));

	VYNData settings = Adopt(vyn_data_create());
	if (kind == Custom || kind == Whip) {
		vyn_data_set_string(settings, "server", ui->customServer->text().trimmed().toUtf8().constData());
		const bool useAuth = ui->useAuth->isChecked();
		vyn_data_set_bool(settings, "use_auth", useAuth);
		if (useAuth) {
			vyn_data_set_string(settings, "username", ui->authUsername->text().toUtf8().constData());
			vyn_data_set_string(settings, "password", ui->authPw->text().toUtf8().constData());
		}
	} else {
		vyn_data_set_string(settings, "service", ui->service->currentText().toUtf8().constData());
		vyn_data_set_string(settings, "protocol", streamProtocol.toUtf8().constData());
		vyn_data_set_string(settings, "server", ui->server->currentData().toString().toUtf8().constData());
	}

	if (streamAuth && streamAuth->service() == "Twitch") {
		config_t *profile = mainWindow->Config();
		// Read before config_set_int, which stores a user value in any case. A first choice
		// therefore asks for no reload, while going from 1 to 3 does.
		const bool hadChoice = config_has_user_value(profile, "Twitch", "AddonChoice");
		const int64_t previous = config_get_int(profile, "Twitch", "AddonChoice");
		const int choice = ui->twitchAddonDropdown->currentIndex();
		config_set_int(profile, "Twitch", "AddonChoice", choice);
		// The account's docks are built for the add-ons; they are rebuilt when the dialog closes.
		if (hadChoice && previous != choice)
			accountReloadPending = true;
		vyn_data_set_bool(settings, "bwtest", ui->bandwidthTestEnable->isChecked());
	} else {
		vyn_data_set_bool(settings, "bwtest", false);
	}

	if (kind == Whip) {
		// LoadStream1Settings finds the entry again by this name.
		vyn_data_set_string(settings, "service", "WHIP");
		vyn_data_set_string(settings, "bearer_token", ui->key->text().toUtf8().constData());
	} else {
		vyn_data_set_string(settings, "key", ui->key->text().toUtf8().constData());
	}

	const char *type = ServiceType(kind);
	VYNService newService = Adopt(vyn_service_create(type, "default_service", settings, hotkeys));
	// On failure the method returns before the main window gets a new service or account, so the
	// old ones stay in use.
	if (!newService) {
		blog(LOG_WARNING, "Stream settings were not saved: the engine could not create a '%s' service", type);
		WarningBox(this, LocaleText("Basic.Settings.Stream.SaveFailed.Title"),
			   LocaleText("Basic.Settings.Stream.SaveFailed.Text"));
		return;
	}

	// The service has to be in place before SaveService writes it, and the account before
	// Auth::Save. A null streamAuth leaves the main window without an account.
	mainWindow->SetService(newService);
	mainWindow->SaveService();
	mainWindow->SetAccount(streamAuth);
	Auth::Save();
	if (mainWindow->Account())
		mainWindow->Account()->LoadUI();
	mainWindow->ResetBroadcastButtonState(mainWindow->Account() && mainWindow->Account()->broadcastFlow());
	StoreCheckState(ui->ignoreRecommended, "Stream1", "IgnoreRecommended");
}
