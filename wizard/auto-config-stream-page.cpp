/*
 * Collects the service, server, key and test options for streaming and copies them to the wizard's
 * record. A change of service runs through the connected slots: ServiceChanged arranges the form
 * and adopts a matching account, then the server list and links are rebuilt. Changes that affect
 * completeness lead to UpdateCompleted, which stores the answer isComplete gives to the wizard.
 * Nothing but testRegions reaches the record before validatePage, which writes the rest when the
 * user moves on.
 */
#include "wizard/auto-config-stream-page.hpp"

#include "main-window/vyn-basic.hpp"
#include "services/auth.hpp"
#include "services/service-addresses.hpp"
#include "services/youtube-api-wrappers.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/message-boxes.hpp"
#include "shell/vyn-refs.hpp"
#include "ui_AutoConfigStreamPage.h"
#include "wizard/auto-config-service-props.hpp"
#include "wizard/auto-config.hpp"

#include <vyn.h>

#include <QFormLayout>
#include <QUrl>

#include <algorithm>
#include <initializer_list>

namespace {

// The common service's settings after choosing the named service in its property set.
VYNData ChooseService(vyn_properties_t *props, const QString &name)
{
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_string(settings, "service", name.toUtf8().constData());
	vyn_property_modified(vyn_properties_get(props, "service"), settings);
	return settings;
}

} // namespace

AutoConfigStreamPage::AutoConfigStreamPage(QWidget *parent) : QWizardPage(parent), ui(new Ui::AutoConfigStreamPage)
{
	ui->setupUi(this);
	setObjectName("AutoConfigStreamPage");
	for (QWidget *widget :
	     std::initializer_list<QWidget *>{ui->bitrateLabel, ui->bitrate, ui->connectAccount2, ui->disconnectAccount,
					      ui->connectedAccountLabel, ui->connectedAccountText})
		widget->hide();

	const int half = ui->topLayout->verticalSpacing() / 2;
	SetLayoutEdgeMargin(ui->topLayout, Qt::BottomEdge, half);
	SetLayoutEdgeMargin(ui->loginPageLayout, Qt::TopEdge, half);
	SetLayoutEdgeMargin(ui->streamkeyPageLayout, Qt::TopEdge, half);

	setTitle(LocaleText("Basic.AutoConfig.StreamPage"));
	setSubTitle(LocaleText("Basic.AutoConfig.StreamPage.SubTitle"));

	LoadServices(false);

	// Forwards to the other button's click, so on_connectAccount_clicked serves both.
	connect(ui->connectAccount2, &QPushButton::clicked, ui->connectAccount, &QPushButton::click);
	connect(ui->service, &QComboBox::currentIndexChanged, this, &AutoConfigStreamPage::ServiceChanged);
	connect(ui->customServer, &QLineEdit::textChanged, this, &AutoConfigStreamPage::ServiceChanged);
	connect(ui->customServer, &QLineEdit::textChanged, this, &AutoConfigStreamPage::UpdateKeyLink);
	connect(ui->customServer, &QLineEdit::editingFinished, this, &AutoConfigStreamPage::UpdateKeyLink);
	connect(ui->doBandwidthTest, &QCheckBox::toggled, this, &AutoConfigStreamPage::ServiceChanged);
	// Qt calls slots in the order of connection. This one may swap the "show all" entry for a real
	// one, so it has to come before the two link slots, which read the current entry.
	connect(ui->service, &QComboBox::currentIndexChanged, this, &AutoConfigStreamPage::UpdateServerList);
	connect(ui->service, &QComboBox::currentIndexChanged, this, &AutoConfigStreamPage::UpdateKeyLink);
	connect(ui->service, &QComboBox::currentIndexChanged, this, &AutoConfigStreamPage::UpdateMoreInfoLink);
	connect(ui->useStreamKeyAdv, &QPushButton::clicked, this, [this] {
		ui->streamKeyWidget->setVisible(true);
		ui->streamKeyLabel->setVisible(true);
		ui->useStreamKeyAdv->setVisible(false);
	});
	connect(ui->key, &QLineEdit::textChanged, this, &AutoConfigStreamPage::UpdateCompleted);
	for (QCheckBox *region : {ui->regionUS, ui->regionEU, ui->regionAsia, ui->regionOther})
		connect(region, &QCheckBox::toggled, this, &AutoConfigStreamPage::UpdateCompleted);
}

AutoConfigStreamPage::~AutoConfigStreamPage() = default;

