/*
 * Runs browser sources on the real web engine and checks them by the pixels of the composited
 * program, the requests their pages send to a local server, and the titles the pages set. The
 * fixture puts one scene on the output; tests add sources to it and poll until the expected state
 * appears, since loading and shutting down happen asynchronously. Reading a pixel renders a frame,
 * so waits that call Program also keep the sources drawn. The tests cover compositing and input,
 * local files with custom style and resizing, the page's lifetime, and which files a page may
 * load.
 */
#include "harness/eventually.hpp"
#include "harness/http-test-server.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/app-locale.hpp"
#include "source-dialogs/vyn-basic-interaction.hpp"

#include <standin-control.h>
#include <standin/graphics-control.h>
#include <standin/runtime-control.h>
#include <vyn-data.h>
#include <vyn-properties.h>
#include <vyn-scene.h>
#include <vyn-source.h>
#include <vyn.h>

#include <util/config-file.h>
#include <vyn-frontend-api.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>

#include <vector>

namespace {

// Left half red, right half transparent; counts presses and keys through requests.
const char *const kOverlay = "<html><body style=\"margin:0;background:transparent\">"
			     "<div style=\"position:fixed;left:0;top:0;width:50vw;height:100vh;"
			     "background:#ff0000\"></div><script>let clicks = 0;"
			     "document.addEventListener('mousedown', e => fetch('/click?n=' + (++clicks) +"
			     " '&x=' + e.clientX + '&y=' + e.clientY));"
			     "document.addEventListener('keydown', e => fetch('/key?k=' + e.key));</script>"
			     "</body></html>";

// Allows a difference of 3 per channel, alpha included: 252 passes for 255, 251 does not. The
// invalid colour Program returns on failure reads as black, which is near none of the colours the
// tests wait for.
bool Near(const QColor &a, const QColor &b)
{
	return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
	       std::abs(a.blue() - b.blue()) <= 3 && std::abs(a.alpha() - b.alpha()) <= 3;
}

HttpTestServer::Response Html(const std::string &body)
{
	// Without no-store a reload could come from the browser's cache, and the page loads counted by
	// Hits would be too few.
	return {200, {"Content-Type: text/html", "Cache-Control: no-store"}, body, {}};
}

// The offscreen views of source pages that are running.
size_t RunningPages()
{
	size_t pages = 0;
	for (QWidget *widget : QApplication::topLevelWidgets())
		pages += std::string(widget->metaObject()->className()) == "QWebEngineView";
	return pages;
}

// The title of the running page loaded from url; empty while there is none.
QString PageTitle(const QUrl &url)
{
	// The address must match exactly, which is how a test with two pages running tells them apart.
	for (QWidget *widget : QApplication::topLevelWidgets())
		if (std::string(widget->metaObject()->className()) == "QWebEngineView" &&
		    widget->property("url").toUrl() == url)
			return widget->property("title").toString();
	return QString();
}

// Tries every way a page has to read a file, each by a relative or absolute address, and puts
// what came of each into its title, as "done {...}" once all have answered.
const char *const kFileProbe = R"(<html><body style="margin:0;background:#000000"><script>
const results = {};
let pending = 0;
function done(name, value) {
	results[name] = value;
	if (--pending === 0)
		document.title = 'done ' + JSON.stringify(results);
}
function readText(text) { return text.includes('inside-words') ? 'inside' : text.includes('secret-words') ? 'read' : 'empty'; }
function probeFetch(name, url) {
	pending++;
	fetch(url).then(r => r.text()).then(t => done(name, readText(t)), () => done(name, 'refused'));
}
function probeXhr(name, url) {
	pending++;
	try {
		const x = new XMLHttpRequest();
		x.open('GET', url, false);
		x.send();
		done(name, readText(x.responseText));
	} catch (e) { done(name, 'refused'); }
}
// A frame is read when its text can be, or when its script ran and told this page so (its
// message is queued before the frame's load event).
let framesRan = 0;
window.addEventListener('message', e => { if (e.data === 'secret-words') framesRan++; });
function probeFrame(name, url) {
	pending++;
	const frame = document.createElement('iframe');
	frame.onload = () => setTimeout(() => {
		let value = framesRan ? 'read' : 'refused';
		try { value = readText(frame.contentDocument.body.textContent); } catch (e) {}
		done(name, value);
	}, 0);
	frame.src = url;
	document.body.appendChild(frame);
}
function probeImage(name, url) {
	pending++;
	const image = new Image();
	image.onload = () => done(name, 'loaded');
	image.onerror = () => done(name, 'refused');
	image.src = url;
}
function probeWorker(name, url) {
	pending++;
	const worker = new Worker('worker.js');
	worker.onmessage = e => done(name, e.data === 'refused' ? 'refused' : readText(e.data));
	worker.onerror = () => done(name, 'refused');
	worker.postMessage(url);
}
const secret = new URL('../secret.txt', location.href).href;
pending++;
probeFetch('fetch', secret);
probeXhr('xhr', '../secret.txt');
probeFrame('iframe', secret);
probeFrame('iframeScript', new URL('../outside.html', location.href).href);
probeFetch('fetchThroughLink', 'link.txt');
probeFetch('fetchWithHost', 'file://localhost' + new URL(secret).pathname);
probeWorker('workerFetch', secret);
probeFetch('fetchInside', 'notes.txt');
probeImage('image', 'dot.png');
probeImage('imageBelow', 'art/dot.png');
probeImage('imageOutside', '../outside.png');
probeImage('imageThroughLink', 'link.png');
done('start', 'ok');
</script></body></html>)";

