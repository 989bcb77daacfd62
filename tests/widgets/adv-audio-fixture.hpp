#pragma once

#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "shell/app-locale.hpp"
#include "ui_VYNBasic.h"

#include <standin-control.h>
#include <vyn.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <gtest/gtest.h>

#include <memory>

// A main window (for its undo history and icons) with a global configuration and English texts.
struct AdvAudioTest : TempRootTest {
	ConfigHandle global;
	std::unique_ptr<AppLocale> locale;
	std::unique_ptr<VYNBasic> main;
	int64_t now = 1000;

	void SetUp() override
	{
		standin_reset();
		QDir().mkpath(root.userPath());
		global.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		locale = std::make_unique<AppLocale>();
		ASSERT_TRUE(locale->InitLocale(global));
		main = std::make_unique<VYNBasic>();
		VYNBasic::SetStandaloneInstance(main.get(), global);
		// Merging of repeated steps is decided by this clock, not by how fast the test runs.
		main->UndoStack().set_clock([this] { return now; });
	}

	void TearDown() override
	{
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	// A microphone with audio, active when asked.
	VYNSource Mic(const char *name, bool active = true)
	{
		VYNSource source = Adopt(vyn_source_create("coreaudio_input_capture", name, nullptr, nullptr));
		if (active)
			standin_source_set_active(source, true, STANDIN_CALLER);
		return source;
	}

	QString UndoText() const { return main->ui->actionMainUndo->text(); }
	bool CanUndo() const { return main->ui->actionMainUndo->isEnabled(); }
	void Undo() { main->on_actionMainUndo_triggered(); }
	void Redo() { main->on_actionMainRedo_triggered(); }
	// Ends the window in which repeated steps merge.
	void Later() { now += 5000; }
};
