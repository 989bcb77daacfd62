/*
 * Accepts drags from other programs and turns what is dropped into sources. dropEvent sorts the
 * data: local files go by suffix to AddDropSource, other links first need a Yes in
 * AskAddDroppedUrl, and plain text goes straight on. AddDropSource fills the settings for the
 * kind, finds a free name, creates the source, records an undo step and puts the source in the
 * scene. Web links may carry layer-* query items that set the size, name and style, and these are
 * taken out of the address.
 */
#include "main-window/vyn-basic.hpp"

#include "shell/locale-text.hpp"

#include <vyn.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

// Files, texts and links dropped on the window become sources of the current scene.

namespace {

// The closing nullptr ends the search in HasExtension, which gets no length; a list without it
// would be read past its end.
const char *const textExtensions[] = {"txt", "log", nullptr};
const char *const htmlExtensions[] = {"htm", "html", nullptr};
const char *const imageExtensions[] = {"bmp", "gif", "jpeg", "jpg", "png", "tga", "webp", nullptr};
// Audio first, then video; "mp2" and "ogg" are both.
const char *const mediaExtensions[] = {
    "3ga", "669",  "a52", "aac",  "ac3",   "adt",   "adts",  "aif",  "aifc", "aiff", "amb",  "amr",  "aob", "ape",
    "au",  "awb",  "caf", "dts",  "flac",  "it",    "kar",   "m4a",  "m4b",  "m4p",  "m5p",  "mid",  "mka", "mlp",
    "mod", "mpa",  "mp1", "mp2",  "mp3",   "mpc",   "mpga",  "mus",  "oga",  "ogg",  "oma",  "opus", "qcp", "ra",
    "rmi", "s3m",  "sid", "spx",  "tak",   "thd",   "tta",   "voc",  "vqf",  "w64",  "wav",  "wma",  "wv",  "xa",
    "xm",  "3g2",  "3gp", "3gp2", "3gpp",  "amv",   "asf",   "avi",  "bik",  "crf",  "divx", "drc",  "dv",  "evo",
    "f4v", "flv",  "gvi", "gxf",  "iso",   "m1v",   "m2v",   "m2t",  "m2ts", "m4v",  "mkv",  "mov",  "mp2", "mp2v",
    "mp4", "mp4v", "mpe", "mpeg", "mpeg1", "mpeg2", "mpeg4", "mpg",  "mpv2", "mts",  "mtv",  "mxf",  "mxg", "nsv",
    "nuv", "ogg",  "ogm", "ogv",  "ogx",   "ps",    "rec",   "rm",   "rmvb", "rpl",  "thp",  "tod",  "ts",  "tts",
    "txd", "vob",  "vro", "webm", "wm",    "wmv",   "wtv",   nullptr};

bool HasExtension(const char *const *list, const QString &suffix)
{
	// Entries have no dot, matching QFileInfo::suffix(), which gives the part after the last dot:
	// "clip.old.MP4" gives "MP4" and matches "mp4". A name without a dot gives an empty suffix and
	// matches nothing.
	for (; *list; list++)
		if (suffix.compare(QLatin1String(*list), Qt::CaseInsensitive) == 0)
			return true;
	return false;
}

// The kind of a dropped file by its suffix; false for a file that makes no source.
bool KindOfFile(const QString &path, VYNBasic::DropType &type)
{
	// type is left untouched when the result is false, so callers must test the result before they
	// use it.
	const QString suffix = QFileInfo(path).suffix();
	if (HasExtension(textExtensions, suffix))
		type = VYNBasic::DropType_TextFile;
	else if (HasExtension(htmlExtensions, suffix))
		type = VYNBasic::DropType_Html;
	else if (HasExtension(imageExtensions, suffix))
		type = VYNBasic::DropType_Image;
	else if (HasExtension(mediaExtensions, suffix))
		type = VYNBasic::DropType_Media;
	else
		return false;
	return true;
}

QString FileNameOf(const char *path)
{
	return QUrl::fromLocalFile(QString::fromUtf8(path)).fileName(QUrl::FullyDecoded);
}

// Browser pages larger than a texture can hold are not drawn.
constexpr int MaxDropSize = 16384;

// A size from the link's query: a number that is not a positive size gives the canvas size.
int DropSize(const QUrlQuery &query, const char *key, uint32_t canvas)
{
	// With a canvas of 1920, "800" gives 800, "20000" is cut to 16384, and "0", "-5" or "abc" give
	// 1920. The canvas size itself is not cut.
	if (!query.hasQueryItem(key))
		return int(canvas);
	bool ok = false;
	const int size = query.queryItemValue(key).toInt(&ok);
	if (!ok || size <= 0)
		return int(canvas);
	return std::min(size, MaxDropSize);
}

void BuildDropUrlSettings(const char *url, std::string &name, vyn_data_t *settings, const vyn_video_info &ovi)
{
	// From the query "layer-width=800&layer-name=Chat&x=1" the source gets width 800, the canvas
	// height and the name Chat, and the page is opened with "x=1" alone.
	QUrl link(QString::fromUtf8(url), QUrl::TolerantMode);
	QUrlQuery query(link.query(QUrl::FullyEncoded));

	const int width = DropSize(query, "layer-width", ovi.base_width);
	const int height = DropSize(query, "layer-height", ovi.base_height);
	if (query.hasQueryItem("layer-css")) {
		// A form-encoded blank arrives as "+".
		QString css = query.queryItemValue("layer-css", QUrl::FullyEncoded);
		// Done while the text is still percent-encoded, so a real plus, which arrives as "%2B",
		// survives: "a+b%2Bc" becomes "a b+c".
		css.replace("+", "%20");
		vyn_data_set_string(settings, "css", QUrl::fromPercentEncoding(css.toUtf8()).toUtf8().constData());
	}
	vyn_data_set_int(settings, "width", width);
	vyn_data_set_int(settings, "height", height);

	// Without a layer-name the host names the source. If that is empty too, AddDropSource falls
	// back to the display name.
	name = query.hasQueryItem("layer-name") ? query.queryItemValue("layer-name", QUrl::FullyDecoded).toStdString()
						: link.host(QUrl::FullyDecoded).toStdString();

	// Removed after they have been read, so the page doesn't receive items meant for the source.
	for (const char *key : {"layer-width", "layer-height", "layer-name", "layer-css"})
		query.removeQueryItem(key);
	link.setQuery(query);
	vyn_data_set_string(settings, "url", link.url().toUtf8().constData());
}

} // namespace

