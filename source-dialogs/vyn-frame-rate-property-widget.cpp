/*
 * Builds a property row in which a frame rate is picked from a list, typed as a fraction or
 * replaced by a named option, and keeps it in step with the settings. The constructor reads the
 * stored choice and picks the mode that can show it; AddFrameRate then fills the labels and
 * connects the controls. StoreChoice writes the current mode's choice to the settings and mirrors
 * a rate in the other page, and RefreshInfo reads the settings back for the labels. The refreshing
 * flag is up while StoreChoice moves controls, so those changes are not reported as the user's.
 */
#include "vyn-frame-rate-property-widget.hpp"
#include "vyn-properties-view.hpp"
#include "widget-info.hpp"

#include "shell/locale-text.hpp"
#include "shell/spin-box-ignore-scroll.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <optional>

namespace {

struct CommonRate {
	const char *name;
	media_frames_per_second rate;
};

// Must stay in falling order, since BuildSimplePage inserts further rates by comparing them with
// the entries in turn. Rates such as 59.94 are kept as exact fractions: 60000/1001.
const CommonRate commonRates[] = {
    {"240", {240, 1}},         {"144", {144, 1}},        {"120", {120, 1}}, {"119.88", {120000, 1001}},
    {"60", {60, 1}},           {"59.94", {60000, 1001}}, {"50", {50, 1}},   {"48", {48, 1}},
    {"30", {30, 1}},           {"29.97", {30000, 1001}}, {"25", {25, 1}},   {"24", {24, 1}},
    {"23.976", {24000, 1001}},
};

double Interval(const media_frames_per_second &rate)
{
	return double(rate.denominator) / double(rate.numerator);
}

double Rate(const media_frames_per_second &rate)
{
	return double(rate.numerator) / double(rate.denominator);
}

// A range is a pair of lowest and highest rate, both included. Intervals run the other way, so the
// highest rate gives the lower bound: from 5 to 30 fps the interval goes from 0.033 to 0.2 s, and
// 25 fps with 0.04 s is inside.
bool Contains(const VYNFrameRatePropertyWidget::Range &range, double interval)
{
	return Interval(range.second) <= interval && interval <= Interval(range.first);
}

// Compares the fractions as written, so 60/2 is not the same as 30/1.
bool SameRate(const media_frames_per_second &a, const media_frames_per_second &b)
{
	return a.numerator == b.numerator && a.denominator == b.denominator;
}

// Six significant digits: 60000/1001 becomes 59.9401 and 30/1 becomes 30.
QString Number(double value)
{
	return QString::number(value, 'g', 6);
}

// A settings item held for one scope.
class DataItem {
public:
	DataItem(vyn_data_t *settings, const char *name) : item(vyn_data_item_byname(settings, name)) {}
	~DataItem() { vyn_data_item_release(&item); }
	DataItem(const DataItem &) = delete;
	DataItem &operator=(const DataItem &) = delete;
	vyn_data_item_t *Get() const { return item; }

private:
	vyn_data_item_t *item;
};

// The stored choice, with the option copied: writing the item frees the engine's text.
struct StoredChoice {
	bool valid = false;
	media_frames_per_second rate{0, 0};
	std::optional<std::string> option;
};

StoredChoice ReadChoice(vyn_data_item_t *item)
{
	StoredChoice choice;
	const char *option = nullptr;
	choice.valid = vyn_data_item_get_frames_per_second(item, &choice.rate, &option);
	if (option)
		choice.option = option;
	return choice;
}

// The style sheet can pick its rule by object name, but Qt does not restyle a widget when the name
// changes, so it is unpolished and polished again. The early return spares that when the mark is
// already right.
void SetErrorMark(QLabel *label, bool error)
{
	const QString name = error ? QStringLiteral("errorLabel") : QString();
	if (label->objectName() == name)
		return;
	label->setObjectName(name);
	label->style()->unpolish(label);
	label->style()->polish(label);
}

} // namespace

