// Writes the application icon in the sizes a desktop's icon theme looks for:
// icon-sizes SOURCE.png OUTPUT_FOLDER NAME SIZE... gives OUTPUT_FOLDER/SIZExSIZE/apps/NAME.png.
#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[])
{
	if (argc < 5) {
		std::fprintf(stderr, "usage: icon-sizes SOURCE.png OUTPUT_FOLDER NAME SIZE...\n");
		return 2;
	}
	const QImage source(QString::fromLocal8Bit(argv[1]));
	if (source.isNull()) {
		std::fprintf(stderr, "icon-sizes: cannot read %s\n", argv[1]);
		return 1;
	}
	for (int i = 4; i < argc; i++) {
		const int size = QString::fromLatin1(argv[i]).toInt();
		const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
		const QString file = folder + "/" + QString::fromLocal8Bit(argv[3]) + ".png";
		if (size <= 0 || !QDir().mkpath(folder) ||
		    !source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(file)) {
			std::fprintf(stderr, "icon-sizes: cannot write size %s\n", argv[i]);
			return 1;
		}
	}
	return 0;
}
