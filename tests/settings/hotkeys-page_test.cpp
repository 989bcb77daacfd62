// The hotkeys page over a registry of every kind of hotkey: grouping, pairs, duplicates,
// filters, rebuilds from other threads and saving.
#include "settings-fixture.hpp"

#include "harness/log-capture.hpp"
#include "harness/idle-output-handler.hpp"
#include "outputs/basic-output-handler.hpp"
#include "source-dialogs/vyn-hotkey-label.hpp"
#include "source-dialogs/vyn-hotkey-widget.hpp"

#include <nlohmann/json.hpp>

#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <thread>

namespace {

// No test here fires a hotkey, so the callbacks only need the signatures that the register calls
// take.
void Noop(void *, vyn_hotkey_id, vyn_hotkey_t *, bool) {}
bool PairNoop(void *, vyn_hotkey_pair_id, vyn_hotkey_t *, bool)
{
	return true;
}

// The struct takes the modifiers first, so the arguments swap places: Key(VYN_KEY_F1,
// VYN_MOD_SHIFT) gives {VYN_MOD_SHIFT, VYN_KEY_F1}. Left out, the modifiers are 0 and the key
// stands alone.
vyn_key_combination_t Key(vyn_key_t key, uint32_t modifiers = 0)
{
	return vyn_key_combination_t{modifiers, uint32_t(key)};
}

struct HotkeysPageTest : SettingsTest {
	// The dialog goes first, then the output handler while main still exists, since the handler of
	// the save test is built over main.get(). The base fixture takes down the rest last.
	void TearDown() override
	{
		dialog.reset();
		if (main)
			main->ReplaceOutputHandler(nullptr);
		SettingsTest::TearDown();
	}

	// Opens the dialog if the test has not done so and returns once the page is built. The
	// assertion leaves only this helper: after a timeout the calling test goes on, with the
	// failure recorded.
	void BuildPage()
	{
		if (!dialog)
			Open();
		// Selecting the row only starts the build, which runs later from the event loop, hence the
		// wait of up to 2 s.
		Form().listWidget->setCurrentRow(5);
		ASSERT_TRUE(QTest::qWaitFor([this] { return dialog->hotkeyPageBuilt; }, 2000));
		Settle();
	}

	// The built form sits inside a widget that spans row 0 of the outer layout. Before the first
	// visit there is none and the result is null. The form is looked up anew at each call, so the
	// answer follows a rebuild.
	QFormLayout *Page()
	{
		QLayoutItem *item = Form().hotkeyFormLayout->itemAt(0, QFormLayout::SpanningRole);
		return item && item->widget() ? qobject_cast<QFormLayout *>(item->widget()->layout()) : nullptr;
	}

	// The page as text: "-" a spacer, "[name]" a header, else a row's full name.
	std::vector<std::string> Rows()
	{
		std::vector<std::string> rows;
		QFormLayout *page = Page();
		// The null check in the loop condition turns a page not yet built into an empty list.
		for (int i = 0; page && i < page->rowCount(); i++) {
			// Spacers and headers span both columns, hotkey rows do not. A spanning item that is
			// neither adds nothing to the list.
			if (QLayoutItem *span = page->itemAt(i, QFormLayout::SpanningRole)) {
				if (span->spacerItem())
					rows.push_back("-");
				else if (auto *header = qobject_cast<QLabel *>(span->widget()))
					rows.push_back("[" + header->text().toStdString() + "]");
				continue;
			}
			// The name comes from the property and not from the label's text, which carries an
			// extra " *" for members of a pair.
			QLayoutItem *item = page->itemAt(i, QFormLayout::LabelRole);
			if (auto *label = item ? qobject_cast<VYNHotkeyLabel *>(item->widget()) : nullptr)
				rows.push_back(label->property("fullName").toString().toStdString());
		}
		return rows;
	}

