/*
 * Lets the user pick streaming, recording or virtual camera, and stores the choice as the wizard's
 * type. That type then decides in nextId whether the video page comes next or is skipped. The
 * virtual camera choice is added in code when the main window reports one available.
 */
#include "wizard/auto-config-start-page.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "ui_AutoConfigStartPage.h"
#include "wizard/auto-config.hpp"

#include <QRadioButton>

AutoConfigStartPage::AutoConfigStartPage(QWidget *parent) : QWizardPage(parent), ui(new Ui::AutoConfigStartPage)
{
	ui->setupUi(this);
	setObjectName("AutoConfigStartPage");
	setTitle(LocaleText("Basic.AutoConfig.StartPage"));
	setSubTitle(LocaleText("Basic.AutoConfig.StartPage.SubTitle"));

	VYNBasic *main = VYNBasic::Get();
	if (main && main->VirtualCamAvailable()) {
		auto *vcam = new QRadioButton(LocaleText("Basic.AutoConfig.StartPage.PrioritizeVirtualCam"), this);
		vcam->setObjectName("prioritizeVirtualCam");
		ui->verticalLayout->insertWidget(2, vcam);
		// Connected by hand: setupUi has already done its connections by name when this button is
		// created.
		connect(vcam, &QRadioButton::clicked, this, &AutoConfigStartPage::PrioritizeVCam);
	}
}

AutoConfigStartPage::~AutoConfigStartPage() = default;

// Null while the page is in no AutoConfig wizard, so callers check it.
AutoConfig *AutoConfigStartPage::Config() const
{
	return qobject_cast<AutoConfig *>(wizard());
}

int AutoConfigStartPage::nextId() const
{
	const AutoConfig *config = Config();
	return config && config->type == AutoConfig::Type::VirtualCam ? AutoConfig::TestPage : AutoConfig::VideoPage;
}

void AutoConfigStartPage::on_prioritizeStreaming_clicked()
{
	if (AutoConfig *config = Config())
		config->type = AutoConfig::Type::Streaming;
}

void AutoConfigStartPage::on_prioritizeRecording_clicked()
{
	if (AutoConfig *config = Config())
		config->type = AutoConfig::Type::Recording;
}

void AutoConfigStartPage::PrioritizeVCam()
{
	if (AutoConfig *config = Config())
		config->type = AutoConfig::Type::VirtualCam;
}
