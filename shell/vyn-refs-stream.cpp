/*
 * Writes scenes and sources to a data stream as text identifiers and turns them back into owned
 * references on reading. Both types share the same two helpers, so their stream format is
 * identical.
 */
#include "shell/vyn-refs.hpp"

#include <QDataStream>
#include <QString>

namespace {

QString SourceUuid(vyn_source_t *source)
{
	// A null source is written as an empty string, which ReadSource turns back into an empty
	// reference.
	return source ? QString::fromUtf8(vyn_source_get_uuid(source)) : QString();
}

VYNSource ReadSource(QDataStream &in)
{
	QString uuid;
	in >> uuid;
	if (uuid.isEmpty())
		return VYNSource();
	// The lookup returns a new reference, so it is adopted; taking another would leak one.
	return Adopt(vyn_get_source_by_uuid(uuid.toUtf8().constData()));
}

} // namespace

QDataStream &operator<<(QDataStream &out, const VYNScene &scene)
{
	return out << SourceUuid(vyn_scene_get_source(scene));
}

QDataStream &operator>>(QDataStream &in, VYNScene &scene)
{
	// Keeps the source alive until the assignment below has taken the scene's own reference.
	VYNSource source = ReadSource(in);
	scene = vyn_scene_from_source(source);
	return in;
}

QDataStream &operator<<(QDataStream &out, const VYNSource &source)
{
	return out << SourceUuid(source);
}

QDataStream &operator>>(QDataStream &in, VYNSource &source)
{
	source = ReadSource(in);
	return in;
}
