/*
 * Checks that scene and source references survive QDataStream, both inside a QVariant and
 * directly. Only a UUID is written, so reading looks up the living object and yields the same one,
 * not a copy. If nothing has that UUID, the reference becomes empty and lets go of what it held.
 */
#include "shell/vyn-refs.hpp"

#include <vyn.h>
#include <standin/data-control.h>

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

class RefsStreamTest : public ::testing::Test {
protected:
	void SetUp() override { standin_reset(); }
	void TearDown() override
	{
		// Destruction is queued, so waiting here keeps leftovers of one test out of the next.
		standin_reset();
		vyn_wait_for_destroy_queue();
	}
};

// What a dragged list row goes through: its data is saved as variants and read back.
QVariant RoundTrip(const QVariant &value, QDataStream::Status *written)
{
	QByteArray bytes;
	{
		QDataStream out(&bytes, QIODevice::WriteOnly);
		out << value;
		*written = out.status();
	}
	// A second stream starts at the first byte, as a drop target would.
	QDataStream in(bytes);
	QVariant read;
	in >> read;
	return read;
}

TEST_F(RefsStreamTest, ScenesAndSourcesTravelAsVariantsAndComeBackAsTheSameObjects)
{
	VYNScene scene = Adopt(vyn_scene_create("Stream scene"));
	VYNSource source = Adopt(vyn_source_create("image_source", "Stream source", nullptr, nullptr));
	ASSERT_TRUE(scene);
	ASSERT_TRUE(source);

	QDataStream::Status written = QDataStream::Ok;
	const QVariant sceneBack = RoundTrip(QVariant::fromValue(scene), &written);
	EXPECT_EQ(written, QDataStream::Ok) << "the scene type has no data-stream operations";
	// Equality means the same object. That works because scene still keeps it alive during the
	// read.
	EXPECT_EQ(sceneBack.value<VYNScene>(), scene);

	const QVariant sourceBack = RoundTrip(QVariant::fromValue(source), &written);
	EXPECT_EQ(written, QDataStream::Ok) << "the source type has no data-stream operations";
	EXPECT_EQ(sourceBack.value<VYNSource>(), source);

	// An empty reference writes an empty UUID and reads back empty.
	EXPECT_FALSE(RoundTrip(QVariant::fromValue(VYNScene()), &written).value<VYNScene>());
}

TEST_F(RefsStreamTest, AUuidOfNoSourceGivesAnEmptyReferenceAndReleasesTheOldOne)
{
	QByteArray bytes;
	{
		// Plain strings are written, one for each of the two reads below.
		QDataStream out(&bytes, QIODevice::WriteOnly);
		out << QString("00000000-0000-0000-0000-000000000000")
		    << QString("00000000-0000-0000-0000-000000000000");
	}

	// Weak references don't keep their objects alive, so they can tell later whether the objects
	// are gone.
	VYNWeakSource weakSource;
	VYNWeakSource weakScene;
	{
		VYNSource held = Adopt(vyn_source_create("image_source", "Held", nullptr, nullptr));
		VYNScene heldScene = Adopt(vyn_scene_create("Held scene"));
		weakSource = GetWeakRef(held);
		weakScene = GetWeakRef(vyn_scene_get_source(heldScene));

		QDataStream in(bytes);
		in >> held >> heldScene;
		EXPECT_FALSE(held);
		EXPECT_FALSE(heldScene);
		// Without this wait an object could still sit in the destroy queue when the weak
		// references are checked.
		vyn_wait_for_destroy_queue();
		EXPECT_FALSE(GetStrongRef(weakSource)) << "the reference held before the read was kept";
		EXPECT_FALSE(GetStrongRef(weakScene)) << "the scene held before the read was kept";
	}
}

} // namespace
