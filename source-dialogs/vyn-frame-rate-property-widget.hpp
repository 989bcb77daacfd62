#pragma once

#include <vyn-data.h>
#include <vyn-properties.h>

#include <QMetaType>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QSpinBox;
class QStackedWidget;

// What a mode-list item stands for; option names are owned by the property.
struct frame_rate_tag {
	enum Kind { Simple = 0, Rational = 1, Option = 2 };
	Kind kind = Simple;
	const char *option = nullptr;
};

Q_DECLARE_METATYPE(media_frames_per_second)
Q_DECLARE_METATYPE(frame_rate_tag)

// A frame-rate row: one of the common rates the ranges admit, any fraction inside a range, or one
// of the property's named options, with the resulting rate and interval beside it.
class VYNFrameRatePropertyWidget : public QWidget {
	Q_OBJECT

	friend class VYNPropertiesView;

public:
	using Range = std::pair<media_frames_per_second, media_frames_per_second>;

	VYNFrameRatePropertyWidget(vyn_property_t *property, vyn_data_t *settings, QLabel *rowLabel, bool &warning);

	void RefreshInfo();
	// Writes the controls' choice into the settings; false when it equals what is stored.
	bool StoreChoice();

	QComboBox *ModeCombo() const { return modeCombo; }
	QComboBox *CommonRateCombo() const { return commonRateCombo; }
	QComboBox *RangeCombo() const { return rangeCombo; }
	QSpinBox *NumeratorSpin() const { return numeratorSpin; }
	QSpinBox *DenominatorSpin() const { return denominatorSpin; }
	QStackedWidget *PageStack() const { return pageStack; }

private:
	void BuildSimplePage(const media_frames_per_second *stored, bool &match);
	void BuildRationalPage(const media_frames_per_second *stored, bool &match);
	int RangeContaining(const media_frames_per_second &rate) const;

	std::vector<Range> rangeList;
	QComboBox *modeCombo = nullptr;
	QStackedWidget *pageStack = nullptr;
	QWidget *infoPanel = nullptr;
	QLabel *fpsLabel = nullptr;
	QLabel *intervalLabel = nullptr;
	QLabel *minRangeLabel = nullptr;
	QLabel *maxRangeLabel = nullptr;
	QComboBox *commonRateCombo = nullptr;
	QComboBox *rangeCombo = nullptr;
	QSpinBox *numeratorSpin = nullptr;
	QSpinBox *denominatorSpin = nullptr;
	bool refreshing = false;
	std::string propertyName;
	vyn_data_t *settingsRef;
	QLabel *rowLabel;
};
