// The hotkeys page: every hotkey of the engine, grouped by what registered it, with pairs and
// duplicate combinations marked, filtered by text or key, and written back on saving.
#include "main-window/vyn-basic.hpp"
#include "outputs/basic-output-handler.hpp"
#include "settings/page-helpers.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/dialog-utils.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-source-label.hpp"
#include "source-dialogs/vyn-hotkey-label.hpp"
#include "source-dialogs/vyn-hotkey-widget.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/base.h>
#include <util/config-file.h>
#include <vyn.h>

#include <QFormLayout>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// A row waiting to be placed under its heading. The guarded pointers turn null if Qt deletes a
// widget, and AddHotkeyGroup tests both before it adds the row.
struct GroupEntry {
	std::string name;
	VYNSource source; // sources and scenes only, for their header label
	QPointer<VYNHotkeyLabel> label;
	QPointer<VYNHotkeyWidget> widget;
};

// One half of a hotkey pair, stored under its own id and naming the other half's. The label can
// turn null when AddHotkeyRow drops the row again.
struct PairEntry {
	vyn_hotkey_id partner;
	QPointer<VYNHotkeyLabel> label;
};

struct CombinationHash {
	size_t operator()(const vyn_key_combination_t &c) const
	{
		// Packs the modifiers into the upper 32 bits and the key into the lower: modifiers 2 and
		// key 5 give 8589934597. The key is cast to uint32_t first because a negative value would
		// otherwise be sign-extended over the modifiers.
		return std::hash<uint64_t>()((uint64_t(c.modifiers) << 32) | uint64_t(uint32_t(c.key)));
	}
};

// Working state of one build. It lives on the stack of BuildHotkeyPage and reaches the engine's
// callbacks as a void pointer, so nothing that outlives the build may keep a pointer to it.
struct PageBuild {
	VYNBasicSettings *dialog = nullptr;
	QFormLayout *layout = nullptr;
	vyn_hotkey_id ignore = VYN_INVALID_HOTKEY_ID;
	std::unordered_map<vyn_hotkey_id, std::vector<vyn_key_combination_t>> bindings;
	std::vector<GroupEntry> outputs, scenes, sources, encoders, services;
	std::unordered_map<vyn_hotkey_id, PairEntry> pairs;
	// Keeps the engine's order for the pairing pass, since the order of an unordered_map is
	// unspecified.
	std::vector<vyn_hotkey_id> pairIds;
};

void AddRowSpacer(QFormLayout *layout)
{
	// Setting an item at rowCount() appends a new row. FilterHotkeyRows shrinks these spacers to 0
	// and restores them to 10, so the two heights must stay the same.
	layout->setItem(layout->rowCount(), QFormLayout::SpanningRole,
			new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Minimum));
}

bool CollectBinding(void *data, size_t, vyn_hotkey_binding_t *binding)
{
	auto *build = static_cast<PageBuild *>(data);
	// A hotkey can have several bindings; they gather in one list under its id. Returning true
	// keeps the enumeration going.
	build->bindings[vyn_hotkey_binding_get_hotkey_id(binding)].push_back(
	    vyn_hotkey_binding_get_key_combination(binding));
	return true;
}

