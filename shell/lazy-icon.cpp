/*
 * Delays reading an icon file until something needs its content. Most overrides go through Icon(),
 * which loads the file on first use and keeps the result, then pass the call on to that icon.
 */
#include "shell/lazy-icon.hpp"

#include <QPainter>

#include <utility>

LazyIconEngine::LazyIconEngine(QString path_) : path(std::move(path_)) {}

QIcon &LazyIconEngine::Icon()
{
	if (!icon)
		icon = QIcon(path);
	return *icon;
}

void LazyIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
	Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize LazyIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
	return Icon().actualSize(size, mode, state);
}

QPixmap LazyIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
	return Icon().pixmap(size, mode, state);
}

QPixmap LazyIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
	return Icon().pixmap(size, scale, mode, state);
}

QList<QSize> LazyIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
	return Icon().availableSizes(mode, state);
}

void LazyIconEngine::addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state)
{
	Icon().addPixmap(pixmap, mode, state);
}

void LazyIconEngine::addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state)
{
	Icon().addFile(fileName, size, mode, state);
}

// Copies the loaded icon along, if there is one; otherwise the copy stays unloaded too and reads
// the file for itself. The caller owns the result.
QIconEngine *LazyIconEngine::clone() const
{
	auto *copy = new LazyIconEngine(path);
	copy->icon = icon;
	return copy;
}

QString LazyIconEngine::key() const
{
	return QStringLiteral("LazyIconEngine");
}

// Answers without loading: until then any non-empty path counts as an icon, even if its file is
// missing.
bool LazyIconEngine::isNull()
{
	return icon ? icon->isNull() : path.isEmpty();
}

QIcon LazyIcon(const QString &path)
{
	// The QIcon takes ownership of the engine.
	return QIcon(new LazyIconEngine(path));
}