AutoConfig *AutoConfigStreamPage::Config() const
{
	return qobject_cast<AutoConfig *>(wizard());
}

// Service entries are added without item data, which reads as 0 here. The ServiceListEntry values
// must therefore not be 0, or ordinary services would pass for the special entries.
bool AutoConfigStreamPage::CustomSelected() const
{
	return ui->service->currentData().toInt() == int(ServiceListEntry::Custom);
}

std::string AutoConfigStreamPage::SelectedService() const
{
	return ui->service->currentText().toStdString();
}

// Refills the service list, either the short one or the full one sorted without regard to case.
// With services A and B the short list reads Custom, A, B, Show all; the full list has no "show
// all" entry.
void AutoConfigStreamPage::LoadServices(bool showAll)
{
	ServiceProperties props = CommonServiceProperties();
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_bool(settings, "show_all", showAll);
	vyn_property_modified(vyn_properties_get(props.get(), "show_all"), settings);

	// Clearing and filling the box changes its current index. Without the blocker that would call
	// the slots on half-filled content, and UpdateServerList calls this method itself. The
	// restored selection below is silent as well.
	const QSignalBlocker blocker(ui->service);
	ui->service->clear();

	QStringList names;
	vyn_property_t *list = vyn_properties_get(props.get(), "service");
	const size_t count = list ? vyn_property_list_item_count(list) : 0;
	for (size_t i = 0; i < count; i++)
		names << QString::fromUtf8(vyn_property_list_item_string(list, i));
	if (showAll)
		std::sort(names.begin(), names.end(),
			  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });

	for (const QString &name : names)
		ui->service->addItem(name);
	if (!showAll)
		ui->service->addItem(LocaleText("Basic.AutoConfig.StreamPage.Service.ShowAll"),
				     int(ServiceListEntry::ShowAll));
	ui->service->insertItem(0, LocaleText("Basic.AutoConfig.StreamPage.Service.Custom"),
				int(ServiceListEntry::Custom));

	// Brings back the last real choice after the refill. If it is not in the new list, the box
	// keeps the selection it has.
	if (!lastService.empty()) {
		const int index = ui->service->findText(QString::fromStdString(lastService),
							Qt::MatchExactly | Qt::MatchCaseSensitive);
		if (index >= 0)
			ui->service->setCurrentIndex(index);
	}
}

// Treats "show all" as a command and not as a service: the list is reloaded and opened again, and
// lastService keeps its value so the reload can restore it. For other entries the servers are
// fetched anew.
void AutoConfigStreamPage::UpdateServerList()
{
	if (ui->service->currentData().toInt() == int(ServiceListEntry::ShowAll)) {
		LoadServices(true);
		ui->service->showPopup();
		return;
	}

	const QString name = ui->service->currentText();
	lastService = name.toStdString();

	ServiceProperties props = CommonServiceProperties();
	ChooseService(props.get(), name);
	ui->server->clear();
	vyn_property_t *list = vyn_properties_get(props.get(), "server");
	const size_t count = list ? vyn_property_list_item_count(list) : 0;
	// The name is what the user sees and the address goes along as item data, which validatePage
	// reads back as the server.
	for (size_t i = 0; i < count; i++)
		ui->server->addItem(QString::fromUtf8(vyn_property_list_item_name(list, i)),
				    QString::fromUtf8(vyn_property_list_item_string(list, i)));
}

// The link comes from the settings after the service was chosen in the property set. Custom
// servers have none, and an empty link hides the button.
void AutoConfigStreamPage::UpdateMoreInfoLink()
{
	if (CustomSelected()) {
		ui->moreInfoButton->hide();
		return;
	}
	ServiceProperties props = CommonServiceProperties();
	VYNData settings = ChooseService(props.get(), ui->service->currentText());
	const char *link = vyn_data_get_string(settings, "more_info_link");
	if (link && *link) {
		ui->moreInfoButton->setTargetUrl(QUrl(QString::fromUtf8(link), QUrl::TolerantMode));
		ui->moreInfoButton->show();
	} else {
		ui->moreInfoButton->hide();
	}
}

