#include "wizard/auto-config.hpp"

#include "shell/locale-text.hpp"

AutoConfig::AutoConfig(QWidget *parent) : QWizard(parent)
{
	setObjectName("AutoConfig");
	setWindowTitle(LocaleText("Basic.AutoConfig"));
}
