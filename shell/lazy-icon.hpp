#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QString>

#include <optional>

// An icon that reads its file the first time it is drawn or measured, not when it is made: the
// main window's docks start with many that the theme replaces before they are ever shown.
class LazyIconEngine : public QIconEngine {
public:
	explicit LazyIconEngine(QString path);

	void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
	QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
	QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
	QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
	QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
	void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override;
	void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override;
	QIconEngine *clone() const override;
	QString key() const override;
	bool isNull() override;

private:
	QIcon &Icon();

	QString path;
	std::optional<QIcon> icon;
};

// The icon of that file, read when first needed.
QIcon LazyIcon(const QString &path);
