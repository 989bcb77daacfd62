#include "shell/message-box-title-fit.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>

namespace {

// Room a title bar takes besides its text: the window icon, the minimise, maximise and close
// buttons and the frame's padding.
constexpr int kTitleBarAllowance = 140;

} // namespace

MessageBoxTitleFit::MessageBoxTitleFit(QObject *parent) : QObject(parent) {}

int MessageBoxTitleFit::TitleWidth(const QWidget *window)
{
	if (window->windowTitle().isEmpty())
		return 0;
	// Title bars usually draw their text in bold, which is wider than the window's own font.
	QFont font = window->font();
	font.setBold(true);
	int width = QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarAllowance;
	if (const QScreen *screen = window->screen())
		width = qMin(width, screen->availableGeometry().width() - 40);
	return width;
}

void MessageBoxTitleFit::Fit(QMessageBox *box)
{
	auto *grid = qobject_cast<QGridLayout *>(box->layout());
	if (!grid || grid->columnCount() < 1)
		return;
	// The box takes the width its layout needs at the least, so a minimum on the last column
	// holds however the box sizes its text.
	grid->setColumnMinimumWidth(grid->columnCount() - 1, 0);
	const int needed = TitleWidth(box);
	const int margins = grid->contentsMargins().left() + grid->contentsMargins().right();
	grid->setColumnMinimumWidth(grid->columnCount() - 1, qMax(0, needed - margins));
}

bool MessageBoxTitleFit::eventFilter(QObject *watched, QEvent *event)
{
	// The box works out its size in its own show handler, which runs after this filter.
	if (event->type() == QEvent::Show) {
		if (auto *box = qobject_cast<QMessageBox *>(watched))
			Fit(box);
	}
	return QObject::eventFilter(watched, event);
}
