/*
 * Captures a source or the program output in steps driven by the engine's tick callback: Render
 * draws into a texture, Stage copies it to a surface the CPU can read, Copy fills the QImage. Copy
 * then queues Save, which picks the path from the profile and starts the writer thread. The writer
 * ends with deleteLater, and the destructor joins it before reporting the result to the window.
 */
#include "main-window/screenshot-obj.hpp"

#include "frontend-api/vyn-studio-api.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/locale-text.hpp"
#include "shell/output-file-naming.hpp"

#include <util/base.h>
#include <util/config-file.h>
#include <vyn-frontend-api.h>
#include <vyn.h>

#include <QImageWriter>
#include <QSaveFile>

#include <cstring>

ScreenshotObj::ScreenshotObj(vyn_source_t *source, VYNBasic *main) : weakSource(GetWeakRef(source)), main(main)
{
	vyn_add_tick_callback(Tick, this);
}

ScreenshotObj::~ScreenshotObj()
{
	// No tick may reach the surfaces once they are gone.
	vyn_enter_graphics();
	vyn_remove_tick_callback(Tick, this);
	gs_stagesurface_destroy(stagesurf);
	gs_texrender_destroy(texrender);
	vyn_leave_graphics();

	// Save starts the writer, so there is none to join when the capture was given up or the object
	// went earlier.
	if (!writerThread.joinable())
		return;
	writerThread.join();
	if (!main || !cx || !cy)
		return;

	if (!written) {
		// An unusable folder was already reported when the path was made.
		if (!path.empty())
			main->ShowStatusBarMessage(LocaleText("Basic.StatusBar.ScreenshotFailed")
						       .arg(QString::fromStdString(path), writeError));
		return;
	}
	main->ShowStatusBarMessage(LocaleText("Basic.StatusBar.ScreenshotSavedTo").arg(QString::fromStdString(path)));
	main->ScreenshotSaved(path);
}

void ScreenshotObj::Tick(void *param, float)
{
	auto *data = static_cast<ScreenshotObj *>(param);
	if (data->stage == 3)
		return;

	vyn_enter_graphics();
	switch (data->stage) {
	case 0:
		data->Render();
		break;
	case 1:
		data->Stage();
		break;
	case 2:
		data->Copy();
		break;
	}
	vyn_leave_graphics();
	// Goes from 0 to 3, one step per tick, so the GPU has until the next tick to finish a copy
	// before it is mapped.
	data->stage++;
}

void ScreenshotObj::Render()
{
	// Empty for a null source and for one destroyed since the request; both cases take the canvas
	// size and the main texture.
	VYNSource source = GetStrongRef(weakSource);
	if (source) {
		cx = vyn_source_get_base_width(source);
		cy = vyn_source_get_base_height(source);
	} else {
		vyn_video_info ovi = {};
		vyn_get_video_info(&ovi);
		cx = ovi.base_width;
		cy = ovi.base_height;
	}

	if (!cx || !cy) {
		blog(LOG_WARNING, "Cannot screenshot, invalid target size");
		// With the callback removed, the stages that need the surfaces do not run; as no writer
		// exists, the destructor reports nothing.
		vyn_remove_tick_callback(Tick, this);
		deleteLater();
		return;
	}

	texrender = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
	stagesurf = gs_stagesurface_create(cx, cy, GS_RGBA);

	if (gs_texrender_begin_with_color_space(texrender, cx, cy, GS_CS_SRGB)) {
		vec4 zero;
		vec4_set(&zero, 0.0f, 0.0f, 0.0f, 0.0f);
		gs_clear(GS_CLEAR_COLOR, &zero, 0.0f, 0);
		gs_ortho(0.0f, float(cx), 0.0f, float(cy), -100.0f, 100.0f);

		gs_blend_state_push();
		// One times the drawn colour plus zero times the target stores the pixels as rendered,
		// without mixing in the cleared background.
		gs_blend_function(GS_BLEND_ONE, GS_BLEND_ZERO);
		if (source) {
			vyn_source_inc_showing(source);
			vyn_source_video_render(source);
			vyn_source_dec_showing(source);
		} else {
			vyn_render_main_texture();
		}
		gs_blend_state_pop();
		gs_texrender_end(texrender);
	}
}

void ScreenshotObj::Stage()
{
	gs_stage_texture(stagesurf, gs_texrender_get_texture(texrender));
}

void ScreenshotObj::Copy()
{
	uint8_t *videoData = nullptr;
	uint32_t videoLinesize = 0;
	if (gs_stagesurface_map(stagesurf, &videoData, &videoLinesize)) {
		image = QImage(int(cx), int(cy), QImage::Format_RGBX8888);
		const auto lineBytes = size_t(image.bytesPerLine());
		// Rows are copied singly because the mapped surface may pad them: at 1366 pixels the image
		// row takes 5464 bytes, while videoLinesize can be larger.
		for (uint32_t y = 0; y < cy; y++)
			memcpy(image.scanLine(int(y)), videoData + size_t(y) * videoLinesize, lineBytes);
		gs_stagesurface_unmap(stagesurf);
	}
	// Found by name, so Save must remain a slot; called from the graphics thread, it is queued to
	// the thread the object lives in.
	QMetaObject::invokeMethod(this, "Save");
	vyn_remove_tick_callback(Tick, this);
}

void ScreenshotObj::Save()
{
	config_t *config = main ? main->Config() : nullptr;

	const char *mode = config_get_string(config, "Output", "Mode");
	const char *type = config_get_string(config, "AdvOut", "RecType");
	const char *folder = nullptr;
	if (mode && strcmp(mode, "Advanced") == 0)
		folder = config_get_string(config, "AdvOut",
					   type && strcmp(type, "Standard") == 0 ? "RecFilePath" : "FFFilePath");
	else
		folder = config_get_string(config, "SimpleOutput", "FilePath");

	const bool noSpace = config_get_bool(config, "SimpleOutput", "FileNameWithoutSpace");
	const char *format = config_get_string(config, "Output", "FilenameFormatting");
	const bool overwrite = config_get_bool(config, "Output", "OverwriteIfExists");

	const std::string nameFormat = BuildFilenameFormat(format, "Screenshot", nullptr);
	path = MakeOutputFilePath(folder, "png", noSpace, overwrite, nameFormat.c_str());

	writerThread = std::thread([this]() {
		if (!path.empty())
			Write();
		// Posted to the object's own thread, so the join and the status message happen there and
		// not on the writer.
		deleteLater();
	});
}

void ScreenshotObj::Write()
{
	// Written beside the target and renamed, so a failed write leaves no broken picture.
	QSaveFile file(QString::fromStdString(path));
	QImageWriter writer(&file, "png");
	if (!file.open(QIODevice::WriteOnly)) {
		writeError = file.errorString();
	} else if (!writer.write(image)) {
		writeError = writer.errorString();
		file.cancelWriting();
	} else if (!file.commit()) {
		writeError = file.errorString();
	} else {
		written = true;
		blog(LOG_INFO, "Saved screenshot to '%s'", path.c_str());
		return;
	}
	blog(LOG_WARNING, "Could not save screenshot to '%s': %s", path.c_str(), writeError.toUtf8().constData());
}
