#include "wizard/auto-config.hpp"

#include "shell/locale-text.hpp"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>
#include <QWizardPage>

namespace {

QLabel *BoldText(const char *key, QWidget *parent)
{
	auto *label = new QLabel(LocaleText(key), parent);
	QFont font = label->font();
	font.setWeight(QFont::Bold);
	label->setFont(font);
	label->setWordWrap(true);
	return label;
}

} // namespace

AutoConfig::AutoConfig(QWidget *parent) : QWizard(parent)
{
	setObjectName("AutoConfig");
	setWindowTitle(LocaleText("Basic.AutoConfig"));

	// Until the tests and their pages exist, the wizard only says what it is for.
	auto *start = new QWizardPage(this);
	start->setObjectName("AutoConfigStartPage");
	start->setTitle(LocaleText("Basic.AutoConfig"));
	auto *layout = new QVBoxLayout(start);
	layout->addWidget(BoldText("Basic.AutoConfig.Info", start));
	layout->addSpacing(12);
	layout->addWidget(BoldText("Basic.AutoConfig.RunAnytime", start));
	layout->addStretch();
	addPage(start);
}
