/*
 * Puts the fixture files of two other programs through their importers, writes the resulting JSON
 * where the window looks for collections, and loads it. The scenes are then compared with a table
 * of expected items, which tests the importer and the loader together. The window and the
 * collection paths come from CollectionTest.
 */
#include "../importers/import-fixtures.hpp"
#include "collection-fixture.hpp"
#include "harness/modal-answerer.hpp"
#include "importers/classic-importer.hpp"
#include "importers/xsplit-importer.hpp"

#include <vyn-scene.h>
#include <vyn-source.h>

#include <QFile>

#include <string>

using nlohmann::json;

namespace {

using ImportedCollectionTest = CollectionTest;

// x and y are the item's position; cx and cy are its bounding box, not its scale or the size of
// its source.
struct Placed {
	const char *scene;
	const char *source;
	const char *type; // as loaded, after the platform translation
	float x, y, cx, cy;
};

} // namespace

// What the import dialog writes loads as a collection: its scenes, and the text and image
// sources placed as in the other program's file.
TEST_F(ImportedCollectionTest, ImportedCollectionsLoadWithTheirSourcesPlaced)
{
	// Nothing to warn about: a warning fails the test instead of hanging it.
	ModalAnswerer modals;
	ClassicImporter classic;
	XSplitImporter xsplit;
	// placed lists only the items to check, so others in the scene go unnoticed. The xsplit rows
	// include a scene with an empty name and a scene used as a source: "Main" inside "Second".
	struct Case {
		Importer *importer;
		const char *fixture;
		const char *file;
		const char *current;
		std::vector<Placed> placed;
	} cases[] = {
	    {&classic,
	     "classic-full.xconfig",
	     "classic",
	     "Main",
	     {{"Main", "Title", "text_ft2_source_v2", 10, 20, 400, 100},
	      {"Main", "Logo", "image_source", 0, 0, 256, 256},
	      {"Extras", "Title2", "text_ft2_source_v2", 0, 0, 0, 0}}},
	    {&xsplit,
	     "xsplit-full.xml",
	     "xsplit",
	     "Main",
	     {{"", "Logo", "image_source", 480, 0, 960, 540},
	      {"Main", "Title", "text_ft2_source_v2", 0, 0, 0, 0},
	      {"Second", "Main", "scene", 960, 540, 960, 540}}},
	};
	for (const Case &c : cases) {
		// Fresh for each case, so nothing from the first import can pass for a result of the
		// second.
		std::string name;
		json out;
		ASSERT_EQ(c.importer->ImportCollection(FixturePath(c.fixture), name, out), ImportSucceeded);
		QFile file(CollectionPath(c.file));
		ASSERT_TRUE(file.open(QIODevice::WriteOnly));
		file.write(QByteArray::fromStdString(out.dump()));
		// Closing flushes the buffered text to disk; Load opens the file by itself and could
		// otherwise read it incomplete.
		file.close();

		main->Load(CollectionFile(c.file).c_str());
		VYNSource current = main->GetCurrentSceneSource();
		ASSERT_TRUE(current) << c.fixture;
		EXPECT_STREQ(vyn_source_get_name(current), c.current) << c.fixture;
		for (const Placed &p : c.placed) {
			// scene and item below are borrowed from this source, so the holder has to live until
			// the end of the round.
			VYNSource sceneSource = Adopt(vyn_get_source_by_name(p.scene));
			ASSERT_TRUE(sceneSource) << c.fixture << " " << p.scene;
			vyn_scene_t *scene = vyn_scene_from_source(sceneSource);
			ASSERT_TRUE(scene) << p.scene;
			vyn_sceneitem_t *item = vyn_scene_find_source(scene, p.source);
			ASSERT_TRUE(item) << c.fixture << " " << p.scene << "/" << p.source;
			EXPECT_STREQ(vyn_source_get_id(vyn_sceneitem_get_source(item)), p.type) << p.source;
			vec2 pos, bounds;
			vyn_sceneitem_get_pos(item, &pos);
			vyn_sceneitem_get_bounds(item, &bounds);
			// Exact comparison of floats works here because the expected values are whole numbers
			// that a float holds exactly.
			EXPECT_EQ(pos.x, p.x) << p.source;
			EXPECT_EQ(pos.y, p.y) << p.source;
			EXPECT_EQ(bounds.x, p.cx) << p.source;
			EXPECT_EQ(bounds.y, p.cy) << p.source;
		}
	}
	EXPECT_TRUE(modals.seen().isEmpty());
}
