#include "outputs/vyn-basic-stats.hpp"

#include "shell/locale-text.hpp"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

VYNBasicStats::VYNBasicStats(QWidget *parent, bool closable) : QFrame(parent), timer(new QTimer(this))
{
	setObjectName("VYNBasicStats");
	auto *layout = new QVBoxLayout(this);
	if (closable) {
		auto *buttons = new QDialogButtonBox(this);
		QPushButton *close = buttons->addButton(LocaleText("Close"), QDialogButtonBox::RejectRole);
		connect(close, &QPushButton::clicked, this, &QWidget::close);
		layout->addStretch();
		layout->addWidget(buttons);
	}
	timer->setInterval(2000);
	timer->start();
}

void VYNBasicStats::InitializeValues() {}

void VYNBasicStats::Reset()
{
	timer->start();
}