// Sets warning when no option, listed rate or range matches the stored choice, and otherwise
// leaves it as the caller passed it.
VYNFrameRatePropertyWidget::VYNFrameRatePropertyWidget(vyn_property_t *property, vyn_data_t *settings, QLabel *rowLabel,
						       bool &warning)
    : propertyName(vyn_property_name(property)), settingsRef(settings), rowLabel(rowLabel)
{
	static const int registered = (qRegisterMetaType<media_frames_per_second>("media_frames_per_second"),
				       qRegisterMetaType<frame_rate_tag>("frame_rate_tag"), 0);
	(void)registered;

	const bool enabled = vyn_property_enabled(property);
	const QString tip = QString::fromUtf8(vyn_property_long_description(property));

	StoredChoice stored;
	{
		DataItem item(settings, propertyName.c_str());
		stored = ReadChoice(item.Get());
	}
	const size_t ranges = vyn_property_frame_rate_fps_ranges_count(property);
	for (size_t i = 0; i < ranges; i++)
		rangeList.emplace_back(vyn_property_frame_rate_fps_range_min(property, i),
				       vyn_property_frame_rate_fps_range_max(property, i));

	auto *layout = new QHBoxLayout();
	layout->setContentsMargins(0, 0, 0, 0);

	modeCombo = new QComboBox();
	// Simple and Rational must be entries 0 and 1, the same as their pages in pageStack. With
	// options, the separator takes entry 2 and the options start at 3.
	modeCombo->addItem(LocaleText("Basic.PropertiesView.FPS.Simple"),
			   QVariant::fromValue(frame_rate_tag{frame_rate_tag::Simple, nullptr}));
	modeCombo->addItem(LocaleText("Basic.PropertiesView.FPS.Rational"),
			   QVariant::fromValue(frame_rate_tag{frame_rate_tag::Rational, nullptr}));
	modeCombo->setToolTip(tip);
	bool optionChosen = false;
	const size_t options = vyn_property_frame_rate_options_count(property);
	if (options > 0)
		modeCombo->insertSeparator(modeCombo->count());
	for (size_t i = 0; i < options; i++) {
		const char *name = vyn_property_frame_rate_option_name(property, i);
		modeCombo->addItem(QString::fromUtf8(vyn_property_frame_rate_option_description(property, i)),
				   QVariant::fromValue(frame_rate_tag{frame_rate_tag::Option, name}));
		if (stored.option && name && *stored.option == name) {
			modeCombo->setCurrentIndex(modeCombo->count() - 1);
			optionChosen = true;
		}
	}
	layout->addWidget(modeCombo, 0, Qt::AlignTop);

	pageStack = new QStackedWidget();
	const media_frames_per_second *storedRate = stored.valid ? &stored.rate : nullptr;
	bool simpleMatch = false;
	bool rangeMatch = false;
	BuildSimplePage(storedRate, simpleMatch);
	BuildRationalPage(storedRate, rangeMatch);
	pageStack->addWidget(new QWidget());

	// A chosen option keeps its mode; otherwise the first page that shows the stored rate.
	bool pageChosen = optionChosen;
	// A stored 30/1 can match both pages; the list of rates wins.
	if (!optionChosen && simpleMatch) {
		pageStack->setCurrentIndex(0);
		modeCombo->setCurrentIndex(0);
		pageChosen = true;
	}
	if (!pageChosen && rangeMatch) {
		pageStack->setCurrentIndex(1);
		modeCombo->setCurrentIndex(1);
		pageChosen = true;
	}
	if (optionChosen) {
		pageStack->setCurrentIndex(2);
	} else if (!pageChosen) {
		// Nothing matches: a readable rate is still shown as a fraction, anything else gets the
		// empty first entry of the list.
		const int page = stored.valid ? 1 : 0;
		pageStack->setCurrentIndex(page);
		modeCombo->setCurrentIndex(page);
		warning = true;
	}
	layout->addWidget(pageStack, 0, Qt::AlignTop);

	infoPanel = new QWidget();
	infoPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	auto *infoLayout = new QVBoxLayout(infoPanel);
	infoLayout->setContentsMargins(0, 0, 0, 0);
	fpsLabel = new QLabel("FPS: 22");
	intervalLabel = new QLabel(QString::fromUtf8("Frame Interval: 0.123\u00a0ms"));
	minRangeLabel = new QLabel("Min FPS: 1/1");
	maxRangeLabel = new QLabel("Max FPS: 2/1");
	for (QLabel *label : {minRangeLabel, maxRangeLabel}) {
		label->setHidden(true);
		label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
	}
	for (QLabel *label : {fpsLabel, intervalLabel, minRangeLabel, maxRangeLabel})
		infoLayout->addWidget(label);
	layout->addWidget(infoPanel, 0, Qt::AlignTop);
	setLayout(layout);

	setToolTip(tip);
	for (QWidget *w :
	     std::initializer_list<QWidget *>{modeCombo, commonRateCombo, rangeCombo, numeratorSpin, denominatorSpin})
		w->setEnabled(enabled);
}

