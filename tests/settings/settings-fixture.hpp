#pragma once

#include "harness/modal-answerer.hpp"
#include "harness/temp-root.hpp"
#include "main-window/vyn-basic.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/app-locale.hpp"
#include "shell/blocking-task.hpp"
#include "shell/launch-state.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasicSettings.h"

#include <standin-control.h>
#include <standin/runtime-control.h>
#include <util/config-file.h>
#include <vyn.h>

#include <QCoreApplication>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <gtest/gtest.h>

#include <memory>

// What stands between two warnings of one label.
inline const QString kGap = QStringLiteral("\n\n");

// The auto-remux box's caption, with the note shown while the recording is an mp4 or mov.
inline QString AutoRemuxText(bool mp4Note)
{
	const QString target = mp4Note ? "mp4 " + LocaleText("Basic.Settings.Advanced.AutoRemux.MP4") : "mp4";
	return LocaleText("Basic.Settings.Advanced.AutoRemux").arg(target);
}

// Registers an encoder type with the engine stand-in; null defaults and name take a known id's own.
inline void RegisterEncoderType(const char *id, vyn_encoder_type type, const char *codec, const char *name = nullptr,
				const char *defaults = nullptr)
{
	standin_encoder_type encoder{};
	encoder.id = id;
	encoder.type = type;
	encoder.codec = codec;
	encoder.display_name = name;
	encoder.defaults_json = defaults;
	standin_register_encoder_type(&encoder);
}

// Chooses the item whose data is `data`; a list without it fails the test.
inline void SelectData(QComboBox *combo, const char *data)
{
	const int index = combo->findData(QString::fromUtf8(data));
	ASSERT_NE(index, -1) << data;
	combo->setCurrentIndex(index);
}

// Whether an item can be chosen; asking of an item the list lacks fails the test.
inline bool ItemEnabled(const QComboBox *combo, int index)
{
	auto *model = qobject_cast<QStandardItemModel *>(combo->model());
	QStandardItem *item = model ? model->item(index) : nullptr;
	EXPECT_NE(item, nullptr) << "no item " << index << " in " << combo->objectName().toStdString();
	return item && item->isEnabled();
}

// The texts of the items from `from` on.
inline QStringList ItemTexts(const QComboBox *combo, int from = 0)
{
	QStringList texts;
	for (int i = from; i < combo->count(); i++)
		texts << combo->itemText(i);
	return texts;
}

// A main window whose profile is a basic.ini of the test's own.
class SettingsMainWindow : public VYNBasic {
public:
	config_t *profile = nullptr;
	config_t *Config() const override { return profile; }
};

// The settings dialog over a temporary profile and global configuration, the engine stand-in's
// service catalogue and English texts. Questions the pages ask are answered by `answerer`; a
// test queues its answers before it acts.
struct SettingsTest : TempRootTest {
	ConfigHandle global;
	ConfigHandle profile;
	std::unique_ptr<AppLocale> locale;
	std::unique_ptr<SettingsMainWindow> main;
	std::unique_ptr<VYNBasicSettings> dialog;
	ModalAnswerer answerer;

	void SetUp() override
	{
		standin_reset();
		ASSERT_TRUE(standin_service_catalogue_load(nullptr));
		QDir().mkpath(root.userPath());
		global.Open(root.userPath("global.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		profile.Open(root.userPath("basic.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS);
		// The profile defaults the advanced recording tab relies on: the stream encoder records.
		config_set_default_string(profile, "AdvOut", "RecEncoder", "none");
		config_set_default_string(profile, "AdvOut", "RecFormat2", "mkv");
		locale = std::make_unique<AppLocale>();
		ASSERT_TRUE(locale->InitLocale(global));
		main = std::make_unique<SettingsMainWindow>();
		main->profile = profile;
		VYNBasic::SetStandaloneInstance(main.get(), global);
		// Saving the output page builds the output handler; the advanced one needs its encoders.
		config_set_default_string(profile, "AdvOut", "Encoder", "vyn_x264");
		config_set_default_string(profile, "AdvOut", "AudioEncoder", "ffmpeg_aac");
		config_set_default_string(profile, "AdvOut", "RecAudioEncoder", "ffmpeg_aac");
	}

	void TearDown() override
	{
		dialog.reset();
		VYNBasic::SetStandaloneInstance(nullptr, nullptr);
		main.reset();
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		Launch().restartRequested = false;
		standin_reset();
		vyn_wait_for_destroy_queue();
	}

	VYNBasicSettings &Open()
	{
		dialog = std::make_unique<VYNBasicSettings>(main.get());
		if (fillEmptyChoices)
			GiveEmptyOutputChoicesAnEntry();
		return *dialog;
	}

	// Tests of the lists themselves turn this off to see them as the dialog built them.
	bool fillEmptyChoices = true;

	// The dialog refuses to apply while an encoder or container list has no choice; lists that
	// this build of the output page leaves without a choice get one, quietly, so that tests of other
	// pages can apply. A flv container needs no track.
	void GiveEmptyOutputChoicesAnEntry()
	{
		Ui::VYNBasicSettings &ui = *dialog->ui;
		for (QComboBox *combo :
		     {ui.simpleOutRecEncoder, ui.simpleOutStrEncoder, ui.simpleOutRecAEncoder, ui.simpleOutStrAEncoder,
		      ui.simpleOutRecFormat, ui.advOutRecEncoder, ui.advOutEncoder, ui.advOutRecAEncoder,
		      ui.advOutAEncoder, ui.advOutRecFormat}) {
			if (combo->currentIndex() != -1)
				continue;
			const bool format = combo == ui.simpleOutRecFormat || combo == ui.advOutRecFormat;
			QSignalBlocker quiet(combo);
			if (combo->count() == 0)
				combo->addItem(format ? "flv" : "stand-in", format ? "flv" : "stand-in");
			combo->setCurrentIndex(0);
		}
	}

	Ui::VYNBasicSettings &Form() { return *dialog->ui; }

	QList<QCheckBox *> SimpleRecTracks()
	{
		Ui::VYNBasicSettings &ui = Form();
		return {ui.simpleOutRecTrack1, ui.simpleOutRecTrack2, ui.simpleOutRecTrack3,
			ui.simpleOutRecTrack4, ui.simpleOutRecTrack5, ui.simpleOutRecTrack6};
	}

	QList<QCheckBox *> AdvRecTracks()
	{
		Ui::VYNBasicSettings &ui = Form();
		return {ui.advOutRecTrack1, ui.advOutRecTrack2, ui.advOutRecTrack3,
			ui.advOutRecTrack4, ui.advOutRecTrack5, ui.advOutRecTrack6};
	}
	bool ApplyEnabled() { return Form().buttonBox->button(QDialogButtonBox::Apply)->isEnabled(); }
	void Apply() { Form().buttonBox->button(QDialogButtonBox::Apply)->click(); }

	// Saves as if the output page had been edited, so that its keys are written.
	bool Save()
	{
		dialog->outputsModified = true;
		return dialog->SaveChangedPages();
	}

	// The global configuration or the profile, as a key's row says.
	config_t *Config(bool isGlobal)
	{
		return isGlobal ? static_cast<config_t *>(global) : static_cast<config_t *>(profile);
	}

	// Runs what was queued to the UI thread, including deferred deletes.
	static void Settle()
	{
		QCoreApplication::processEvents();
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
};
