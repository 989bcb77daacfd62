#pragma once

#include "shell/vyn-refs.hpp"

#include <graphics/graphics.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <string>
#include <thread>

class VYNBasic;

// One screenshot in progress: rendered by the engine over three ticks on its graphics thread,
// then written as a PNG file by a thread of its own. It deletes itself when done.
class ScreenshotObj : public QObject {
	Q_OBJECT

public:
	// A null source takes the whole program output; the window reads the profile and hears of
	// the written file.
	ScreenshotObj(vyn_source_t *source, VYNBasic *main);
	~ScreenshotObj() override;

	gs_texrender_t *texrender = nullptr;
	gs_stagesurf_t *stagesurf = nullptr;
	VYNWeakSource weakSource;
	std::string path;
	QImage image;
	uint32_t cx = 0;
	uint32_t cy = 0;
	std::thread writerThread;
	int stage = 0;

public slots:
	void Save();

private:
	static void Tick(void *param, float seconds);
	void Render();
	void Stage();
	void Copy();
	// On the writer thread: the picture to path; writeError holds the cause when it fails.
	void Write();

	QPointer<VYNBasic> main;
	// Read only after the writer was joined.
	bool written = false;
	QString writeError;
};