void VYNFrameRatePropertyWidget::BuildSimplePage(const media_frames_per_second *stored, bool &match)
{
	auto *page = new QWidget();
	page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	auto *pageLayout = new QVBoxLayout(page);
	pageLayout->setContentsMargins(0, 0, 0, 0);

	std::vector<std::pair<const char *, media_frames_per_second>> offered;
	for (const CommonRate &common : commonRates) {
		const double interval = Interval(common.rate);
		const double tolerance = interval * 0.00001;
		std::optional<media_frames_per_second> chosen;
		std::optional<media_frames_per_second> candidate;
		// A range that contains the rate admits it as it is and ends the search. Failing that, a
		// limit within a thousandth of a percent of its interval stands in. With 10000000/333333
		// as both limits, 30/1 has a slightly longer interval and falls outside, yet differs by
		// only about one part in a million, so the entry 30 carries 10000000/333333.
		for (const Range &range : rangeList) {
			if (Contains(range, interval)) {
				chosen = common.rate;
				break;
			}
			if (std::fabs(Interval(range.second) - interval) <= tolerance)
				candidate = range.second;
			else if (std::fabs(Interval(range.first) - interval) <= tolerance)
				candidate = range.first;
		}
		if (!chosen)
			chosen = candidate;
		if (chosen)
			offered.emplace_back(common.name, *chosen);
	}

	// The range limits themselves, kept in falling order and without near duplicates.
	auto insert = [&](const media_frames_per_second &rate) {
		// Entries at least 0.01 fps faster are passed over, one closer than 0.01 makes the new
		// rate a duplicate, and otherwise it goes in front of the first slower entry: 27 lands
		// between 29.97 and 25. A rate slower than the whole list goes last.
		const double value = Rate(rate);
		for (auto it = offered.begin(); it != offered.end(); ++it) {
			const double diff = Rate(it->second) - value;
			if (diff >= 0.01)
				continue;
			if (std::fabs(diff) < 0.01)
				return;
			// Inserting invalidates the iterator, so the loop must end here.
			offered.emplace(it, nullptr, rate);
			return;
		}
		offered.emplace_back(nullptr, rate);
	};
	for (const Range &range : rangeList) {
		insert(range.first);
		insert(range.second);
	}

	commonRateCombo = new QComboBox();
	// The empty entry with 0/0 stands for no listed rate and stays selected when nothing matches;
	// StoreChoice relies on it being entry 0.
	commonRateCombo->addItem(QString(), QVariant::fromValue(media_frames_per_second{0, 0}));
	for (const auto &[name, rate] : offered) {
		commonRateCombo->addItem(name ? QString::fromUtf8(name) : Number(Rate(rate)),
					 QVariant::fromValue(rate));
		if (stored && SameRate(*stored, rate)) {
			commonRateCombo->setCurrentIndex(commonRateCombo->count() - 1);
			match = true;
		}
	}
	pageLayout->addWidget(commonRateCombo, 0, Qt::AlignTop);
	pageStack->addWidget(page);
}

void VYNFrameRatePropertyWidget::BuildRationalPage(const media_frames_per_second *stored, bool &match)
{
	auto *page = new QWidget();
	page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
	auto *form = new QFormLayout(page);
	form->setContentsMargins(0, 0, 0, 0);
	form->setSpacing(4);

	rangeCombo = new QComboBox();
	for (size_t i = 0; i < rangeList.size(); i++) {
		const Range &range = rangeList[i];
		rangeCombo->addItem(QString("%1 - %2").arg(Number(Rate(range.first)), Number(Rate(range.second))),
				    QVariant::fromValue(int(i)));
		if (stored && Contains(range, Interval(*stored))) {
			rangeCombo->setCurrentIndex(int(i));
			match = true;
		}
	}
	form->addRow(LocaleText("Basic.PropertiesView.FPS.ValidFPSRanges"), rangeCombo);

	numeratorSpin = new SpinBoxIgnoreScroll();
	denominatorSpin = new SpinBoxIgnoreScroll();
	for (QSpinBox *spin : {numeratorSpin, denominatorSpin})
		spin->setRange(0, INT_MAX);
	if (stored) {
		// The stored parts are unsigned 32-bit numbers and the boxes hold int, so 4294967295 is
		// cut to 2147483647 instead of turning negative.
		numeratorSpin->setValue(int(std::min<uint32_t>(stored->numerator, INT_MAX)));
		denominatorSpin->setValue(int(std::min<uint32_t>(stored->denominator, INT_MAX)));
	}
	form->addRow(LocaleText("Basic.Settings.Video.Numerator"), numeratorSpin);
	form->addRow(LocaleText("Basic.Settings.Video.Denominator"), denominatorSpin);
	pageStack->addWidget(page);
}

