/*
 * Turns the attributes of XSplit items into scene items plus the sources they show, as JSON.
 * ConvertXSplitItems() asks XSplitSources whether an item's srcid is already known and reuses that
 * source's name; otherwise a converter chosen by the item's type fills in id and settings, and
 * Append() registers the source. Scene items refer to sources by name, hence UniqueName() for new
 * ones. The scenes must be appended before the first call, since an item of type 11 looks its
 * scene up there.
 */
#include "importers/xsplit-items.hpp"

#include "importers/import-file-reader.hpp"
#include "importers/sl-json-read.hpp"

#include <vyn-engine.h>

#include <QXmlStreamReader>

#include <cmath>
#include <optional>

using nlohmann::json;

namespace {

// Used when the engine has no video yet.
constexpr double kDefaultCanvasWidth = 1920.0;
constexpr double kDefaultCanvasHeight = 1080.0;

std::string Std(QStringView text)
{
	return text.toString().toStdString();
}

double Number(QStringView text)
{
	bool ok = false;
	const double value = text.toDouble(&ok);
	return ok && std::isfinite(value) ? value : 0.0;
}

using sl_read::Member;

QString JsonString(const json &object, const char *key)
{
	return QString::fromStdString(sl_read::Text(object, key));
}

// The attributes of the root element of a small embedded XML text; none when it does not parse.
QXmlStreamAttributes EmbeddedRootAttributes(const QString &text)
{
	QXmlStreamReader reader(text);
	QXmlStreamAttributes attributes;
	bool haveRoot = false;
	int depth = 0;
	while (!reader.atEnd()) {
		switch (reader.readNext()) {
		case QXmlStreamReader::StartElement:
			if (!haveRoot) {
				attributes = reader.attributes();
				haveRoot = true;
			}
			if (++depth > kMaxImportJsonDepth)
				reader.raiseError(QStringLiteral("nested too deeply"));
			break;
		case QXmlStreamReader::EndElement:
			depth--;
			break;
		default:
			break;
		}
	}
	return reader.hasError() ? QXmlStreamAttributes() : attributes;
}

// Entries are separated by "|" and their path ends at "*". In "a.mp4*0|b.mp4*0" the first star is
// at 5 and the bar at 7, so "a.mp4" is stored and the next round starts at 8 with "b.mp4". A
// trailing bar adds an entry with an empty value.
json PlayList(const QString &list)
{
	json files = json::array();
	qsizetype start = 0;
	for (;;) {
		const QStringView rest = QStringView(list).mid(start);
		const qsizetype star = rest.indexOf(u'*');
		files.push_back(json{{"value", Std(star < 0 ? rest : rest.left(star))}});
		const qsizetype bar = rest.indexOf(u'|');
		if (bar < 0)
			break;
		start += bar + 1;
	}
	return files;
}

// A playlist takes precedence over the item. Otherwise the text before "://" decides: no scheme
// means a local file, smlndi sets just the source id, and other schemes are kept as input up to
// the first backslash.
void ConvertMedia(const QXmlStreamAttributes &node, json &source, json &settings)
{
	const QString playList = node.value("FilePlaylist").toString();
	const QString item = node.value("item").toString();
	if (!playList.isEmpty()) {
		source["id"] = "vlc_source";
		settings["playlist"] = PlayList(playList);
		if (node.value("OpWhenFinished") == u"2")
			settings["loop"] = true;
		return;
	}
	const qsizetype scheme = item.indexOf(QStringLiteral("://"));
	if (scheme < 0) {
		source["id"] = "ffmpeg_source";
		settings["local_file"] = Std(QString(item).replace(u'\\', u'/'));
		settings["is_local_file"] = true;
	} else if (QStringView(item).left(scheme) == u"smlndi") {
		source["id"] = "ndi_source";
	} else {
		source["id"] = "ffmpeg_source";
		const qsizetype backslash = item.indexOf(u'\\');
		settings["input"] = Std(backslash < 0 ? QStringView(item) : QStringView(item).left(backslash));
		settings["is_local_file"] = false;
	}
}

void ConvertAudio(const QXmlStreamAttributes &node, json &source, json &settings)
{
	const QString device = node.value("itemaudio").toString();
	if (device.isEmpty()) {
		source["id"] = "dshow_input";
		return;
	}
	source["id"] = "wasapi_input_capture";
	// For a device ending in "\wave:{AB}" the tail is "{AB}" and the id becomes
	// "{0.0.1.00000000}.{ab}", as the whole string is lowercased.
	const QString marker = QStringLiteral("\\wave:");
	const qsizetype found = device.indexOf(marker);
	const QString tail = found >= 0 ? device.mid(found + marker.size()) : device.mid(5);
	settings["device_id"] = Std((QStringLiteral("{0.0.1.00000000}.") + tail).toLower());
}

void ConvertScreen(const QXmlStreamAttributes &node, json &source, json &settings)
{
	const QXmlStreamAttributes root = EmbeddedRootAttributes(node.value("item").toString());
	if (!root.value("desktop").isEmpty()) {
		source["id"] = "monitor_capture";
		settings["capture_cursor"] = node.value("ScrCapShowMouse").toInt() == 1;
		return;
	}
	source["id"] = "window_capture";
	QString windowClass = root.value("class").toString();
	if (windowClass.isEmpty())
		windowClass = QStringLiteral("class");
	const QStringView module = root.value("module");
	// Without a backslash lastIndexOf() gives -1, so mid(0) keeps the whole module. Window
	// "Notes", no class and module "C:\Apps\notes.exe" end up as "Notes:class:notes.exe".
	const QStringView executable = module.mid(module.lastIndexOf(u'\\') + 1);
	settings["window"] = Std(root.value("window").toString() + u':' + windowClass + u':' + executable.toString());
	settings["priority"] = 2;
}

void ConvertGame(const QXmlStreamAttributes &node, json &source, json &settings)
{
	QString item = node.value("item").toString();
	// Undoes a second level of escaping; text still starting with "&lt;" has no root element for
	// the reader, and the executable name would stay empty.
	item.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
	    .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
	    .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
	const QXmlStreamAttributes root = EmbeddedRootAttributes(item);
	source["id"] = "game_capture";
	settings["window"] = "::" + Std(root.value("imagename"));
	settings["capture_mode"] = "window";
}

std::optional<json> ParseObject(const QString &text)
{
	std::optional<json> value = ParseImportJson(text.toStdString());
	if (!value || !value->is_object())
		return std::nullopt;
	return value;
}

json SlideShowSettings(const QString &item)
{
	const qsizetype marker = item.indexOf(QStringLiteral("images\":["));
	if (marker < 0)
		return json::object();
	// From the "[" on; the pairs are Windows path separators written escaped.
	const QString text = item.mid(marker + 8).replace(QStringLiteral("\\\\"), QStringLiteral("/"));
	const qsizetype close = text.indexOf(u']');
	if (close < 0)
		return json::object();
	const std::optional<json> images = ParseImportJson(text.left(close + 1).toStdString());
	if (!images || !images->is_array())
		return json::object();
	json files = json::array();
	for (const json &image : *images)
		files.push_back(json{{"value", image.is_string() ? image.get<std::string>() : std::string()}});

	// The rest of the object after the list; nothing after the "]" leaves nothing to read.
	QString rest = text.mid(close + 1);
	if (rest.isEmpty())
		return json::object();
	// Overwriting the comma that followed the list with a brace makes the remainder an object
	// again: ,"delay":5} becomes {"delay":5}.
	rest[0] = u'{';
	const std::optional<json> options = ParseObject(rest);
	if (!options)
		return json::object();
	const json &delay = Member(*options, "delay");
	// A delay of 5 gives 5 * 1000 + 700 = 5700; a non-numeric one gives 700.
	const double slideTime = (delay.is_number() ? delay.get<double>() : 0.0) * 1000.0 + 700.0;
	json time = slideTime;
	// Whole values are stored as integers, so 5700 and not 5700.0. The bound keeps the cast inside
	// the range where a double holds whole numbers exactly.
	if (std::isfinite(slideTime) && slideTime == std::floor(slideTime) && std::fabs(slideTime) < 9.0e15)
		time = (long long)(slideTime);
	return json{{"files", std::move(files)}, {"randomize", Member(*options, "random")}, {"slide_time", time}};
}

json TextSettings(const QString &item)
{
	// The JSON starts right after the star. Without "*{" the whole item is parsed, which fails for
	// text beginning with the plugin prefix and so yields empty settings.
	const qsizetype start = item.indexOf(QStringLiteral("*{"));
	// Every backslash becomes "/" before parsing, escapes inside the JSON text included.
	const QString text = QString(start < 0 ? item : item.mid(start + 1)).replace(u'\\', u'/');
	const std::optional<json> object = ParseObject(text);
	if (!object)
		return json::object();
	const QString outline = JsonString(*object, "outline");
	int outlineSize = 0;
	if (outline == u"thinner")
		outlineSize = 5;
	else if (outline == u"thin")
		outlineSize = 10;
	else if (outline == u"thick")
		outlineSize = 20;
	else if (outline == u"thicker")
		outlineSize = 40;
	return json{{"text", Member(*object, "text")},
		    {"font", {{"face", Member(*object, "fontStyle")}, {"size", 200}}},
		    {"outline", outlineSize != 0},
		    {"outline_size", outlineSize},
		    {"outline_color", HexColorToInt(JsonString(*object, "outlineColor"))},
		    {"color", HexColorToInt(JsonString(*object, "color"))},
		    {"align", Member(*object, "textAlign")},
		    {"valign",
		     Std(JsonString(*object, "vertAlign").replace(QStringLiteral("middle"), QStringLiteral("center")))},
		    {"alpha", Member(*object, "opacity")}};
}

// The first two cases replace settings as a whole; an item matching no prefix leaves the source
// without an id.
void ConvertPlugin(const QXmlStreamAttributes &node, json &source, json &settings)
{
	const QString item = node.value("item").toString();
	if (item.startsWith(QStringLiteral("html:plugin:imageslideshowplg*"))) {
		source["id"] = "slideshow";
		settings = SlideShowSettings(item);
	} else if (item.startsWith(QStringLiteral("html:plugin:titleplg"))) {
		source["id"] = "text_gdiplus";
		settings = TextSettings(item);
	} else if (item.startsWith(QStringLiteral("http"))) {
		source["id"] = "browser_source";
		const qsizetype star = item.indexOf(u'*');
		settings["url"] = Std(star < 0 ? QStringView(item) : QStringView(item).left(star));
	}
}

// Sets both sizes from the engine or both from the defaults, never a mix; a zero width or height
// counts as no video.
void CanvasSize(double &width, double &height)
{
	vyn_video_info info = {};
	if (vyn_get_video_info(&info) && info.base_width && info.base_height) {
		width = info.base_width;
		height = info.base_height;
	} else {
		width = kDefaultCanvasWidth;
		height = kDefaultCanvasHeight;
	}
}

} // namespace

