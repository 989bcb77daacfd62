#include "services/vyn-extra-browsers.hpp"

#include "shell/locale-text.hpp"

VYNExtraBrowsers::VYNExtraBrowsers(QWidget *parent) : QDialog(parent)
{
	setObjectName("VYNExtraBrowsers");
	setWindowTitle(LocaleText("ExtraBrowsers"));
	setAttribute(Qt::WA_DeleteOnClose);
}
