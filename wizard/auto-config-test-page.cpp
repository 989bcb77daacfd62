#include "wizard/auto-config-test-page.hpp"

#include "shell/locale-text.hpp"
#include "wizard/auto-config.hpp"

#include <QLabel>
#include <QVBoxLayout>

AutoConfigTestPage::AutoConfigTestPage(QWidget *parent) : QWizardPage(parent)
{
	setObjectName("AutoConfigTestPage");
	setTitle(LocaleText("Basic.AutoConfig.TestPage"));
	setCommitPage(true);

	auto *layout = new QVBoxLayout(this);
	results = new QLabel(this);
	results->setObjectName("results");
	results->setWordWrap(true);
	layout->addWidget(results);
	layout->addStretch();
}

void AutoConfigTestPage::initializePage()
{
	auto *config = qobject_cast<AutoConfig *>(wizard());
	finished = false;
	if (!config)
		return;

	// Until the bandwidth and encoder tests exist, the result is the canvas at the chosen rate.
	config->idealCX = config->baseCX;
	config->idealCY = config->baseCY;
	const bool specific = config->specificFPSNum > 0 && config->specificFPSDen > 0;
	config->idealFPSNum = specific ? config->specificFPSNum : 30;
	config->idealFPSDen = specific ? config->specificFPSDen : 1;

	const QString fps = config->idealFPSDen == 1
				? QString::number(config->idealFPSNum)
				: QString::number(double(config->idealFPSNum) / config->idealFPSDen, 'f', 2);
	setSubTitle(LocaleText("Basic.AutoConfig.TestPage.SubTitle.Complete"));
	results->setText(QStringLiteral("%1\n\n%2: %3x%4\n%5: %6x%7\n%8: %9\n\n%10")
			     .arg(LocaleText("Basic.AutoConfig.TestPage.Result.Header"),
				  LocaleText("Basic.Settings.Video.BaseResolution"), QString::number(config->baseCX),
				  QString::number(config->baseCY), LocaleText("Basic.Settings.Video.ScaledResolution"),
				  QString::number(config->idealCX), QString::number(config->idealCY),
				  LocaleText("Basic.Settings.Video.FPS"), fps)
			     .arg(LocaleText("Basic.AutoConfig.TestPage.Result.Footer")));
	finished = true;
	emit completeChanged();
}

bool AutoConfigTestPage::isComplete() const
{
	return finished;
}

int AutoConfigTestPage::nextId() const
{
	return -1;
}