	// The labels of the page's hotkey rows, top to bottom.
	std::vector<VYNHotkeyLabel *> Labels()
	{
		// A spanning row has no item in the label role, so spacers and headers drop out here
		// without a check of their own.
		std::vector<VYNHotkeyLabel *> labels;
		QFormLayout *page = Page();
		for (int i = 0; page && i < page->rowCount(); i++) {
			QLayoutItem *item = page->itemAt(i, QFormLayout::LabelRole);
			if (auto *label = item ? qobject_cast<VYNHotkeyLabel *>(item->widget()) : nullptr)
				labels.push_back(label);
		}
		return labels;
	}

	// Finds the topmost row with this full name. A miss records a failure that does not stop the
	// test and returns null, so a caller must check the result or know that the row is there.
	VYNHotkeyLabel *Label(const char *fullName)
	{
		for (VYNHotkeyLabel *label : Labels())
			if (label->property("fullName").toString() == fullName)
				return label;
		ADD_FAILURE() << "no row " << fullName;
		return nullptr;
	}

	// One flag for each key edit of the row, in the order of the edits: a hotkey with two bindings
	// gives two flags. A missing row gives an empty list, on top of the failure that Label()
	// records.
	std::vector<bool> Duplicates(const char *fullName)
	{
		std::vector<bool> marks;
		if (VYNHotkeyLabel *label = Label(fullName))
			for (const QPointer<VYNHotkeyEdit> &edit : label->widget->edits)
				marks.push_back(edit->hasDuplicate);
		return marks;
	}

	// Asks isHidden() and not isVisible(), because the latter is also false while a parent is not
	// on screen. A row counts as shown only if neither its label nor its edit widget was hidden.
	std::vector<std::string> VisibleRows()
	{
		std::vector<std::string> rows;
		for (VYNHotkeyLabel *label : Labels())
			if (!label->isHidden() && !label->widget->isHidden())
				rows.push_back(label->property("fullName").toString().toStdString());
		return rows;
	}

	// The callers bind before BuildPage(), so the page finds the combinations in the registry when
	// it makes its edits.
	static void Bind(vyn_hotkey_id id, std::vector<vyn_key_combination_t> combos)
	{
		vyn_hotkey_load_bindings(id, combos.data(), combos.size());
	}
};

} // namespace