// Chooses both the target of the "get key" button and the wording of the key label. Also runs
// while a custom address is typed, since that address can decide the link.
void AutoConfigStreamPage::UpdateKeyLink()
{
	const QString serviceName = ui->service->currentText();
	const QString customServer = ui->customServer->text().trimmed();
	const bool custom = CustomSelected();

	ServiceProperties props = CommonServiceProperties();
	VYNData settings = ChooseService(props.get(), serviceName);
	const char *found = vyn_data_get_string(settings, "stream_key_link");
	QString link = QString::fromUtf8(found ? found : "");

	// Both addresses come from the build; without them no custom server gets the producer page.
	const QString producerHost = QString::fromStdString(ServiceHostName(ServiceHost::ProducerIngest));
	const QString producerPage =
	    QString::fromStdString(ServiceAddress(ServiceHost::ProducerWeb, "/live/producer?ref=VYN"));
	// The empty checks matter: QString::contains is true for an empty string, so without a host
	// name each custom address would match.
	if (custom && !producerHost.isEmpty() && !producerPage.isEmpty() && customServer.contains(producerHost))
		link = producerPage;

	if (serviceName == QStringLiteral("Dacast")) {
		ui->streamKeyLabel->setText(LocaleText("Basic.AutoConfig.StreamPage.EncoderKey"));
		ui->streamKeyLabel->setToolTip(QString());
	} else if (custom) {
		ui->streamKeyLabel->setText(HelpLabelText("Basic.AutoConfig.StreamPage.StreamKey"));
		ui->streamKeyLabel->setToolTip(LocaleText("Basic.AutoConfig.StreamPage.StreamKey.ToolTip"));
	} else {
		ui->streamKeyLabel->setText(LocaleText("Basic.AutoConfig.StreamPage.StreamKey"));
		ui->streamKeyLabel->setToolTip(QString());
	}

	if (link.isEmpty()) {
		ui->streamKeyButton->hide();
	} else {
		ui->streamKeyButton->setTargetUrl(QUrl(link, QUrl::TolerantMode));
		ui->streamKeyButton->show();
	}
}

// Puts the server row back into the form. The clamp turns a position past the end into an append:
// row 2 in a form of one row becomes 1.
void AutoConfigStreamPage::PlaceServerRow(int row)
{
	QFormLayout *layout = ui->streamkeyPageLayout;
	layout->insertRow(std::min(row, layout->rowCount()), ui->serverLabel, ui->serverStackedWidget);
}

// Rearranges the form for the chosen service and the test option. It may run repeatedly for the
// same service, so it takes the server row out first and sets the visibility afresh. The "show
// all" entry is ignored, since UpdateServerList replaces it.
void AutoConfigStreamPage::ServiceChanged()
{
	if (ui->service->currentData().toInt() == int(ServiceListEntry::ShowAll))
		return;

	std::string service = SelectedService();
	// Only Twitch offers regions, and not when its server is picked automatically; the region
	// boxes also need the bandwidth test to be on.
	bool regionBased = service == "Twitch";
	const bool test = ui->doBandwidthTest->isChecked();
	const bool custom = CustomSelected();

	reset_service_ui_fields(service);

	AutoConfig *config = Config();
	if (regionBased && config && config->twitchAuto)
		regionBased = false;

	// The wrappers of the taken row go; the widgets stay children of the page. The row is out
	// of the form while the bandwidth test picks the server.
	if (ui->streamkeyPageLayout->indexOf(ui->serverLabel) != -1) {
		QFormLayout::TakeRowResult taken = ui->streamkeyPageLayout->takeRow(ui->serverLabel);
		delete taken.labelItem;
		delete taken.fieldItem;
	}

	if (custom) {
		// A custom server stays visible even with the bandwidth test on, because the user has to
		// supply its address. For listed services the test hides the row.
		PlaceServerRow(1);
		ui->region->setVisible(false);
		ui->serverStackedWidget->setCurrentIndex(1);
		ui->serverStackedWidget->setVisible(true);
		ui->serverLabel->setVisible(true);
	} else {
		if (!test)
			PlaceServerRow(2);
		ui->region->setVisible(regionBased && test);
		ui->serverStackedWidget->setCurrentIndex(0);
		ui->serverStackedWidget->setHidden(test);
		ui->serverLabel->setHidden(test);
	}

	// UpdateCompleted reads this flag to decide whether a region must be ticked, so it is set
	// before that call at the end.
	if (config)
		config->testRegions = regionBased && test;
	ui->bitrateLabel->setHidden(test);
	ui->bitrate->setHidden(test);

	VYNBasic *main = VYNBasic::Get();
	if (main && main->Account()) {
		const std::string &accountService = main->Account()->service();
		// An account fits when its service name is part of the selected one, or when both are
		// YouTube services under different names. The account is then shared with the main window
		// and treated like a fresh login.
		if (service.find(accountService) != std::string::npos ||
		    (IsYouTubeService(accountService) && IsYouTubeService(service))) {
			auth = main->Account();
			OnAuthConnected();
		}
	}

	UpdateCompleted();
}

