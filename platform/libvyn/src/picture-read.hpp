#pragma once

#include "file-readers.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <string>

namespace standin {

// A file read whole and opened as a picture, its size checked before anything is decoded.
class PictureRead {
public:
	// False, with error set, when the file cannot be read or its picture is larger than maxSide a
	// side.
	bool open(ReadFile &file, int maxSide, std::string &error)
	{
		if (!file.readAll(bytes)) {
			error = file.error();
			return false;
		}
		const QSize size = reader_.size();
		if (size.width() > maxSide || size.height() > maxSide) {
			error = "it is larger than " + std::to_string(maxSide) + " pixels a side";
			return false;
		}
		return true;
	}
	QImageReader &reader() { return reader_; }

private:
	QByteArray bytes;
	QBuffer buffer{&bytes};
	QImageReader reader_{&buffer};
};

} // namespace standin