void VYNBasic::AddDropSource(const char *data, DropType image)
{
	VYNData settings = Adopt(vyn_data_create());
	vyn_video_info ovi = {};
	vyn_get_video_info(&ovi);

	const char *type = nullptr;
	std::string name;
	// Each case picks the source type and its settings. The text kinds leave name empty and so get
	// the type's display name.
	switch (image) {
	case DropType_RawText:
		vyn_data_set_string(settings, "text", data);
		type = "text_ft2_source";
		break;
	case DropType_TextFile:
		vyn_data_set_bool(settings, "from_file", true);
		vyn_data_set_string(settings, "text_file", data);
		type = "text_ft2_source";
		break;
	case DropType_Image:
		vyn_data_set_string(settings, "file", data);
		name = FileNameOf(data).toStdString();
		type = "image_source";
		break;
	case DropType_Media:
		vyn_data_set_string(settings, "local_file", data);
		name = FileNameOf(data).toStdString();
		type = "ffmpeg_source";
		break;
	case DropType_Html:
		vyn_data_set_bool(settings, "is_local_file", true);
		vyn_data_set_string(settings, "local_file", data);
		vyn_data_set_int(settings, "width", ovi.base_width);
		vyn_data_set_int(settings, "height", ovi.base_height);
		name = FileNameOf(data).toStdString();
		type = "browser_source";
		break;
	case DropType_Url:
		BuildDropUrlSettings(data, name, settings, ovi);
		type = "browser_source";
		break;
	}

	// The plain id is exchanged for the latest one of that type. If there is none, or it has no
	// display name, the drop ends before anything is created.
	type = vyn_get_latest_input_type_id(type);
	const char *displayName = type ? vyn_source_get_display_name(type) : nullptr;
	if (!displayName)
		return;
	if (name.empty())
		name = displayName;

	std::string unique = name;
	// Counts from 2 and builds on the first name each time: "clip.mp4", then "clip.mp4 (2)", then
	// "clip.mp4 (3)".
	for (int n = 2;; n++) {
		VYNSource existing = Adopt(vyn_get_source_by_name(unique.c_str()));
		if (!existing)
			break;
		unique = name + " (" + std::to_string(n) + ")";
	}

	// Without a scene to hold it the new source would be left over in the collection.
	VYNScene scene = GetCurrentScene();
	if (!scene)
		return;

	VYNSource source = Adopt(vyn_source_create(type, unique.c_str(), settings, nullptr));
	if (!source)
		return;

	// Taken before the source joins the scene; redo loads the source from this text and adds it to
	// the scene itself.
	VYNData saved = Adopt(vyn_save_source(source));
	const std::string redo = vyn_data_get_json(saved);
	// The undo steps keep ids instead of references, so they don't hold the scene or source alive
	// and can find that one has gone.
	const std::string sceneUuid = vyn_source_get_uuid(vyn_scene_get_source(scene));
	const std::string sourceUuid = vyn_source_get_uuid(source);

	// Undo and redo show the scene the source was dropped into.
	auto undo = [this, sceneUuid, sourceUuid](const std::string &) {
		VYNSource dropped = Adopt(vyn_get_source_by_uuid(sourceUuid.c_str()));
		if (dropped)
			vyn_source_remove(dropped);
		VYNSource sceneSource = Adopt(vyn_get_source_by_uuid(sceneUuid.c_str()));
		if (sceneSource)
			SetCurrentScene(sceneSource, true);
	};
	auto redoFunc = [this, sceneUuid](const std::string &data) {
		VYNSource sceneSource = Adopt(vyn_get_source_by_uuid(sceneUuid.c_str()));
		// Checked before the source is loaded, so that redo makes no source when its scene no
		// longer exists.
		vyn_scene_t *target = vyn_scene_from_source(sceneSource);
		if (!target)
			return;
		SetCurrentScene(sceneSource, true);
		VYNData savedSource = Adopt(vyn_data_create_from_json(data.c_str()));
		VYNSource restored = Adopt(vyn_load_source(savedSource));
		if (restored)
			vyn_scene_add(target, restored);
	};
	undo_s.add_action(LocaleText("Undo.Add").arg(QString::fromStdString(unique)), undo, redoFunc, "", redo, false);

	vyn_scene_add(scene, source);
}

