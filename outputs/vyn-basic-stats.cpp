#include "outputs/vyn-basic-stats.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"

#include <vyn.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

VYNBasicStats::Baseline VYNBasicStats::engineBaseline;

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
	windowBaseline = engineBaseline;
	connect(timer, &QTimer::timeout, this, &VYNBasicStats::Update);
	timer->setInterval(2000);
	timer->start();
}

VYNBasicStats::Baseline VYNBasicStats::ReadEngine()
{
	Baseline now;
	if (video_t *video = vyn_get_video()) {
		now.totalEncoded = video_output_get_total_frames(video);
		now.skipped = video_output_get_skipped_frames(video);
	}
	now.totalRendered = vyn_get_total_frames();
	now.lagged = vyn_get_lagged_frames();
	return now;
}

void VYNBasicStats::InitializeValues()
{
	engineBaseline = ReadEngine();
}

void VYNBasicStats::Reset()
{
	timer->start();
	windowBaseline = ReadEngine();

	VYNBasic *main = VYNBasic::Get();
	BasicOutputHandler *handler = main ? main->outputHandler.get() : nullptr;
	vyn_output_t *stream = handler ? handler->streamOutput : nullptr;
	vyn_output_t *record = handler ? handler->recordOutput : nullptr;
	streamTotalBaseline = stream ? vyn_output_get_total_frames(stream) : 0;
	streamDroppedBaseline = stream ? vyn_output_get_frames_dropped(stream) : 0;
	recordTotalBaseline = record ? vyn_output_get_total_frames(record) : 0;
	recordDroppedBaseline = record ? vyn_output_get_frames_dropped(record) : 0;
	Update();
}

// The figures themselves come with the full stats window; the counts already start from the
// baselines above.
void VYNBasicStats::Update()
{
	update();
}