// Checks in order, first match decides: the sign-in page is not complete; a key or a login is
// needed; a custom service needs an address; a region test needs at least one region. The signal
// makes the wizard ask isComplete again.
void AutoConfigStreamPage::UpdateCompleted()
{
	const AutoConfig *config = Config();
	const bool testRegions = config ? config->testRegions : false;
	if (ui->stackedWidget->currentIndex() == 0)
		ready = false;
	else if (ui->key->text().isEmpty() && !auth)
		ready = false;
	else if (CustomSelected())
		ready = !ui->customServer->text().isEmpty();
	else if (!testRegions || ui->regionUS->isChecked() || ui->regionEU->isChecked() || ui->regionAsia->isChecked())
		ready = true;
	else
		ready = ui->regionOther->isChecked();
	emit completeChanged();
}

bool AutoConfigStreamPage::isComplete() const
{
	return ready;
}

int AutoConfigStreamPage::nextId() const
{
	return AutoConfig::TestPage;
}

// Copies the page to the wizard's record. Returning false keeps the user on the page; the values
// are already stored by then, but the next attempt writes them again.
bool AutoConfigStreamPage::validatePage()
{
	AutoConfig *config = Config();
	if (!config)
		return true;

	const bool custom = CustomSelected();
	const std::string name = SelectedService();
	config->customServer = custom;

	VYNData serviceSettings = Adopt(vyn_data_create());
	if (!custom)
		vyn_data_set_string(serviceSettings, "service", name.c_str());
	// A throwaway service, used just to let the service adjust the bitrate below. If it cannot be
	// created, the bitrate stays as chosen.
	VYNService temp =
	    Adopt(vyn_service_create(custom ? "rtmp_custom" : "rtmp_common", "temp_service", serviceSettings, nullptr));

	// The YouTube rule looks at the service chosen now, not at the one the record held before.
	int bitrate = 10000;
	// Without a test the user's number counts. With one, YouTube starts from the canvas height:
	// 2160 gives 51000, 1440 gives 18000 and 1080 gives 10000, as the comparisons are strict.
	if (!ui->doBandwidthTest->isChecked())
		bitrate = ui->bitrate->value();
	else if (!custom && IsYouTubeService(name))
		bitrate = config->baseCY > 1440 ? 51000 : config->baseCY > 1080 ? 18000 : 10000;

	VYNData encoder = Adopt(vyn_data_create());
	vyn_data_set_int(encoder, "bitrate", bitrate);
	if (temp)
		vyn_service_apply_encoder_settings(temp, encoder, nullptr);

	if (custom) {
		config->server = ui->customServer->text().trimmed().toStdString();
		config->serverName = config->server;
	} else {
		config->serverName = ui->server->currentText().toStdString();
		config->server = ui->server->currentData().toString().toStdString();
	}

	config->bandwidthTest = ui->doBandwidthTest->isChecked();
	// Read back from the settings object, since the service may have changed it.
	config->startingBitrate = int(vyn_data_get_int(encoder, "bitrate"));
	// A first value that holds when no bandwidth test runs; a successful test replaces it with the
	// chosen server's bitrate.
	config->idealBitrate = config->startingBitrate;
	config->regionUS = ui->regionUS->isChecked();
	config->regionEU = ui->regionEU->isChecked();
	config->regionAsia = ui->regionAsia->isChecked();
	config->regionOther = ui->regionOther->isChecked();
	config->serviceName = name;
	if (ui->preferHardware)
		config->preferHardware = ui->preferHardware->isChecked();
	config->key = ui->key->text().toStdString();

	if (custom)
		config->service = AutoConfig::Service::Other;
	else if (name == "Twitch")
		config->service = AutoConfig::Service::Twitch;
	else if (IsYouTubeService(name))
		config->service = AutoConfig::Service::YouTube;
	else
		config->service = AutoConfig::Service::Other;

	// Custom servers and services other than Twitch and YouTube ask for consent before test video
	// is streamed to them.
	if (config->service == AutoConfig::Service::Other && config->bandwidthTest) {
		const QMessageBox::StandardButton answer =
		    QuestionBox(this, LocaleText("Basic.AutoConfig.StreamPage.StreamWarning.Title"),
				LocaleText("Basic.AutoConfig.StreamPage.StreamWarning.Text"));
		if (answer == QMessageBox::No)
			return false;
	}
	return true;
}