TEST_F(HotkeysPageTest, GroupsFollowTheRegistrarsWithSortedHeadersAndMarkedPairs)
{
	// Registered out of order on purpose: each group sorts by name, rows keep the engine's order.
	VYNService service = Adopt(vyn_service_create("rtmp_custom", "Custom Server", nullptr, nullptr));
	standin_register_object_hotkey(VYN_HOTKEY_REGISTERER_SERVICE, service, "svc.key", "Service key");
	VYNEncoder encoder = Adopt(vyn_video_encoder_create("vyn_x264", "Stream Encoder", nullptr, nullptr));
	standin_register_object_hotkey(VYN_HOTKEY_REGISTERER_ENCODER, encoder, "enc.key", "Encoder key");

	// Zeta is registered before Alpha, so a page that kept the order of registration would show
	// the two headings the wrong way round.
	VYNSource zeta = Adopt(vyn_source_create("color_source_v3", "Zeta", nullptr, nullptr));
	vyn_hotkey_register_source(zeta, "zeta.show", "Zeta show", Noop, nullptr);
	// Two sources share one name and must end up under a single "Alpha" heading. The second source
	// registers first, and its row is expected on top although "alpha.b" and "Second Alpha" both
	// sort after the other.
	VYNSource alpha1 = Adopt(vyn_source_create("color_source_v3", "Alpha", nullptr, nullptr));
	VYNSource alpha2 = Adopt(vyn_source_create("color_source_v3", "Alpha", nullptr, nullptr));
	vyn_hotkey_register_source(alpha2, "alpha.b", "Second Alpha", Noop, nullptr);
	vyn_hotkey_register_source(alpha1, "alpha.a", "First Alpha", Noop, nullptr);

	// A scene registers through its source, as the colour sources do, yet its hotkey must land in
	// the scenes group.
	VYNScene scene = Adopt(vyn_scene_create("Scene B"));
	vyn_hotkey_register_source(vyn_scene_get_source(scene), "scene.switch", "Switch to B", Noop, nullptr);

	vyn_hotkey_register_frontend("VYNBasic.StartRecording", "Start Recording", Noop, nullptr);
	vyn_hotkey_pair_register_frontend("VYNBasic.StartStreaming", "Start Streaming", "VYNBasic.StopStreaming",
					  "Stop Streaming", PairNoop, PairNoop, nullptr, nullptr);
	// Nothing is registered for this output here: the "Save Replay" row expected below comes with
	// the output itself.
	VYNOutput replay = Adopt(vyn_output_create("replay_buffer", "Replay Buffer", nullptr, nullptr));

	// A plug-in's output that went without unregistering its hotkey.
	VYNOutput gone = Adopt(vyn_output_create("ffmpeg_muxer", "Gone", nullptr, nullptr));
	standin_register_object_hotkey(VYN_HOTKEY_REGISTERER_OUTPUT, gone, "gone.key", "Orphan key");
	// Dropping the reference is not enough, as destruction is queued. The wait makes sure that the
	// output is gone before the page looks up who owns "gone.key".
	gone = nullptr;
	vyn_wait_for_destroy_queue();

	BuildPage();
	// Each heading has one spacer above it, and each group with headings has one more: two before
	// "[Alpha]", one before "[Zeta]". That makes 27 entries, of which 11 are spacers, 6 headings
	// and 10 hotkeys. The orphan's name appears nowhere.
	const std::vector<std::string> expected = {"Start Recording",
						   "Start Streaming",
						   "Stop Streaming", // front end
						   "-",
						   "-",
						   "[Replay Buffer]",
						   "Save Replay", // outputs
						   "-",
						   "-",
						   "[Scene B]",
						   "Switch to B", // scenes
						   "-",
						   "-",
						   "[Alpha]",
						   "Second Alpha", // sources
						   "First Alpha",
						   "-",
						   "[Zeta]",
						   "Zeta show", //
						   "-",
						   "-",
						   "[Stream Encoder]",
						   "Encoder key", // encoders
						   "-",
						   "-",
						   "[Custom Server]",
						   "Service key"}; // services
	EXPECT_EQ(Rows(), expected);

	// Both are found by the name without the star, so the mark belongs to the shown text only and
	// the full name stays as registered.
	VYNHotkeyLabel *start = Label("Start Streaming");
	VYNHotkeyLabel *stop = Label("Stop Streaming");
	ASSERT_TRUE(start && stop);
	EXPECT_EQ(start->text(), "Start Streaming *");
	EXPECT_EQ(stop->text(), "Stop Streaming *");
	// The partners must point at each other, not just both be marked.
	EXPECT_EQ(start->pairPartner, stop);
	EXPECT_EQ(stop->pairPartner, start);
	EXPECT_TRUE(start->toolTip().contains("'Stop Streaming'")) << start->toolTip().toStdString();
	EXPECT_TRUE(stop->toolTip().contains("'Start Streaming'")) << stop->toolTip().toStdString();
	EXPECT_EQ(Label("Start Recording")->text(), "Start Recording");
	// The orphan has no record; the three front-end rows are known as such.
	ASSERT_EQ(dialog->hotkeyRows.size(), 10u);
	// The records follow the order of the page, so the names can be compared as a list without
	// sorting.
	std::vector<std::string> frontEnd;
	for (const VYNBasicSettings::HotkeyRow &row : dialog->hotkeyRows)
		if (row.frontEnd)
			frontEnd.push_back(row.widget->name);
	EXPECT_EQ(frontEnd, (std::vector<std::string>{"VYNBasic.StartRecording", "VYNBasic.StartStreaming",
						      "VYNBasic.StopStreaming"}));
}