// Browser sources on the real web engine, composited into the program.
class BrowserSourceTest : public TempRootTest {
protected:
	// The module is allowed before a test creates its first browser source, and the scene is put
	// on output channel 0 so that it is what gets rendered.
	void SetUp() override
	{
		standin_allow_browser_module(true);
		server.respond("/overlay", Html(kOverlay));
		server.respond("/click", Html(""));
		server.respond("/key", Html(""));
		scene = vyn_scene_create("Scene");
		vyn_set_output_source(0, vyn_scene_get_source(scene));
	}
	void TearDown() override
	{
		// The scene is taken off the output first, then the test's references to the sources and
		// the scene are dropped, so nothing keeps the pages in use when the wait for their end
		// begins.
		vyn_set_output_source(0, nullptr);
		for (vyn_source_t *source : sources)
			vyn_source_release(source);
		vyn_scene_release(scene);
		// Pages go on the UI thread.
		ASSERT_EVENTUALLY(RunningPages() == 0, 30000);
		standin_reset();
		standin_allow_browser_module(false);
	}

	// Takes over the caller's reference to settings, which must not be used afterwards. The
	// reference to the new source stays in sources until TearDown.
	vyn_sceneitem_t *Add(const char *type, vyn_data_t *settings)
	{
		vyn_source_t *source = vyn_source_create(type, type, settings, nullptr);
		vyn_data_release(settings);
		sources.push_back(source);
		return vyn_scene_add(scene, source);
	}
	vyn_sceneitem_t *AddColour(uint32_t abgr)
	{
		// The value is read from the high byte down as alpha, blue, green, red: 0xFF00FF00 is
		// opaque green.
		vyn_data_t *settings = vyn_data_create();
		vyn_data_set_int(settings, "color", abgr);
		vyn_data_set_int(settings, "width", 1920);
		vyn_data_set_int(settings, "height", 1080);
		return Add("color_source", settings);
	}
	vyn_sceneitem_t *AddPage(const std::string &url, const char *css = "", bool shutdown = false)
	{
		vyn_data_t *settings = vyn_data_create();
		vyn_data_set_string(settings, "url", url.c_str());
		vyn_data_set_int(settings, "width", 1920);
		vyn_data_set_int(settings, "height", 1080);
		vyn_data_set_string(settings, "css", css);
		vyn_data_set_bool(settings, "shutdown", shutdown);
		// On for each page added here, whereas shutdown is off unless the test asks for it.
		vyn_data_set_bool(settings, "restart_when_active", true);
		return Add("browser_source", settings);
	}

	size_t Hits(const std::string &path) const
	{
		// Counts requests whose path is exactly the one given; each match adds 1.
		size_t hits = 0;
		for (const auto &request : server.requests())
			hits += request.path == path;
		return hits;
	}

	// The program's pixel, straight RGBA.
	static QColor Program(uint32_t x, uint32_t y)
	{
		// Renders anew on each call, so polling this in a wait both advances the program and reads
		// it.
		standin_render_main(0, 0);
		uint32_t cx = 0, cy = 0;
		// Called without a buffer, this only asks for the frame's size.
		standin_main_frame(nullptr, 0, &cx, &cy);
		// Widened to size_t before multiplying, so that a large frame cannot overflow 32 bits.
		std::vector<uint8_t> data(size_t(cx) * cy * 4);
		// No frame, a failed copy or a point outside the frame gives an invalid colour, which
		// callers can test with isValid().
		if (!cx || !standin_main_frame(data.data(), cx * 4, &cx, &cy) || x >= cx || y >= cy)
			return QColor();
		// Four bytes per pixel in tightly packed rows: in a frame 1920 wide, the pixel at 400, 540
		// starts at (540 * 1920 + 400) * 4 = 4148800.
		const uint8_t *p = data.data() + (size_t(y) * cx + x) * 4;
		return QColor(p[0], p[1], p[2], p[3]);
	}

