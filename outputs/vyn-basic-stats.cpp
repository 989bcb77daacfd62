/*
 * Builds and runs a window of live statistics, with resource and frame figures in a grid on top
 * and a table with one row per output below. The constructor creates the labels, restores the
 * saved position and registers for frontend events. After that a timer drives RefreshStats;
 * showEvent starts it and hideEvent stops it, so a hidden window does no periodic refresh.
 * Recording events begin and end the time-left estimate. The event callback carries a raw pointer
 * to the window, so it must be removed before the window dies, and closing the window deletes it.
 */
#include "outputs/vyn-basic-stats.hpp"

#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "shell/output-file-naming.hpp"
#include "shell/shortcut-filter.hpp"
#include "shell/vyn-event-filter.hpp"
#include "shell/config-save.hpp"

#include <util/config-file.h>
#include <util/platform.h>
#include <vyn.h>

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

// Static, so these outlive any window: one that is closed deletes itself, and the next one opened
// still counts from the same figures.
uint32_t VYNBasicStats::statsBaseVideoTotal = 0;
uint32_t VYNBasicStats::statsBaseVideoSkipped = 0;
uint32_t VYNBasicStats::statsBaseRenderTotal = 0;
uint32_t VYNBasicStats::statsBaseRenderLagged = 0;

namespace {

// The name completes a locale key: "CPUUsage" looks up "Basic.Stats.CPUUsage". The joined bytes
// are a temporary that lives until the end of the statement, so the pointer stays valid during the
// call.
QLabel *Caption(QWidget *parent, const char *name)
{
	return new QLabel(LocaleText((QByteArray("Basic.Stats.") + name).constData()), parent);
}

} // namespace

VYNBasicStats::VYNBasicStats(QWidget *parent, bool closable) : QFrame(parent), cpuInfo(os_cpu_usage_info_start())
{
	setObjectName("VYNBasicStats");
	updateTimer.setObjectName("updateTimer");
	timeLeftTimer.setObjectName("timeLeftTimer");
	recordBitrates.reserve(15);

	auto *mainLayout = new QVBoxLayout(this);
	auto *topLayout = new QGridLayout();
	outputGrid = new QGridLayout();

	cpuValue = AddValueLabel("cpuValue");
	diskValue = AddValueLabel("diskValue");
	timeLeftValue = AddValueLabel("timeLeftValue");
	memoryValue = AddValueLabel("memoryValue");
	// Reserves the width of a very long estimate, 99999 hours and 59 minutes, so the grid does not
	// shift as the text changes. The sum, 359,999,940 seconds, still fits the int parameter.
	timeLeftValue->setMinimumWidth(
	    timeLeftValue->fontMetrics().boundingRect(FormatTimeLeft(99999 * 3600 + 59 * 60)).width());

	int row = 0;
	// Captures row by reference: the caption takes the current row and the value the cell to its
	// right, then row moves on. Setting row back to 0 starts the right half at columns 2 and 3.
	auto addResource = [&](const char *name, QLabel *value, int column) {
		topLayout->addWidget(Caption(this, name), row, column);
		topLayout->addWidget(value, row++, column + 1);
	};
	addResource("CPUUsage", cpuValue, 0);
	addResource("HDDSpaceAvailable", diskValue, 0);
	addResource("DiskFullIn", timeLeftValue, 0);
	addResource("MemoryUsage", memoryValue, 0);

	fpsValue = AddValueLabel("fpsValue");
	renderTimeValue = AddValueLabel("renderTimeValue");
	skippedValue = AddValueLabel("skippedValue");
	missedValue = AddValueLabel("missedValue");
	missedValue->setMinimumWidth(
	    missedValue->fontMetrics().boundingRect(FormatFrameRatio(999999, 999999, 99.99)).width());

	row = 0;
	topLayout->addWidget(new QLabel("FPS", this), row, 2);
	topLayout->addWidget(fpsValue, row++, 3);
	addResource("AverageTimeToRender", renderTimeValue, 2);
	addResource("MissedFrames", missedValue, 2);
	addResource("SkippedFrames", skippedValue, 2);

	QPushButton *closeButton = closable ? new QPushButton(LocaleText("Close"), this) : nullptr;
	auto *resetButton = new QPushButton(LocaleText("Reset"), this);
	resetButton->setObjectName("resetButton");
	auto *buttonLayout = new QHBoxLayout();
	buttonLayout->addStretch();
	buttonLayout->addWidget(resetButton);
	if (closeButton) {
		closeButton->setObjectName("closeButton");
		buttonLayout->addWidget(closeButton);
	}

	// The order must match the labels array in AddOutputRow, which fills the same five columns.
	const char *headers[] = {"Basic.Settings.Output", "Basic.Stats.Status", "Basic.Stats.DroppedFrames",
				 "Basic.Stats.MegabytesSent", "Basic.Stats.Bitrate"};
	for (int column = 0; column < 5; column++) {
		auto *header = new QLabel(LocaleText(headers[column]), this);
		header->setStyleSheet("font-weight: bold");
		outputGrid->addWidget(header, 0, column);
	}
	AddOutputRow(LocaleText("Basic.Stats.Output.Stream"));
	AddOutputRow(LocaleText("Basic.Stats.Output.Recording"));

	auto *outputWidget = new QWidget(this);
	auto *outputLayout = new QVBoxLayout(outputWidget);
	outputLayout->setContentsMargins(0, 0, 0, 0);
	outputLayout->addLayout(outputGrid);
	outputLayout->addStretch();
	auto *scroll = new QScrollArea(this);
	scroll->setWidget(outputWidget);
	scroll->setWidgetResizable(true);

	mainLayout->addLayout(topLayout);
	mainLayout->addWidget(scroll);
	mainLayout->addLayout(buttonLayout);

	if (closeButton)
		connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
	connect(resetButton, &QPushButton::clicked, this, &VYNBasicStats::Reset);

	VYNEventFilter *filter = CreateShortcutFilter();
	installEventFilter(filter);
	hotkeyFilter = filter;

	resize(800, 280);
	setWindowTitle(LocaleText("Basic.Stats"));
	setWindowIcon(QIcon::fromTheme("vyn", QIcon(":/res/images/vyn_256x256.png")));
	setWindowModality(Qt::NonModal);
	setAttribute(Qt::WA_DeleteOnClose, true);

	updateTimer.setInterval(2000);
	connect(&updateTimer, &QTimer::timeout, this, &VYNBasicStats::RefreshStats);
	if (isVisible())
		updateTimer.start();
	// Refreshes once now, since the first tick comes two seconds after the timer starts.
	RefreshStats();

	timeLeftTimer.setInterval(30000);
	connect(&timeLeftTimer, &QTimer::timeout, this, &VYNBasicStats::RecordingTimeLeft);

	RestoreGeometry();

	// Events report only later starts, so a recording that already runs is picked up by the check
	// below.
	vyn_frontend_add_event_callback(HandleFrontendEvent, this);
	if (vyn_frontend_recording_active())
		BeginTimeLeftEstimate();
}