TEST_F(HotkeysPageTest, OnlyGroupsWithHotkeysShowAndEngineSourcePairsAreMarked)
{
	// An audio source brings two engine pairs: mute/unmute and push-to-mute/push-to-talk.
	VYNSource mic = Adopt(vyn_source_create("coreaudio_input_capture", "Mic", nullptr, nullptr));
	BuildPage();
	const std::vector<std::string> rows = Rows();
	// Two spacers, one heading and four hotkeys, two for each pair. The spacers stand above the
	// first heading even though no front-end row comes before them.
	ASSERT_EQ(rows.size(), 7u);
	EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 3),
		  (std::vector<std::string>{"-", "-", "[Mic]"}));
	// Rows 3 to 6 are the hotkeys. Which one partners which is left open; following the partner
	// twice must lead back to the start.
	for (size_t i = 3; i < rows.size(); i++) {
		VYNHotkeyLabel *label = Label(rows[i].c_str());
		ASSERT_TRUE(label);
		EXPECT_TRUE(label->text().endsWith(" *")) << rows[i];
		ASSERT_TRUE(label->pairPartner) << rows[i];
		EXPECT_EQ(label->pairPartner->pairPartner, label);
	}
}

TEST_F(HotkeysPageTest, DuplicatesAreMarkedExceptWithinAPair)
{
	const vyn_hotkey_id a = vyn_hotkey_register_frontend("test.a", "Hotkey A", Noop, nullptr);
	const vyn_hotkey_id b = vyn_hotkey_register_frontend("test.b", "Hotkey B", Noop, nullptr);
	const vyn_hotkey_id twice = vyn_hotkey_register_frontend("test.twice", "Twice", Noop, nullptr);
	const vyn_hotkey_id alone = vyn_hotkey_register_frontend("test.alone", "Alone", Noop, nullptr);
	vyn_hotkey_pair_register_frontend("test.on", "Turn On", "test.off", "Turn Off", PairNoop, PairNoop, nullptr,
					  nullptr);
	Bind(a, {Key(VYN_KEY_F1)});
	Bind(b, {Key(VYN_KEY_F1)});
	// The same key bound twice to one hotkey counts as a duplicate as well, so both of its edits
	// are marked.
	Bind(twice, {Key(VYN_KEY_F3), Key(VYN_KEY_F3)});
	// Shift+F1 is another combination than the plain F1 of A and B, so this row stays unmarked.
	Bind(alone, {Key(VYN_KEY_F4), Key(VYN_KEY_F1, VYN_MOD_SHIFT)});
	// The ids of the pair's two hotkeys are reached by counting: a, b, twice and alone take a to a
	// + 3, so "Turn On" is a + 4 and "Turn Off" a + 5. A registration added in between would shift
	// them.
	Bind(a + 4, {Key(VYN_KEY_F2)});
	Bind(a + 5, {Key(VYN_KEY_F2)});

	BuildPage();
	const struct {
		const char *row;
		std::vector<bool> marks;
	} cases[] = {{"Hotkey A", {true}},      {"Hotkey B", {true}}, {"Twice", {true, true}},
		     {"Alone", {false, false}}, {"Turn On", {false}}, {"Turn Off", {false}}};
	for (const auto &c : cases)
		EXPECT_EQ(Duplicates(c.row), c.marks) << c.row;
	// With duplicates on the page the scan also reports them through its result.
	EXPECT_TRUE(dialog->ScanDuplicateHotkeys(Page()));

	// Rebinding B clears A's mark at once, and marks the page for saving.
	EXPECT_FALSE(ApplyEnabled());
	// Once B moves to F5, plain F1 is left on A alone. A loses its mark although its own edit was
	// not touched, so the whole page has to be scanned again after an edit.
	Label("Hotkey B")->widget->edits[0]->HandleNewKey(Key(VYN_KEY_F5));
	EXPECT_EQ(Duplicates("Hotkey A"), std::vector<bool>{false});
	EXPECT_EQ(Duplicates("Hotkey B"), std::vector<bool>{false});
	EXPECT_TRUE(dialog->hotkeysModified);
	EXPECT_TRUE(ApplyEnabled());
}