	HttpTestServer server;
	vyn_scene_t *scene = nullptr;
	std::vector<vyn_source_t *> sources;
};

TEST_F(BrowserSourceTest, TransparentOverlayIsCompositedOverAColourAndTakesClicksAndKeys)
{
	// Added before the page so that it lies underneath.
	AddColour(0xFF00FF00); // green
	vyn_source_t *overlay = vyn_sceneitem_get_source(AddPage(server.url("/overlay")));

	// The page's left half is red; through its transparent right half the colour shows.
	ASSERT_EVENTUALLY(Near(Program(400, 540), QColor(255, 0, 0)), 30000) << Program(400, 540).name().toStdString();
	// Needs no wait of its own: red on the left has already shown that the page is drawn.
	EXPECT_TRUE(Near(Program(1500, 540), QColor(0, 255, 0))) << Program(1500, 540).name().toStdString();

	// A click in the middle of the interaction window's picture reaches the middle of the page.
	QDir().mkpath(root.userPath());
	// The interaction window belongs to the main window, which is set up here with only a
	// configuration and a locale.
	ConfigHandle global;
	global.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
	AppLocale locale;
	ASSERT_TRUE(locale.InitLocale(global));
	auto main = std::make_unique<VYNBasic>();
	VYNBasic::SetStandaloneInstance(main.get(), global);
	main->OpenInteraction(overlay);
	VYNBasicInteraction *dialog = main->InteractionDialog();
	ASSERT_NE(dialog, nullptr);
	// A square preview for a 16:9 page, so the picture cannot fill it undistorted. The preview's
	// centre at 400, 400 must still arrive as 1920 / 2 = 960 and 1080 / 2 = 540.
	dialog->Preview()->setFixedSize(800, 800);
	// Applies the new size at once, before the clicks are sent.
	dialog->layout()->activate();
	for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
		const QPointF centre(400, 400);
		// The last button argument is the state after the event: left is held after the press,
		// nothing after the release.
		QMouseEvent click(type, centre, centre, Qt::LeftButton,
				  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
		QCoreApplication::sendEvent(dialog->Preview(), &click);
	}
	// The page numbers its mousedown events, so n=1 also shows that press and release together
	// made a single click.
	ASSERT_EVENTUALLY(server.lastRequest("/click").target == "/click?n=1&x=960&y=540", 30000)
	    << server.lastRequest("/click").target;

	// Keys typed into the window reach the page as the keys they are.
	QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
	// A press is enough, as the page listens for keydown.
	QCoreApplication::sendEvent(dialog->Preview(), &press);
	ASSERT_EVENTUALLY(server.lastRequest("/key").target == "/key?k=q", 30000) << server.lastRequest("/key").target;

	// Taken down from the inside out: the dialog, the pointer to the standalone window, the window
	// itself, and last the frontend callbacks.
	delete main->InteractionDialog();
	VYNBasic::SetStandaloneInstance(nullptr, nullptr);
	main.reset();
	vyn_frontend_set_callbacks_internal(nullptr);
}