// The registerer's name, or nothing when the registerer is gone.
std::optional<std::string> RegistererName(vyn_hotkey_registerer_type type, void *weak, VYNSource &source)
{
	auto text = [](const char *name) { return std::string(name ? name : ""); };
	switch (type) {
	case VYN_HOTKEY_REGISTERER_SOURCE:
		// The strong reference goes out through the parameter, because the caller still needs the
		// source to tell scenes from other sources and to build its heading.
		source = GetStrongRef(static_cast<vyn_weak_source_t *>(weak));
		if (!source)
			return std::nullopt;
		return text(vyn_source_get_name(source));
	case VYN_HOTKEY_REGISTERER_OUTPUT: {
		// The reference is held for this block only. The name is copied into a std::string before
		// the reference is released, so the result does not depend on the output staying alive.
		VYNOutput output = Adopt(vyn_weak_output_get_output(static_cast<vyn_weak_output_t *>(weak)));
		if (!output)
			return std::nullopt;
		return text(vyn_output_get_name(output));
	}
	case VYN_HOTKEY_REGISTERER_ENCODER: {
		VYNEncoder encoder = Adopt(vyn_weak_encoder_get_encoder(static_cast<vyn_weak_encoder_t *>(weak)));
		if (!encoder)
			return std::nullopt;
		return text(vyn_encoder_get_name(encoder));
	}
	case VYN_HOTKEY_REGISTERER_SERVICE: {
		VYNService service = Adopt(vyn_weak_service_get_service(static_cast<vyn_weak_service_t *>(weak)));
		if (!service)
			return std::nullopt;
		return text(vyn_service_get_name(service));
	}
	default:
		// An empty name differs from no name: AddHotkeyRow discards the row only in the second
		// case, so front-end hotkeys pass through here and are kept.
		return std::string();
	}
}

void MarkPairedHotkeyLabel(const QString &pairText, VYNHotkeyLabel *label, const QString &text, VYNHotkeyLabel *partner,
			   const QString &partnerText)
{
	// Prefers the partner's full description, since the label's visible text may have been cut to
	// 80 characters.
	QString partnerName = partner->property("fullName").toString();
	if (partnerName.isEmpty())
		partnerName = partnerText;
	label->ApplyToolTip(pairText.arg(partnerName));
	label->setText(text + " *");
	// Links one direction only; the caller invokes this a second time with the roles swapped.
	label->pairPartner = partner;
}

void AddHeaderRow(QFormLayout *layout, QLabel *header)
{
	header->setStyleSheet("font-weight: bold;");
	AddRowSpacer(layout);
	layout->addRow(header);
}

// Entries sorted by registerer name, one header per name; equal names keep the engine's order.
// With source headers this is what callers elsewhere know as AddSourceHotkeyGroups.
void AddHotkeyGroup(QFormLayout *layout, std::vector<GroupEntry> &entries, bool sourceHeaders)
{
	if (entries.empty())
		return;
	// This spacer adds to the one AddHeaderRow puts above each heading, so a group's first heading
	// has two above it. FilterHotkeyRows therefore collects a list of spacers per heading.
	AddRowSpacer(layout);
	// Sorting brings equal names together, which the loop below relies on as it compares a name
	// just with the one before. strcmp orders by bytes, so "Zoom" comes before "alpha".
	std::stable_sort(entries.begin(), entries.end(), [](const GroupEntry &a, const GroupEntry &b) {
		return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
	});
	const std::string *previous = nullptr;
	for (const GroupEntry &entry : entries) {
		if (!previous || *previous != entry.name) {
			QLabel *header;
			if (sourceHeaders) {
				header = new VYNSourceLabel(entry.source);
				TruncateLabelText(header, QString::fromStdString(entry.name), 80);
			} else {
				header = new QLabel(QString::fromStdString(entry.name));
			}
			AddHeaderRow(layout, header);
		}
		// Points into the sorted vector, which must not change during the loop.
		previous = &entry.name;
		if (entry.label && entry.widget)
			layout->addRow(entry.label, entry.widget);
	}
}

// Whether a front-end hotkey's name can be a key of an INI file.
bool UsableIniKey(const std::string &name)
{
	// These characters have a meaning in INI syntax: a name such as "a=b" would be read back as
	// key "a", and a line break would start a new line.
	return !name.empty() && name.find_first_of("=[]\r\n") == std::string::npos;
}

} // namespace