TEST_F(HotkeysPageTest, FiltersByTextAndKeyAndResets)
{
	const vyn_hotkey_id record = vyn_hotkey_register_frontend("rec", "Start Recording", Noop, nullptr);
	vyn_hotkey_register_frontend("scene1", "Switch to Scene", Noop, nullptr);
	vyn_hotkey_register_frontend("scene2", "SCENE preview", Noop, nullptr);
	const vyn_hotkey_id stop = vyn_hotkey_register_frontend("stop", "Stop Recording", Noop, nullptr);
	// The two recording rows share F9 and differ only in Shift, which shows whether the key filter
	// compares the modifiers too.
	Bind(record, {Key(VYN_KEY_F9)});
	Bind(stop, {Key(VYN_KEY_F9, VYN_MOD_SHIFT)});
	BuildPage();
	using Names = std::vector<std::string>;
	const Names all = {"Start Recording", "Switch to Scene", "SCENE preview", "Stop Recording"};

	// The search finds a part of the name and ignores case: "Scene" also finds "SCENE preview".
	Form().hotkeyFilterSearch->setText("Scene");
	EXPECT_EQ(VisibleRows(), (Names{"Switch to Scene", "SCENE preview"}));
	Form().hotkeyFilterSearch->setText("record");
	EXPECT_EQ(VisibleRows(), (Names{"Start Recording", "Stop Recording"}));

	// A key filter: text and key both have to match.
	Form().hotkeyFilterInput->HandleNewKey(Key(VYN_KEY_F9));
	// Without the text, F9 would still leave out "Stop Recording", whose binding is Shift+F9.
	EXPECT_EQ(VisibleRows(), (Names{"Start Recording"}));
	// The key filter stays in force when the text changes. Both scene rows match the text but have
	// no binding, so nothing is left.
	Form().hotkeyFilterSearch->setText("scene");
	EXPECT_TRUE(VisibleRows().empty());

	// The reset has to clear both filters: with either left, some of the four rows would stay
	// hidden.
	QTest::mouseClick(Form().hotkeyFilterReset, Qt::LeftButton);
	EXPECT_EQ(VisibleRows(), all);
	EXPECT_TRUE(Form().hotkeyFilterSearch->text().isEmpty());

	// A row's key search clears the text and filters by its key.
	Form().hotkeyFilterSearch->setText("stop");
	// The signal is sent directly, as the row's widget would send it. "Stop Recording" alone must
	// remain, as "Start Recording" has F9 without Shift.
	emit Label("Stop Recording")->widget->SearchKey(Key(VYN_KEY_F9, VYN_MOD_SHIFT));
	EXPECT_TRUE(Form().hotkeyFilterSearch->text().isEmpty());
	EXPECT_EQ(VisibleRows(), (Names{"Stop Recording"}));
	// The filter field takes keys in the same way as the binding edits, but searching must not
	// count as a change to save.
	EXPECT_FALSE(dialog->hotkeysModified);
}