void XSplitSources::Append(json source)
{
	// srcId and name refer into source, so it is moved into the array last. Before that push,
	// size() is the index the new element will get; try_emplace keeps the first entry when a
	// src_id repeats.
	const json &srcId = Member(source, "src_id");
	firstBySrcId.try_emplace(srcId.is_string() ? srcId.get<std::string>() : std::string(), sources.size());
	const json &name = Member(source, "name");
	if (name.is_string())
		names.insert(name.get<std::string>());
	sources.push_back(std::move(source));
}

// The pointer leads into the array and may dangle after the next Append(), so copy what is needed
// first. Null means the id is unknown.
const json *XSplitSources::FindBySrcId(const std::string &srcId) const
{
	auto it = firstBySrcId.find(srcId);
	return it == firstBySrcId.end() ? nullptr : &sources[it->second];
}

// Does not reserve the result: Append() must register it before the next call, or a free base
// would be handed out twice. With "Cam" taken, the first call tries "Cam 0" and the next one
// starts at "Cam 1".
std::string XSplitSources::UniqueName(const std::string &base)
{
	if (!names.count(base))
		return base;
	// Names are only ever added: a number found taken stays taken.
	unsigned long long &counter = nextSuffix.try_emplace(base, 0).first->second;
	std::string candidate;
	do
		candidate = base + " " + std::to_string(counter++);
	while (names.count(candidate));
	return candidate;
}