// Returns a row of rangeCombo, whose data is the index into rangeList, or -1 when no range admits
// the rate.
int VYNFrameRatePropertyWidget::RangeContaining(const media_frames_per_second &rate) const
{
	const double interval = Interval(rate);
	for (int i = 0; i < rangeCombo->count(); i++) {
		const int pos = rangeCombo->itemData(i).toInt();
		if (pos >= 0 && size_t(pos) < rangeList.size() && Contains(rangeList[size_t(pos)], interval))
			return i;
	}
	return -1;
}

// Rate and interval come from the settings, not the controls, so a new choice has to be stored
// before they show it.
void VYNFrameRatePropertyWidget::RefreshInfo()
{
	const auto tag = modeCombo->currentData().value<frame_rate_tag>();
	const int pos = rangeCombo->currentIndex();
	if (modeCombo->currentData().canConvert<frame_rate_tag>() && tag.kind == frame_rate_tag::Rational && pos >= 0 &&
	    size_t(pos) < rangeList.size()) {
		const Range &range = rangeList[size_t(pos)];
		minRangeLabel->setText(
		    QString("Min FPS: %1/%2").arg(range.first.numerator).arg(range.first.denominator));
		maxRangeLabel->setText(
		    QString("Max FPS: %1/%2").arg(range.second.numerator).arg(range.second.denominator));
		minRangeLabel->show();
		maxRangeLabel->show();
	} else {
		minRangeLabel->hide();
		maxRangeLabel->hide();
	}

	DataItem item(settingsRef, propertyName.c_str());
	media_frames_per_second rate{0, 0};
	const char *option = nullptr;
	// The automatically selected rate comes first and the stored one is the fallback. The option
	// name is read either way because it decides about the error mark.
	bool haveRate = vyn_data_item_get_autoselect_frames_per_second(item.Get(), &rate, nullptr);
	if (!haveRate)
		haveRate = vyn_data_item_get_frames_per_second(item.Get(), &rate, &option);
	else
		vyn_data_item_get_frames_per_second(item.Get(), nullptr, &option);

	// A fraction with a zero part has no rate or interval to show. For 60000/1001 the labels read
	// 59.9401 and 16.6833 ms.
	if (haveRate && rate.numerator != 0 && rate.denominator != 0) {
		fpsLabel->setText(QString("FPS: %1").arg(Number(Rate(rate))));
		intervalLabel->setText(
		    QString::fromUtf8("Frame Interval: %1\u00a0ms").arg(Number(Interval(rate) * 1000.0)));
		fpsLabel->show();
		intervalLabel->show();
		bool inRange = false;
		for (const Range &range : rangeList)
			inRange = inRange || Contains(range, Interval(rate));
		// A named option is accepted whatever its rate; a plain rate must lie in one of the
		// ranges.
		SetErrorMark(rowLabel, !option && !inRange);
	} else {
		fpsLabel->hide();
		intervalLabel->hide();
		if (!option)
			SetErrorMark(rowLabel, true);
	}
}