void VYNBasicSettings::BuildHotkeyPage(vyn_hotkey_id ignoreKey)
{
	// The row list is emptied before the widgets it refers to are dropped with the old page.
	hotkeyRows.clear();
	QFormLayout *outer = ui->hotkeyFormLayout;
	// The outer layout holds one row, the container with the whole page, so dropping that row
	// removes every hotkey row at once.
	if (outer->rowCount() > 0)
		DropFirstRow(outer);

	{
		// Clearing the filters would otherwise send change signals and run FilterHotkeyRows in the
		// middle of the rebuild. The blockers end with this scope.
		QSignalBlocker quietSearch(ui->hotkeyFilterSearch);
		QSignalBlocker quietKey(ui->hotkeyFilterInput);
		ui->hotkeyFilterSearch->setText(QString());
		ui->hotkeyFilterInput->ResetKey();
	}

	PageBuild build;
	build.dialog = this;
	build.ignore = ignoreKey;
	// Bindings are collected before the hotkeys, because AddHotkeyRow looks up a hotkey's
	// combinations while it creates the widget.
	vyn_enum_hotkey_bindings(CollectBinding, &build);

	auto *container = new QWidget();
	auto *layout = new QFormLayout(container);
	layout->setVerticalSpacing(0);
	layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
	layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
	// Added as a single widget, the container takes a spanning row; FilterHotkeyRows looks for it
	// in exactly that role at row 0.
	outer->addRow(container);
	build.layout = layout;

	// The lambda captures nothing so that it can convert to the plain function pointer the engine
	// takes; the dialog travels inside the build state.
	auto addRow = [](void *data, vyn_hotkey_id id, vyn_hotkey_t *key) {
		auto *build = static_cast<PageBuild *>(data);
		build->dialog->AddHotkeyRow(build, id, key);
		return true;
	};
	vyn_enum_hotkeys(addRow, &build);

	const QString pairText = LocaleText("Basic.Settings.Hotkeys.Pair");
	// Pairing waits until all hotkeys are known, as a partner may be enumerated later. If 4 and 5
	// are partners, reaching 4 marks both labels, and 5 is then skipped because its label already
	// has a partner. A half whose label is gone leaves the other unmarked.
	for (vyn_hotkey_id id : build.pairIds) {
		PairEntry &entry = build.pairs[id];
		if (!entry.label || entry.label->pairPartner)
			continue;
		auto partner = build.pairs.find(entry.partner);
		if (partner == build.pairs.end() || !partner->second.label || partner->second.label->pairPartner)
			continue;
		VYNHotkeyLabel *label = entry.label;
		VYNHotkeyLabel *other = partner->second.label;
		// Both texts are read before either label changes; otherwise the second call could pick up
		// the star added by the first.
		const QString text = label->text();
		const QString otherText = other->text();
		MarkPairedHotkeyLabel(pairText, label, text, other, otherText);
		MarkPairedHotkeyLabel(pairText, other, otherText, label, text);
	}

	AddHotkeyGroup(layout, build.outputs, false);
	AddHotkeyGroup(layout, build.scenes, true);
	AddHotkeyGroup(layout, build.sources, true);
	AddHotkeyGroup(layout, build.encoders, false);
	AddHotkeyGroup(layout, build.services, false);

	// Runs after the groups are in the layout, since it scans layout rows, and after the pairing,
	// since partners are allowed to share a combination.
	ScanDuplicateHotkeys(layout);

	// Deferred to the event loop, so the cursor is restored after the current handler has
	// returned.
	QTimer::singleShot(1, this, [this] { unsetCursor(); });
	hotkeyPageBuilt = true;
}

