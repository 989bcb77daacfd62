#include "wizard/auto-config-stream-page.hpp"

#include "services/auth.hpp"
#include "services/youtube-api-wrappers.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-refs.hpp"
#include "ui_AutoConfigStreamPage.h"
#include "wizard/auto-config-service-props.hpp"
#include "wizard/auto-config.hpp"

#include <vyn.h>

#include <QUrl>

#include <algorithm>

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
	setTitle(LocaleText("Basic.AutoConfig.StreamPage"));
	setSubTitle(LocaleText("Basic.AutoConfig.StreamPage.SubTitle"));
	ui->bitrateLabel->setVisible(false);
	ui->bitrate->setVisible(false);

	LoadServices(false);

	connect(ui->service, &QComboBox::currentIndexChanged, this, &AutoConfigStreamPage::ServiceChanged);
	connect(ui->customServer, &QLineEdit::textChanged, this, &AutoConfigStreamPage::ServiceChanged);
	connect(ui->customServer, &QLineEdit::textChanged, this, &AutoConfigStreamPage::UpdateKeyLink);
	connect(ui->customServer, &QLineEdit::editingFinished, this, &AutoConfigStreamPage::UpdateKeyLink);
	connect(ui->doBandwidthTest, &QCheckBox::toggled, this, &AutoConfigStreamPage::ServiceChanged);
	connect(ui->service, &QComboBox::currentIndexChanged, this, &AutoConfigStreamPage::UpdateServerList);
	connect(ui->service, &QComboBox::currentIndexChanged, this, &AutoConfigStreamPage::UpdateKeyLink);
	connect(ui->service, &QComboBox::currentIndexChanged, this, &AutoConfigStreamPage::UpdateMoreInfoLink);
	connect(ui->key, &QLineEdit::textChanged, this, &AutoConfigStreamPage::UpdateCompleted);
}

AutoConfigStreamPage::~AutoConfigStreamPage() = default;

AutoConfig *AutoConfigStreamPage::Config() const
{
	return qobject_cast<AutoConfig *>(wizard());
}

bool AutoConfigStreamPage::CustomSelected() const
{
	return ui->service->currentData().toInt() == int(ServiceListEntry::Custom);
}

void AutoConfigStreamPage::LoadServices(bool showAll)
{
	ServiceProperties props = CommonServiceProperties();
	VYNData settings = Adopt(vyn_data_create());
	vyn_data_set_bool(settings, "show_all", showAll);
	vyn_property_modified(vyn_properties_get(props.get(), "show_all"), settings);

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

	if (!lastService.empty()) {
		const int index = ui->service->findText(QString::fromStdString(lastService),
							Qt::MatchExactly | Qt::MatchCaseSensitive);
		if (index >= 0)
			ui->service->setCurrentIndex(index);
	}
}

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
	for (size_t i = 0; i < count; i++)
		ui->server->addItem(QString::fromUtf8(vyn_property_list_item_name(list, i)),
				    QString::fromUtf8(vyn_property_list_item_string(list, i)));
}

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

void AutoConfigStreamPage::UpdateKeyLink()
{
	ServiceProperties props = CommonServiceProperties();
	VYNData settings = ChooseService(props.get(), ui->service->currentText());
	const char *link = vyn_data_get_string(settings, "stream_key_link");
	if (link && *link) {
		ui->streamKeyButton->setTargetUrl(QUrl(QString::fromUtf8(link), QUrl::TolerantMode));
		ui->streamKeyButton->show();
	} else {
		ui->streamKeyButton->hide();
	}
}

void AutoConfigStreamPage::ServiceChanged()
{
	if (ui->service->currentData().toInt() == int(ServiceListEntry::ShowAll))
		return;

	const bool custom = CustomSelected();
	const bool test = ui->doBandwidthTest->isChecked();
	bool regionBased = ui->service->currentText() == QStringLiteral("Twitch");
	AutoConfig *config = Config();
	if (regionBased && config && config->twitchAuto)
		regionBased = false;

	ui->serverStackedWidget->setCurrentIndex(custom ? 1 : 0);
	ui->serverLabel->setVisible(custom || !test);
	ui->serverStackedWidget->setVisible(custom || !test);
	ui->bitrateLabel->setVisible(!test);
	ui->bitrate->setVisible(!test);
	if (config)
		config->testRegions = regionBased && test;

	UpdateCompleted();
}

void AutoConfigStreamPage::UpdateCompleted()
{
	if (ui->key->text().isEmpty() && !auth)
		ready = false;
	else if (CustomSelected())
		ready = !ui->customServer->text().isEmpty();
	else
		ready = true;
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

bool AutoConfigStreamPage::validatePage()
{
	AutoConfig *config = Config();
	if (!config)
		return true;

	const bool custom = CustomSelected();
	const std::string name = ui->service->currentText().toStdString();
	config->customServer = custom;

	VYNData serviceSettings = Adopt(vyn_data_create());
	if (!custom)
		vyn_data_set_string(serviceSettings, "service", name.c_str());
	VYNService temp =
	    Adopt(vyn_service_create(custom ? "rtmp_custom" : "rtmp_common", "temp_service", serviceSettings, nullptr));

	int bitrate = 10000;
	if (!ui->doBandwidthTest->isChecked())
		bitrate = ui->bitrate->value();
	else if (IsYouTubeService(config->serviceName))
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
	config->startingBitrate = int(vyn_data_get_int(encoder, "bitrate"));
	config->idealBitrate = config->startingBitrate;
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
	return true;
}