TEST_F(HotkeysPageTest, FilterHidesTheHeadingsOfGroupsWithNoRowShown)
{
	VYNSource alpha = Adopt(vyn_source_create("color_source_v3", "Alpha", nullptr, nullptr));
	vyn_hotkey_register_source(alpha, "alpha.show", "Show Alpha", Noop, nullptr);
	VYNSource zeta = Adopt(vyn_source_create("color_source_v3", "Zeta", nullptr, nullptr));
	vyn_hotkey_register_source(zeta, "zeta.show", "Show Zeta", Noop, nullptr);
	BuildPage();

	// Headings shown, and the height of the spacers shown, top to bottom.
	auto shown = [this] {
		std::vector<std::string> headings;
		int spacing = 0;
		QFormLayout *page = Page();
		for (int i = 0; page && i < page->rowCount(); i++) {
			QLayoutItem *span = page->itemAt(i, QFormLayout::SpanningRole);
			if (!span)
				continue;
			// A spacer is no widget and cannot be hidden, so the room it takes is read from its
			// size hint.
			if (QSpacerItem *spacer = span->spacerItem())
				spacing += spacer->sizeHint().height();
			else if (auto *header = qobject_cast<QLabel *>(span->widget()); header && !header->isHidden())
				headings.push_back(header->text().toStdString());
		}
		return std::make_pair(headings, spacing);
	};
	// The unfiltered page is the measure for the later checks, which keeps the test free of fixed
	// pixel heights.
	const auto all = shown();
	EXPECT_EQ(all.first, (std::vector<std::string>{"Alpha", "Zeta"}));

	Form().hotkeyFilterSearch->setText("zeta");
	const auto filtered = shown();
	EXPECT_EQ(filtered.first, (std::vector<std::string>{"Zeta"}));
	EXPECT_LT(filtered.second, all.second) << "the spacers above a hidden heading take no room";
	Form().hotkeyFilterSearch->setText("nothing like it");
	EXPECT_TRUE(shown().first.empty());

	// Comparing the whole pair shows that the spacers get back their full height, not only that
	// the headings return.
	Form().hotkeyFilterSearch->setText(QString());
	EXPECT_EQ(shown(), all);
}

TEST_F(HotkeysPageTest, BuiltOnceOnTheFirstVisitAndRebuiltOnRegistryChanges)
{
	const vyn_hotkey_id first = vyn_hotkey_register_frontend("test.first", "First", Noop, nullptr);
	Open();
	// The thread is joined before Settle(), so the registration is complete and only what it left
	// for the dialog's thread remains to run. An open dialog whose page was never visited must not
	// build it because of that.
	std::thread([] { vyn_hotkey_register_frontend("test.late", "Late", Noop, nullptr); }).join();
	Settle();
	EXPECT_FALSE(dialog->hotkeyPageBuilt);
	EXPECT_EQ(Page(), nullptr);

	BuildPage();
	EXPECT_EQ(Rows(), (std::vector<std::string>{"First", "Late"}));
	// The QPointer turns null if the form is destroyed, so a new form that happens to get the same
	// address would not pass for the old one.
	QPointer<QFormLayout> built = Page();
	// Leaving the page and coming back must keep the form that was built.
	Form().listWidget->setCurrentRow(3);
	Form().listWidget->setCurrentRow(5);
	Settle();
	EXPECT_EQ(Page(), built.data());

	// A hotkey on its way out is left out even while the engine still lists it.
	dialog->ReloadHotkeys(first);
	Settle();
	EXPECT_EQ(Rows(), (std::vector<std::string>{"Late"}));

	// First was only left out of that one reload and is still registered, so the next rebuild
	// brings it back along with Third.
	std::thread([] { vyn_hotkey_register_frontend("test.third", "Third", Noop, nullptr); }).join();
	Settle();
	EXPECT_EQ(Rows(), (std::vector<std::string>{"First", "Late", "Third"}));
	// This time the hotkey really leaves the registry, and its row goes for good.
	std::thread([first] { vyn_hotkey_unregister(first); }).join();
	Settle();
	EXPECT_EQ(Rows(), (std::vector<std::string>{"Late", "Third"}));
}

