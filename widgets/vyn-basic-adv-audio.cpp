#include "widgets/vyn-basic-adv-audio.hpp"

#include "shell/locale-text.hpp"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

VYNBasicAdvAudio::VYNBasicAdvAudio(QWidget *parent) : QDialog(parent)
{
	setObjectName("VYNBasicAdvAudio");
	setWindowTitle(LocaleText("Basic.AdvAudio"));
	setAttribute(Qt::WA_DeleteOnClose);

	mainLayout = new QGridLayout;
	iconHeader = new QLabel;
	mainLayout->addWidget(iconHeader, 0, 0);
	mainLayout->addWidget(new QLabel(LocaleText("Basic.AdvAudio.Name")), 0, 1);

	auto *outer = new QVBoxLayout(this);
	outer->addLayout(mainLayout);
}

void VYNBasicAdvAudio::SetIconsVisible(bool visible)
{
	iconsVisible = visible;
	iconHeader->setVisible(visible);
}