// Each digit shifts the value by four bits: "#FF8000" gives 0xFF8000, or 16744448. Beyond eight
// digits the top ones drop out through unsigned wraparound, "FFFFFFFF" comes out as -1, and empty
// text gives 0.
int32_t HexColorToInt(const QString &text)
{
	QStringView digits(text);
	if (digits.startsWith(u'#'))
		digits = digits.mid(1);
	uint32_t value = 0;
	for (const QChar c : digits) {
		const char16_t u = c.unicode();
		uint32_t digit;
		if (u >= '0' && u <= '9')
			digit = u - '0';
		else if (u >= 'A' && u <= 'F')
			digit = u - 'A' + 10;
		else if (u >= 'a' && u <= 'f')
			digit = u - 'a' + 10;
		else
			return 0;
		value = value * 16u + digit;
	}
	return int32_t(value);
}

void ConvertXSplitItems(const std::vector<QXmlStreamAttributes> &itemNodes, json &items, XSplitSources &sources)
{
	double width = 0.0;
	double height = 0.0;
	for (const QXmlStreamAttributes &node : itemNodes) {
		const std::string srcId = Std(node.value("srcid"));
		std::string name;
		if (const json *existing = sources.FindBySrcId(srcId)) {
			name = Std(JsonString(*existing, "name"));
		} else {
			bool ok = false;
			int type = node.value("type").toInt(&ok);
			if (!ok)
				type = 0;
			QString base = node.value("cname").toString();
			if (base.isEmpty())
				base = node.value("name").toString();

			// The item attribute of this type holds a scene's src_id, and no new source is made.
			// An unknown scene leaves the name empty.
			if (type == 11) {
				const json *scene = sources.FindBySrcId(Std(node.value("item")));
				name = scene ? Std(JsonString(*scene, "name")) : std::string();
			} else {
				name = sources.UniqueName(Std(base));
				json source = {
				    {"name", name}, {"src_id", srcId}, {"volume", Number(node.value("volume"))}};
				json settings = json::object();
				switch (type) {
				case 1:
					ConvertMedia(node, source, settings);
					break;
				case 2:
					ConvertAudio(node, source, settings);
					break;
				case 4:
					source["id"] = "image_source";
					settings["file"] = Std(node.value("item").toString().replace(u'\\', u'/'));
					break;
				case 5:
					ConvertScreen(node, source, settings);
					break;
				case 7:
					ConvertGame(node, source, settings);
					break;
				case 8:
					ConvertPlugin(node, source, settings);
					break;
				// Other types, unreadable ones (0) included, still get a named source, just
				// without an id.
				default:
					break;
				}
				source["settings"] = std::move(settings);
				sources.Append(std::move(source));
			}
		}

		CanvasSize(width, height);
		// Edges are fractions of the canvas. At 1920 wide, pos_left 0.25 and pos_right 0.75 give x
		// = 480 and a bounds width of 0.5 * 1920 = 960.
		const double left = Number(node.value("pos_left"));
		const double top = Number(node.value("pos_top"));
		const double right = Number(node.value("pos_right"));
		const double bottom = Number(node.value("pos_bottom"));
		items.push_back(json{{"name", name},
				     {"visible", node.value("visible") == u"1"},
				     {"bounds_type", 2},
				     {"pos", {{"x", left * width}, {"y", top * height}}},
				     {"bounds", {{"x", (right - left) * width}, {"y", (bottom - top) * height}}}});
	}
}