TEST_F(BrowserSourceTest, LocalFileTakesTheCustomStyleAndResizes)
{
	const QString file = root.userPath("overlay.html");
	QDir().mkpath(root.userPath());
	QFile page(file);
	ASSERT_TRUE(page.open(QIODevice::WriteOnly));
	page.write("<html><body style=\"margin:0;background:#ff0000\"></body></html>");
	// Closing writes the buffered text out, so the source finds the whole page when it loads the
	// file.
	page.close();

	AddColour(0xFF00FF00);
	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_bool(settings, "is_local_file", true);
	vyn_data_set_string(settings, "local_file", file.toUtf8().constData());
	// The page covers 400 by 300 from the scene's corner: 200, 150 is its middle, while 600, 150
	// lies outside and shows the green source.
	vyn_data_set_int(settings, "width", 400);
	vyn_data_set_int(settings, "height", 300);
	// The style's quote and back-quote must not end the script that carries it.
	vyn_data_set_string(settings, "css", "body { background: #0000ff !important; } /* ` ' \" */");
	vyn_source_t *overlay = vyn_sceneitem_get_source(Add("browser_source", settings));

	// The file itself is red, so blue can only come from the custom style.
	ASSERT_EVENTUALLY(Near(Program(200, 150), QColor(0, 0, 255)), 30000) << Program(200, 150).name().toStdString();
	EXPECT_TRUE(Near(Program(600, 150), QColor(0, 255, 0)));

	vyn_data_t *wider = vyn_data_create();
	// Only the width is given; the address, height and style must survive the update. At 800 wide
	// the page now covers 600, 150, and blue there shows that the style still applies.
	vyn_data_set_int(wider, "width", 800);
	vyn_source_update(overlay, wider);
	vyn_data_release(wider);
	ASSERT_EVENTUALLY(Near(Program(600, 150), QColor(0, 0, 255)), 30000) << Program(600, 150).name().toStdString();
}

// Each stage expects exactly one more load than the last, from 1 to 4. The counts are compared for
// equality, so a surplus reload overshoots and the wait fails.
TEST_F(BrowserSourceTest, PagesShutDownWhileHiddenAndReloadWhenShownActivatedOrRefreshed)
{
	// Every load of the page ends with a request for /ready.
	server.respond("/page", Html("<html><body style=\"margin:0;background:#ff0000\" "
				     "onload=\"fetch('/ready')\"></body></html>"));
	server.respond("/ready", Html(""));
	// The last argument makes the page shut down whenever it is not shown.
	vyn_sceneitem_t *item = AddPage(server.url("/page"), "", true);
	vyn_source_t *source = vyn_sceneitem_get_source(item);
	ASSERT_EVENTUALLY(Near(Program(10, 10), QColor(255, 0, 0)) && Hits("/ready") == 1, 30000) << Hits("/ready");
	ASSERT_EQ(RunningPages(), 1u);
	// The page's window is mapped for the web engine to draw, but lies on no screen and takes no
	// pointer or focus.
	for (QWidget *widget : QApplication::topLevelWidgets()) {
		if (std::string(widget->metaObject()->className()) != "QWebEngineView")
			continue;
		for (const QScreen *screen : QGuiApplication::screens())
			EXPECT_FALSE(screen->virtualGeometry().intersects(widget->frameGeometry()));
		// testFlags is true only if all of the given flags are set.
		EXPECT_TRUE(widget->windowFlags().testFlags(
		    Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint));
	}

	// Hidden, nothing draws it: the page goes; shown again, it loads again.
	vyn_sceneitem_set_visible(item, false);
	ASSERT_EVENTUALLY(RunningPages() == 0, 30000);
	vyn_sceneitem_set_visible(item, true);
	ASSERT_EVENTUALLY(Near(Program(10, 10), QColor(255, 0, 0)) && Hits("/ready") == 2, 30000) << Hits("/ready");

	// Back in the program after another scene, the page loads again.
	vyn_scene_t *other = vyn_scene_create("Other");
	// The fixture still holds its scene, so the item and its source live on while the other scene
	// is on the output.
	vyn_set_output_source(0, vyn_scene_get_source(other));
	// Waits until the source has really become inactive; switching back sooner might not count as
	// an activation. Program is in the condition to keep frames being drawn.
	ASSERT_EVENTUALLY(Program(10, 10).isValid() && !vyn_source_active(source), 30000);
	vyn_set_output_source(0, vyn_scene_get_source(scene));
	// Released only after the output has gone back to the first scene.
	vyn_scene_release(other);
	// Waits keep drawing the program, as the studio does: a page nothing draws shuts down.
	ASSERT_EVENTUALLY(Program(10, 10).isValid() && Hits("/ready") == 3, 30000) << Hits("/ready");

	// The toolbar's refresh button reloads it.
	vyn_properties_t *props = vyn_source_properties(source);
	// Clicks the button through the source's properties, so the reload takes the same way as a
	// user's click there.
	vyn_property_button_clicked(vyn_properties_get(props, "refreshnocache"), source);
	vyn_properties_destroy(props);
	ASSERT_EVENTUALLY(Program(10, 10).isValid() && Hits("/ready") == 4, 30000) << Hits("/ready");
	// As many page requests as finished loads: each reload fetched the page from the server again.
	EXPECT_EQ(Hits("/page"), 4u);
}