TEST_F(HotkeysPageTest, SaveWritesChangedFrontEndRowsAndTheReplayBuffer)
{
	const vyn_hotkey_id record =
	    vyn_hotkey_register_frontend("VYNBasic.StartRecording", "Start Recording", Noop, nullptr);
	vyn_hotkey_register_frontend("VYNBasic.StopRecording", "Stop Recording", Noop, nullptr);
	// The name contains an equals sign and brackets. The page is expected to keep it out of the
	// profile and log a warning, but still hand the binding to the engine.
	const vyn_hotkey_id odd = vyn_hotkey_register_frontend("Plugin=[odd]", "Odd Name", Noop, nullptr);
	VYNSource color = Adopt(vyn_source_create("color_source_v3", "Colour", nullptr, nullptr));
	const vyn_hotkey_id show = vyn_hotkey_register_source(color, "color.show", "Show Colour", Noop, nullptr);

	// The handler is there to hold a replay output, whose bindings the page saves under a key of
	// their own. TearDown() removes it again.
	main->ReplaceOutputHandler(std::make_unique<IdleOutputHandler>(main.get()));
	main->OutputHandler()->replayOutput = Adopt(vyn_output_create("replay_buffer", "Replay", nullptr, nullptr));

	BuildPage();
	// One changed row for each path: a front-end row that can be stored, one whose name cannot,
	// and a source's row. "Stop Recording" is left alone.
	Label("Start Recording")->widget->edits[0]->HandleNewKey(Key(VYN_KEY_R, VYN_MOD_CONTROL));
	Label("Odd Name")->widget->edits[0]->HandleNewKey(Key(VYN_KEY_O));
	Label("Show Colour")->widget->edits[0]->HandleNewKey(Key(VYN_KEY_S));
	ASSERT_TRUE(dialog->hotkeysModified);

	// The capture has to exist before the save to catch its warning.
	LogCapture log;
	dialog->SaveHotkeysPage();

	const char *saved = config_get_string(profile, "Hotkeys", "VYNBasic.StartRecording");
	ASSERT_NE(saved, nullptr);
	const nlohmann::json json = nlohmann::json::parse(saved);
	ASSERT_EQ(json["bindings"].size(), 1u);
	EXPECT_EQ(json["bindings"][0]["key"], "VYN_KEY_R");
	EXPECT_EQ(json["bindings"][0]["control"], true);
	// An unchanged row is not written, and a source's hotkey does not go into the profile even
	// when changed.
	EXPECT_EQ(config_get_string(profile, "Hotkeys", "VYNBasic.StopRecording"), nullptr);
	EXPECT_EQ(config_get_string(profile, "Hotkeys", "color.show"), nullptr);
	EXPECT_EQ(config_get_string(profile, "Hotkeys", "Plugin=[odd]"), nullptr);
	EXPECT_TRUE(log.contains("Plugin=[odd]", LOG_WARNING));

	// Every changed row reached the engine, the odd name too.
	for (vyn_hotkey_id id : {record, odd, show}) {
		// The engine's own copy is read back, as the profile says nothing about two of these
		// three.
		VYNDataArray bindings = Adopt(vyn_hotkey_save(id));
		EXPECT_EQ(vyn_data_array_count(bindings), 1u) << id;
	}
	const char *replayText = config_get_string(profile, "Hotkeys", "ReplayBuffer");
	ASSERT_NE(replayText, nullptr);
	EXPECT_TRUE(nlohmann::json::parse(replayText).contains("ReplayBuffer.Save"));

	// With nothing changed the replay buffer's bindings are still written.
	config_remove_value(profile, "Hotkeys", "ReplayBuffer");
	// Both keys are removed, so whatever is found afterwards was written by the second save. The
	// recording row was saved before and no longer counts as changed.
	config_remove_value(profile, "Hotkeys", "VYNBasic.StartRecording");
	dialog->SaveHotkeysPage();
	EXPECT_NE(config_get_string(profile, "Hotkeys", "ReplayBuffer"), nullptr);
	EXPECT_EQ(config_get_string(profile, "Hotkeys", "VYNBasic.StartRecording"), nullptr);
}