void VYNBasicSettings::AddHotkeyRow(void *buildData, vyn_hotkey_id id, vyn_hotkey_t *key)
{
	auto *build = static_cast<PageBuild *>(buildData);
	if (id == build->ignore)
		return;

	const QString fullName = QString::fromUtf8(vyn_hotkey_get_description(key));
	auto *label = new VYNHotkeyLabel();
	// The label shows at most 80 characters. This property keeps the whole description for the
	// text filter and the pair tooltips.
	label->setProperty("fullName", fullName);
	TruncateLabelText(label, fullName, 80);

	auto found = build->bindings.find(id);
	const std::vector<vyn_key_combination_t> none;
	auto *widget = new VYNHotkeyWidget(this, id, vyn_hotkey_get_name(key), this,
					   found == build->bindings.end() ? none : found->second);
	// The links run both ways; ScanDuplicateHotkeys starts from the label and reaches the edits
	// through its widget.
	label->widget = widget;
	widget->label = label;

	const vyn_hotkey_registerer_type type = vyn_hotkey_get_registerer_type(key);
	void *registerer = vyn_hotkey_get_registerer(key);
	const vyn_hotkey_id partner = vyn_hotkey_get_pair_partner_id(key);
	if (partner != VYN_INVALID_HOTKEY_ID) {
		// Registered before the registerer is checked. If the row is then dropped, the guarded
		// label in this entry turns null and the pairing pass skips it.
		build->pairs.try_emplace(id, PairEntry{partner, label});
		build->pairIds.push_back(id);
	}

	VYNSource source;
	const std::optional<std::string> name = RegistererName(type, registerer, source);
	if (!name) {
		// Its registerer is gone; the hotkey follows it shortly.
		delete widget;
		// Neither object is in a layout or in hotkeyRows yet and no signal is connected, so
		// deleting them here is all the cleanup needed.
		delete label;
		return;
	}
	switch (type) {
	case VYN_HOTKEY_REGISTERER_SOURCE:
		// Scenes are sources too, so the scene test has to come first.
		if (vyn_scene_from_source(source))
			build->scenes.push_back({*name, source, label, widget});
		else if (!name->empty())
			build->sources.push_back({*name, source, label, widget});
		break;
	case VYN_HOTKEY_REGISTERER_OUTPUT:
		build->outputs.push_back({*name, nullptr, label, widget});
		break;
	case VYN_HOTKEY_REGISTERER_ENCODER:
		build->encoders.push_back({*name, nullptr, label, widget});
		break;
	case VYN_HOTKEY_REGISTERER_SERVICE:
		build->services.push_back({*name, nullptr, label, widget});
		break;
	default:
		// Ungrouped hotkeys go straight into the layout during the enumeration and so stand above
		// all groups, which are added afterwards.
		build->layout->addRow(label, widget);
		break;
	}

	// The flag tells SaveHotkeysPage which rows it must write to the profile itself.
	hotkeyRows.push_back({type == VYN_HOTKEY_REGISTERER_FRONTEND, widget});

	QFormLayout *layout = build->layout;
	// Captures the layout, not the build state, which is gone by the time the user edits a key.
	// Any edit can create or resolve a duplicate in another row, hence the scan of the whole page.
	connect(widget, &VYNHotkeyWidget::KeyChanged, this, [this, layout] {
		HotkeysChanged();
		ScanDuplicateHotkeys(layout);
	});
	connect(
	    widget, &VYNHotkeyWidget::SearchKey, widget,
	    [this](vyn_key_combination_t combo) {
		    // The text is emptied first, so the search ends up filtering by the key alone.
		    ui->hotkeyFilterSearch->setText(QString());
		    ui->hotkeyFilterInput->HandleNewKey(combo);
		    emit ui->hotkeyFilterInput->KeyChanged(combo);
	    },
	    Qt::DirectConnection);
}