VYNBasicStats::~VYNBasicStats()
{
	// A window deleted without being closed (with its dock, at shutdown) must not be called again.
	vyn_frontend_remove_event_callback(HandleFrontendEvent, this);
	// The QPointer is null if the filter has already been deleted, and deleting null does nothing.
	delete hotkeyFilter.data();
	os_cpu_usage_info_destroy(cpuInfo);
}

QLabel *VYNBasicStats::AddValueLabel(const char *name)
{
	auto *label = new QLabel(this);
	label->setObjectName(name);
	return label;
}

void VYNBasicStats::AddOutputRow(const QString &name)
{
	StatsOutputRow row;
	row.nameLabel = new QLabel(name, this);
	row.statusLabel = new QLabel(this);
	row.droppedLabel = new QLabel(this);
	row.sentLabel = new QLabel(this);
	row.bitrateLabel = new QLabel(this);

	// Row 0 holds the headers, so the first output goes to grid row 1 and the second to row 2.
	const int gridRow = int(outputRows.size()) + 1;
	QLabel *labels[] = {row.nameLabel, row.statusLabel, row.droppedLabel, row.sentLabel, row.bitrateLabel};
	for (int column = 0; column < 5; column++)
		outputGrid->addWidget(labels[column], gridRow, column);
	outputRows.append(row);
}

void VYNBasicStats::RestoreGeometry()
{
	VYNBasic *main = VYNBasic::Get();
	config_t *config = main ? main->Config() : nullptr;
	const char *geometry = config ? config_get_string(config, "Stats", "geometry") : nullptr;
	if (geometry && *geometry)
		restoreGeometry(QByteArray::fromBase64(QByteArray(geometry)));

	// A new window, or one stored on a screen that is gone, opens centred on the primary screen.
	const bool stored = geometry && *geometry;
	// Runs after the restore, as it judges the position that was just applied; with nothing
	// stored, size() is still the constructor's 800 by 280.
	if (!stored || !WindowPositionValid(normalGeometry())) {
		if (QScreen *screen = QGuiApplication::primaryScreen())
			setGeometry(
			    QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
	}
}

// Static because the frontend takes a plain function; data is the window given at registration.
// Removal names the same pair of function and pointer.
void VYNBasicStats::HandleFrontendEvent(enum vyn_frontend_event event, void *data)
{
	auto *stats = static_cast<VYNBasicStats *>(data);
	switch (event) {
	case VYN_FRONTEND_EVENT_RECORDING_STARTED:
		stats->BeginTimeLeftEstimate();
		break;
	case VYN_FRONTEND_EVENT_RECORDING_STOPPED:
		stats->EndTimeLeftEstimate();
		break;
	case VYN_FRONTEND_EVENT_EXIT:
		vyn_frontend_remove_event_callback(HandleFrontendEvent, stats);
		break;
	default:
		break;
	}
}

// Only a visible window stores its position, as base64 text that RestoreGeometry decodes for the
// next window.
void VYNBasicStats::closeEvent(QCloseEvent *event)
{
	VYNBasic *main = VYNBasic::Get();
	config_t *config = main ? main->Config() : nullptr;
	if (isVisible() && config) {
		config_set_string(config, "Stats", "geometry", saveGeometry().toBase64().constData());
		SaveConfig(config, "basic.ini");
	}
	vyn_frontend_remove_event_callback(HandleFrontendEvent, this);
	QFrame::closeEvent(event);
}

void VYNBasicStats::showEvent(QShowEvent *event)
{
	updateTimer.start(2000);
	QFrame::showEvent(event);
}

void VYNBasicStats::hideEvent(QHideEvent *event)
{
	updateTimer.stop();
	QFrame::hideEvent(event);
}