void VYNBasic::AskAddDroppedUrl(const QString &url)
{
	// dropEvent also sends folders and missing files here; their addresses start with another
	// scheme and end silently.
	if (!url.startsWith("http://", Qt::CaseInsensitive) && !url.startsWith("https://", Qt::CaseInsensitive))
		return;

	activateWindow();

	QMessageBox box(this);
	box.setWindowTitle(LocaleText("AddUrl.Title"));
	box.setText(LocaleText("AddUrl.Text") + "\n\n" + LocaleText("AddUrl.Text.Url").arg(url));
	box.setIcon(QMessageBox::Question);
	QPushButton *yes = box.addButton(LocaleText("Yes"), QMessageBox::YesRole);
	QPushButton *no = box.addButton(LocaleText("No"), QMessageBox::NoRole);
	// Enter accepts the link, while Escape counts as No and adds nothing.
	box.setDefaultButton(yes);
	box.setEscapeButton(no);
	box.exec();

	if (box.clickedButton() == yes)
		AddDropSource(url.toUtf8().constData(), DropType_Url);
}

void VYNBasic::dragEnterEvent(QDragEnterEvent *event)
{
	// Rows dragged out of the studio's own lists are not new sources.
	if (event->source()) {
		event->setDropAction(Qt::IgnoreAction);
		return;
	}
	// source() was null, so the drag began in another program. Qt sends the later move and drop
	// events once the drag has been accepted here.
	event->acceptProposedAction();
}

void VYNBasic::dragLeaveEvent(QDragLeaveEvent *event)
{
	event->accept();
}

void VYNBasic::dragMoveEvent(QDragMoveEvent *event)
{
	event->acceptProposedAction();
}

void VYNBasic::dropEvent(QDropEvent *event)
{
	const QMimeData *mime = event->mimeData();
	// Links are tested before text because a dragged link often brings its address as text too,
	// which would become a text source.
	if (mime->hasUrls()) {
		for (const QUrl &url : mime->urls()) {
			const QString path = url.toLocalFile();
			if (!path.isEmpty() && QFileInfo(path).isFile()) {
				DropType type;
				// A file with an unlisted suffix is skipped without a message, and the loop goes
				// on to the next one.
				if (KindOfFile(path, type))
					AddDropSource(path.toUtf8().constData(), type);
			} else {
				AskAddDroppedUrl(url.url());
			}
		}
	} else if (mime->hasText()) {
		AddDropSource(mime->text().toUtf8().constData(), DropType_RawText);
	}
}