// Compares each edit with those already seen under the same combination. If A, its pair partner B
// and an unrelated C all use F1, then B ignores A, but C matches both, so all three are marked and
// the result is true.
bool VYNBasicSettings::ScanDuplicateHotkeys(QFormLayout *layout)
{
	using Seen = std::pair<VYNHotkeyLabel *, VYNHotkeyEdit *>;
	std::unordered_map<vyn_key_combination_t, std::vector<Seen>, CombinationHash> seen;
	std::vector<VYNHotkeyLabel *> visited;
	bool found = false;

	for (int row = 0; row < layout->rowCount(); row++) {
		QLayoutItem *item = layout->itemAt(row, QFormLayout::LabelRole);
		auto *label = item ? qobject_cast<VYNHotkeyLabel *>(item->widget()) : nullptr;
		if (!label || !label->widget)
			continue;
		visited.push_back(label);
		for (const QPointer<VYNHotkeyEdit> &edit : label->widget->edits) {
			if (!edit)
				continue;
			// Resetting on the way is sound: an edit's mark can be set only when the edit itself
			// or a later one is visited, so no reset wipes out a mark from this scan.
			edit->hasDuplicate = false;
			if (IsEmptyCombination(edit->key))
				continue;
			std::vector<Seen> &earlier = seen[edit->key];
			for (const Seen &other : earlier) {
				if (label->pairPartner && other.first == label->pairPartner.data())
					continue;
				other.second->hasDuplicate = true;
				edit->hasDuplicate = true;
				found = true;
			}
			// Added after the comparison, so an edit does not match itself. Two edits of the same
			// hotkey with equal keys do count as duplicates.
			earlier.emplace_back(label, edit.data());
		}
	}

	// A second pass, because even the first row's mark can still change while the last row is
	// scanned.
	for (VYNHotkeyLabel *label : visited)
		for (const QPointer<VYNHotkeyEdit> &edit : label->widget->edits)
			if (edit)
				edit->RefreshDuplicateWarning();
	return found;
}

void VYNBasicSettings::HotkeysChanged()
{
	if (pagesLoading)
		return;
	for (const HotkeyRow &row : hotkeyRows) {
		// One widget with pending changes settles the question. Undoing the last change by hand
		// makes the loop run out and clears the flag, while the Apply button is left as it is.
		if (row.widget && row.widget->HasPendingChanges()) {
			hotkeysModified = true;
			ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);
			return;
		}
	}
	hotkeysModified = false;
}