bool VYNFrameRatePropertyWidget::StoreChoice()
{
	const QVariant data = modeCombo->currentData();
	if (!data.canConvert<frame_rate_tag>())
		return false;
	const auto tag = data.value<frame_rate_tag>();

	refreshing = true;
	// Without a user value there may be no item to write to, so an empty object is put there
	// first.
	if (!vyn_data_has_user_value(settingsRef, propertyName.c_str())) {
		VYNData empty = Adopt(vyn_data_create());
		vyn_data_set_obj(settingsRef, propertyName.c_str(), empty);
	}
	DataItem item(settingsRef, propertyName.c_str());
	const StoredChoice stored = ReadChoice(item.Get());

	bool changed = false;
	switch (tag.kind) {
	case frame_rate_tag::Simple: {
		const QVariant chosenData = commonRateCombo->currentData();
		if (!chosenData.canConvert<media_frames_per_second>())
			break;
		const auto chosen = chosenData.value<media_frames_per_second>();
		if (stored.valid && SameRate(stored.rate, chosen))
			break;
		vyn_data_item_set_frames_per_second(item.Get(), chosen, nullptr);
		changed = true;
		// The choice is copied to the Rational page, so that switching modes continues from it:
		// 25/1 selects a range containing it and fills in 25 and 1. The empty entry sets both
		// boxes to 0.
		const int idx = chosen.numerator && chosen.denominator ? RangeContaining(chosen) : -1;
		if (idx >= 0) {
			rangeCombo->setCurrentIndex(idx);
			numeratorSpin->setValue(int(std::min<uint32_t>(chosen.numerator, INT_MAX)));
			denominatorSpin->setValue(int(std::min<uint32_t>(chosen.denominator, INT_MAX)));
		} else if (!chosen.numerator || !chosen.denominator) {
			numeratorSpin->setValue(0);
			denominatorSpin->setValue(0);
		}
		break;
	}
	case frame_rate_tag::Rational: {
		const media_frames_per_second chosen{uint32_t(numeratorSpin->value()),
						     uint32_t(denominatorSpin->value())};
		if (stored.valid && chosen.numerator && chosen.denominator && SameRate(stored.rate, chosen))
			break;
		vyn_data_item_set_frames_per_second(item.Get(), chosen, nullptr);
		changed = true;
		// Entry 0 is the empty one, so the search starts at 1. A typed 30/1 finds an entry holding
		// 30/1, while 60/2 does not and selects the empty entry.
		int match = 0;
		if (chosen.numerator && chosen.denominator) {
			for (int i = 1; i < commonRateCombo->count(); i++) {
				if (SameRate(commonRateCombo->itemData(i).value<media_frames_per_second>(), chosen)) {
					match = i;
					break;
				}
			}
		}
		commonRateCombo->setCurrentIndex(match);
		break;
	}
	case frame_rate_tag::Option:
		if (tag.option && stored.option && *stored.option == tag.option)
			break;
		vyn_data_item_set_frames_per_second(item.Get(), media_frames_per_second{0, 0}, tag.option);
		changed = true;
		break;
	}

	if (changed)
		RefreshInfo();
	refreshing = false;
	return changed;
}

// The label is made first because the widget keeps a pointer to it for the error mark. The
// controls are connected last, so that setting their first values reports no change.
void VYNPropertiesView::AddFrameRate(vyn_property_t *property, bool &warning, QFormLayout *form, QLabel **label)
{
	*label = new QLabel(QString::fromUtf8(vyn_property_description(property)));
	auto *widget = new VYNFrameRatePropertyWidget(property, editedSettings, *label, warning);
	WidgetInfo *info = AddController(property, widget);
	form->addRow(*label, widget);
	widget->RefreshInfo();
	const QString tip = QString::fromUtf8(vyn_property_long_description(property));
	widget->modeCombo->setToolTip(tip);
	widget->pageStack->setToolTip(tip);

	connect(widget->modeCombo, &QComboBox::currentIndexChanged, info, [widget, info](int index) {
		// Options sit at 3 and above and lead to the blank page 2. The page follows even while
		// refreshing is set.
		widget->pageStack->setCurrentIndex(std::min(index, 2));
		if (widget->refreshing)
			return;
		// The limits shown depend on the mode, and StoreChoice refreshes them only if it wrote
		// something, so a switch that keeps the same rate needs this call.
		widget->RefreshInfo();
		info->ControlChanged();
	});
	connect(widget->commonRateCombo, &QComboBox::currentIndexChanged, info, [widget, info] {
		if (!widget->refreshing)
			info->ControlChanged();
	});
	// Choosing a range stores nothing; it only changes the limits shown.
	connect(widget->rangeCombo, &QComboBox::currentIndexChanged, info, [widget] {
		if (!widget->refreshing)
			widget->RefreshInfo();
	});
	for (QSpinBox *spin : {widget->numeratorSpin, widget->denominatorSpin})
		connect(spin, &QSpinBox::valueChanged, info, [widget, info] {
			if (!widget->refreshing)
				info->ControlChanged();
		});
}