TEST_F(BrowserSourceTest, ALocalPageLoadsFilesOfItsFolderAndBelowOnly)
{
	// The page, its worker and the inside files go into this folder; the files it must not reach
	// lie one level above, in the home folder.
	const QString folder = root.home() + "/overlay";
	ASSERT_TRUE(QDir().mkpath(folder + "/art"));
	ASSERT_TRUE(TempRoot::writeFile(folder + "/page.html", kFileProbe));
	// The worker fetches the address it is sent and posts back the text, or the word refused, so
	// the probe also covers requests made off the page's main thread.
	ASSERT_TRUE(TempRoot::writeFile(folder + "/worker.js",
					"onmessage = e => fetch(e.data).then(r => r.text())"
					".then(t => postMessage(t), () => postMessage('refused'));"));
	// Files inside and outside hold different words, so a probe can tell from the text which file
	// it got.
	ASSERT_TRUE(TempRoot::writeFile(folder + "/notes.txt", "inside-words"));
	ASSERT_TRUE(TempRoot::writeFile(root.home() + "/secret.txt", "secret-words"));
	ASSERT_TRUE(
	    TempRoot::writeFile(root.home() + "/outside.html",
				"<html><body><script>parent.postMessage('secret-words', '*');</script></body></html>"));
	// Real images, so that a refused load cannot be blamed on a broken file.
	QImage dot(4, 4, QImage::Format_RGB32);
	dot.fill(Qt::white);
	for (const QString &path : {folder + "/dot.png", folder + "/art/dot.png", root.home() + "/outside.png"})
		ASSERT_TRUE(dot.save(path));
	// Links inside the folder that lead out of it.
	ASSERT_TRUE(QFile::link("../secret.txt", folder + "/link.txt"));
	// The targets are relative to the link's own folder, so both links point into the home folder
	// although their own paths are inside.
	ASSERT_TRUE(QFile::link("../outside.png", folder + "/link.png"));

	vyn_data_t *settings = vyn_data_create();
	vyn_data_set_bool(settings, "is_local_file", true);
	vyn_data_set_string(settings, "local_file", (folder + "/page.html").toUtf8().constData());
	Add("browser_source", settings);
	const QUrl url = QUrl::fromLocalFile(folder + "/page.html");
	// The title is set when the page's counter of open probes reaches zero. An extra count, called
	// start, is held until all probes have been launched, so one that finishes at once cannot end
	// the run early.
	ASSERT_EVENTUALLY(Program(10, 10).isValid() && PageTitle(url).startsWith("done "), 30000)
	    << PageTitle(url).toStdString();
	// Skips the five characters of "done " to leave the JSON.
	const QJsonObject results = QJsonDocument::fromJson(PageTitle(url).mid(5).toUtf8()).object();
	const std::pair<const char *, const char *> expected[] = {
	    {"fetch", "refused"},
	    {"xhr", "refused"},
	    {"iframe", "refused"},
	    {"iframeScript", "refused"},
	    {"fetchThroughLink", "refused"},
	    {"fetchWithHost", "refused"},
	    {"workerFetch", "refused"},
	    {"imageOutside", "refused"},
	    {"imageThroughLink", "refused"},
	    {"fetchInside", "inside"},
	    {"image", "loaded"},
	    {"imageBelow", "loaded"},
	};
	// A probe missing from the results reads as an empty string, which equals none of the expected
	// outcomes and so fails.
	for (const auto &[probe, outcome] : expected)
		EXPECT_EQ(results[probe].toString().toStdString(), outcome) << probe;

	// A page from the web loads no file at all, not even one it is told the path of.
	server.respond("/probe", Html("<html><body><script>const i = new Image();"
				      "i.onload = () => document.title = 'loaded';"
				      "i.onerror = () => document.title = 'refused';"
				      "i.src = '" +
				      QUrl::fromLocalFile(folder + "/dot.png").toString().toStdString() +
				      "';</script></body></html>"));
	// The local page is still running beside this one; the title is looked up by address.
	AddPage(server.url("/probe"));
	const QUrl web(QString::fromStdString(server.url("/probe")));
	// Accepts either outcome, so a page that did load the file fails the check below at once
	// instead of running into the timeout.
	const auto answered = [&] { return PageTitle(web) == "loaded" || PageTitle(web) == "refused"; };
	ASSERT_EVENTUALLY(Program(10, 10).isValid() && answered(), 30000) << PageTitle(web).toStdString();
	EXPECT_EQ(PageTitle(web).toStdString(), "refused");
}

} // namespace