void VYNBasicSettings::FilterHotkeyRows(const QString &text, vyn_key_combination_t key)
{
	QFormLayout *outer = ui->hotkeyFormLayout;
	QLayoutItem *page = outer->rowCount() > 0 ? outer->itemAt(0, QFormLayout::SpanningRole) : nullptr;
	QWidget *container = page ? page->widget() : nullptr;
	auto *layout = container ? qobject_cast<QFormLayout *>(container->layout()) : nullptr;
	// Before the page has been built there is no container and nothing to filter.
	if (!layout)
		return;
	ui->hotkeyScrollArea->ensureVisible(0, 0, 50, 50);

	// Keeps the layout from reacting to each row that is shown or hidden. It is invalidated and
	// enabled again at the end, so any new early exit after this point must do the same.
	layout->setEnabled(false);
	const QString lower = text.toLower();
	const bool anyKey = IsEmptyCombination(key);
	std::vector<vyn_key_combination_t> combos;
	// A group heading, and the spacers above it, show only while a row of its group does.
	struct Heading {
		QWidget *label = nullptr;
		std::vector<QSpacerItem *> spacers;
		bool anyShown = false;
	} heading;
	std::vector<QSpacerItem *> spacersAbove;
	// Whether a heading shows depends on the rows below it, so it is settled late: when the next
	// heading starts, and once more after the loop for the last one.
	auto closeHeading = [&heading] {
		if (!heading.label)
			return;
		heading.label->setVisible(heading.anyShown);
		for (QSpacerItem *spacer : heading.spacers)
			spacer->changeSize(0, heading.anyShown ? 10 : 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
		heading = Heading();
	};
	for (int row = 0; row < layout->rowCount(); row++) {
		if (QLayoutItem *spanning = layout->itemAt(row, QFormLayout::SpanningRole)) {
			if (QSpacerItem *spacer = spanning->spacerItem()) {
				spacersAbove.push_back(spacer);
				continue;
			}
			if (qobject_cast<QLabel *>(spanning->widget())) {
				closeHeading();
				heading.label = spanning->widget();
				heading.spacers = std::move(spacersAbove);
			}
			// Spacers belong to the heading directly below them. The clear also brings the vector
			// back to a known state after the move.
			spacersAbove.clear();
			continue;
		}
		spacersAbove.clear();
		QLayoutItem *labelItem = layout->itemAt(row, QFormLayout::LabelRole);
		auto *label = labelItem ? qobject_cast<VYNHotkeyLabel *>(labelItem->widget()) : nullptr;
		if (!label)
			continue;
		QLayoutItem *fieldItem = layout->itemAt(row, QFormLayout::FieldRole);
		QWidget *field = fieldItem ? fieldItem->widget() : nullptr;
		auto *widget = qobject_cast<VYNHotkeyWidget *>(field);

		// Searches the full description, ignoring case, so it also finds words cut off in the
		// visible label.
		const bool textMatches =
		    lower.isEmpty() || label->property("fullName").toString().toLower().contains(lower);
		bool keyMatches = anyKey;
		if (!keyMatches && widget) {
			widget->CollectCombinations(combos);
			// The whole combination has to match one of the row's own; no partial match on the key
			// or modifiers is tried.
			keyMatches = std::find(combos.begin(), combos.end(), key) != combos.end();
		}
		const bool show = textMatches && keyMatches;
		label->setVisible(show);
		if (field)
			field->setVisible(show);
		heading.anyShown = heading.anyShown || show;
	}
	closeHeading();
	layout->invalidate();
	layout->setEnabled(true);
}

void VYNBasicSettings::on_hotkeyFilterSearch_textChanged(const QString &text)
{
	// Passes the other filter's current value along, as does the key handler below, so a row has
	// to satisfy both filters.
	FilterHotkeyRows(text, ui->hotkeyFilterInput->key);
}

void VYNBasicSettings::on_hotkeyFilterInput_KeyChanged(vyn_key_combination_t combo)
{
	FilterHotkeyRows(ui->hotkeyFilterSearch->text(), combo);
}

void VYNBasicSettings::on_hotkeyFilterReset_clicked()
{
	ui->hotkeyFilterSearch->setText(QString());
	ui->hotkeyFilterInput->ResetKey();
}

void VYNBasicSettings::SaveHotkeysPage()
{
	config_t *profile = mainWindow->Config();
	for (const HotkeyRow &row : hotkeyRows) {
		if (!row.widget || !row.widget->HasPendingChanges())
			continue;
		// The engine gets the new bindings first, because vyn_hotkey_save below reads them back
		// from it.
		row.widget->SaveBindings();
		if (!row.frontEnd)
			continue;
		const std::string &name = row.widget->name;
		// The engine has the binding already; a name that would break basic.ini stays out of it.
		if (!UsableIniKey(name)) {
			// simplified() turns line breaks in the name into spaces, so the message stays on one
			// line.
			blog(LOG_WARNING, "Hotkey '%s' cannot be stored in the profile: its name is not a usable key",
			     QString::fromStdString(name).simplified().toUtf8().constData());
			continue;
		}
		VYNDataArray bindings = Adopt(vyn_hotkey_save(row.widget->id));
		VYNData data = Adopt(vyn_data_create());
		vyn_data_set_array(data, "bindings", bindings);
		// The JSON text belongs to the data object, which must stay alive until this call returns.
		config_set_string(profile, "Hotkeys", name.c_str(), vyn_data_get_json(data));
	}

	BasicOutputHandler *outputs = mainWindow->OutputHandler();
	vyn_output_t *replay = outputs ? outputs->replayOutput.Get() : nullptr;
	const char *replayId = replay ? vyn_output_get_id(replay) : nullptr;
	// Runs on every save of the page, changed or not, and after the loop, so that edits to this
	// output's hotkeys are already in the engine. A missing handler, output or id leaves the
	// stored value alone.
	if (replayId && std::strcmp(replayId, "replay_buffer") == 0) {
		VYNData saved = Adopt(vyn_hotkeys_save_output(replay));
		config_set_string(profile, "Hotkeys", "ReplayBuffer", vyn_data_get_json(saved));
	}
}
