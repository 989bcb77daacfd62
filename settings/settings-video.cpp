// The video page: loading, the resolution lists that follow the user's edits, the checks of the
// typed resolutions and saving.
#include "main-window/vyn-basic.hpp"
#include "settings/settings-video.hpp"
#include "settings/page-helpers.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/locale-text.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/config-file.h>
#include <util/lexer.h>
#include <vyn.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>

// Order matters: LoadFrameRateValues attaches entry i to item i of the form's list and falls back
// on index 4, 29.97, when the stored name matches nothing.
const char *const commonFrameRateNames[10] = {"10", "20", "24 NTSC", "25 PAL", "29.97",
					      "30", "48", "50 PAL",  "59.94",  "60"};

namespace {

// Divisors in ascending order, so the lists run from the full size downwards: 1920x1080 gives
// 1280x720 at 1.5 and 960x540 at 2.0.
constexpr double scaleFactors[] = {1.0,  1.25, 1.3333333333333333, 1.5, 1.6666666666666667, 1.75, 2.0, 2.25, 2.5,
				   2.75, 3.0};

std::mutex screenFuncMutex;
ScreenListFunc screenFunc;

QList<ScreenGeometry> ApplicationScreens()
{
	QList<ScreenGeometry> screens;
	for (QScreen *screen : QGuiApplication::screens())
		screens.append({screen->size(), screen->devicePixelRatio()});
	return screens;
}

QString AspectRatioText(int w, int h)
{
	const auto [x, y] = ReducedAspectRatio(w, h);
	return LocaleText("AspectRatio").arg(x).arg(y);
}

// The parsed size, or nothing when the text is not a valid resolution.
bool ParsedSize(const QString &text, int &cx, int &cy)
{
	cx = cy = 0;
	return ParseResolutionText(text, cx, cy);
}

} // namespace

QString ResolutionText(int cx, int cy)
{
	return QStringLiteral("%1x%2").arg(cx).arg(cy);
}

// Euclid's algorithm: 1920 and 1080 leave 840, 240, 120 and then 0, so the divisor is 120 and the
// result 16:9. 1280x800 divides by 160 to 8:5 and comes back as 16:10.
std::pair<int, int> ReducedAspectRatio(int w, int h)
{
	int64_t a = std::llabs(int64_t(w));
	int64_t b = std::llabs(int64_t(h));
	while (b != 0) {
		const int64_t rest = a % b;
		a = b;
		b = rest;
	}
	if (a == 0)
		return {0, 0};
	const int x = int(w / a);
	const int y = int(h / a);
	if (x == 8 && y == 5)
		return {16, 10};
	return {x, y};
}

QList<ScreenGeometry> CurrentScreens()
{
	ScreenListFunc func;
	{
		// The function is copied under the lock and called after its release, so a slow one holds
		// nobody up and one that calls SetScreenListFunc does not deadlock.
		std::lock_guard lock(screenFuncMutex);
		func = screenFunc;
	}
	return func ? func() : ApplicationScreens();
}

void SetScreenListFunc(ScreenListFunc func)
{
	std::lock_guard lock(screenFuncMutex);
	screenFunc = std::move(func);
}

// Accepts digits, an x in either case and digits, with whitespace ignored and nothing after. When
// the form is wrong the outputs may keep what was read so far, so callers must go by the result;
// when a side lies outside 32 to 16384 both become 0.
bool ParseResolutionText(const QString &text, int &width, int &height)
{
	const QByteArray utf8 = text.toUtf8();
	lexer lex;
	lexer_init(&lex);
	lexer_start(&lex, utf8.constData());

	auto number = [&](int &out) {
		base_token token;
		if (!lexer_getbasetoken(&lex, &token, IGNORE_WHITESPACE) || token.type != BASETOKEN_DIGIT)
			return false;
		// Five digits at most fit the validator; longer runs are out of range anyway.
		const std::string digits(token.text.array, token.text.len);
		// Cutting off above six digits keeps atoi within int: 999999 is the largest value it can
		// see, while a seven-digit run becomes 1 << 30 and fails the range check below.
		out = digits.size() > 6 ? 1 << 30 : std::atoi(digits.c_str());
		return true;
	};

	bool ok = number(width);
	if (ok) {
		base_token token;
		ok = lexer_getbasetoken(&lex, &token, IGNORE_WHITESPACE) && token.type == BASETOKEN_ALPHA &&
		     strref_cmpi(&token.text, "x") == 0;
	}
	ok = ok && number(height);
	if (ok) {
		base_token token;
		ok = !lexer_getbasetoken(&lex, &token, IGNORE_WHITESPACE);
	}
	lexer_free(&lex);
	if (!ok)
		return false;
	if (width < 32 || width > 16384 || height < 32 || height > 16384) {
		width = height = 0;
		return false;
	}
	return true;
}

// An output list that cannot be edited offers fixed items, so then the base text alone decides.
// Valid texts clear an earlier message.
bool VYNBasicSettings::CheckResolutionTexts()
{
	int cx = 0, cy = 0;
	bool valid = ParseResolutionText(ui->baseResolution->currentText(), cx, cy);
	if (valid && ui->outputResolution->isEditable())
		valid = ParseResolutionText(ui->outputResolution->currentText(), cx, cy);
	ui->videoMsg->setText(valid ? QString() : LocaleText("Basic.Settings.Video.InvalidResolution"));
	return valid;
}

void VYNBasicSettings::LoadVideoPage()
{
	// Keeps pagesLoading set while the boxes are filled; the edit slots below return early on it,
	// so loading is not taken for typing.
	PageLoading loading(pagesLoading);
	const bool active = vyn_video_active();
	ui->videoPage->setEnabled(!active);
	ui->videoMsg->setText(active ? LocaleText("Basic.Settings.Video.CurrentlyActive") : QString());

	FillResolutionLists();
	LoadFrameRateValues();
	FillDownscaleFilters();
}

// Two screens of equal size, or a 1920x1080 screen next to the fixed entries, give one item.
void VYNBasicSettings::AppendBaseResolution(int cx, int cy)
{
	const QString text = ResolutionText(cx, cy);
	if (ui->baseResolution->findText(text, Qt::MatchExactly) == -1)
		ui->baseResolution->addItem(text);
}

void VYNBasicSettings::FillResolutionLists()
{
	config_t *profile = mainWindow->Config();
	const int baseCX = int(config_get_uint(profile, "Video", "BaseCX"));
	const int baseCY = int(config_get_uint(profile, "Video", "BaseCY"));
	const int outputCX = int(config_get_uint(profile, "Video", "OutputCX"));
	const int outputCY = int(config_get_uint(profile, "Video", "OutputCY"));

	ui->baseResolution->clear();
	// Screen sizes are in points, so the ratio turns them into pixels: 1536x864 at 1.25 becomes
	// 1920x1080. Rounding absorbs the error of a fractional ratio.
	for (const ScreenGeometry &screen : CurrentScreens())
		AppendBaseResolution(int(std::lround(screen.size.width() * screen.pixelRatio)),
				     int(std::lround(screen.size.height() * screen.pixelRatio)));
	AppendBaseResolution(1920, 1080);
	AppendBaseResolution(1280, 720);

	const QString outputText = ResolutionText(outputCX, outputCY);
	ui->baseResolution->setEditText(ResolutionText(baseCX, baseCY));
	// The stored output becomes the chosen size before the rebuild, which compares its candidates
	// with the chosen size first.
	ParseOutputResolution(outputText);
	KeepChosenOutput();
	RebuildScaledResolutions(baseCX, baseCY, false);
	// The rebuild may have proposed another size when the two ratios differ; the page shows the
	// stored one.
	ui->outputResolution->setEditText(outputText);
	ui->baseAspect->setText(AspectRatioText(baseCX, baseCY));
}

void VYNBasicSettings::ParseOutputResolution(const QString &text)
{
	int cx = 0, cy = 0;
	if (!ParsedSize(text, cx, cy) || cx == 0 || cy == 0)
		return;
	outputResCX = cx;
	outputResCY = cy;
	ui->scaledAspect->setText(AspectRatioText(cx, cy));
}

// Refills the output list with fractions of the new base and the three rescale lists with
// fractions of the output size. An output box that is not editable keeps its items and text.
// ignoreAllSignals silences the rescale boxes too; an editable output box is silenced either way.
void VYNBasicSettings::RebuildScaledResolutions(int cx, int cy, bool ignoreAllSignals)
{
	// clear() also empties the text of an editable box, so the texts are taken out first and put
	// back at the end.
	QComboBox *const rescales[] = {ui->advOutRescale, ui->advOutRecRescale, ui->advOutFFRescale};
	QString rescaleTexts[3];
	for (int i = 0; i < 3; i++)
		rescaleTexts[i] = rescales[i]->currentText();

	QComboBox *output = ui->outputResolution;
	const bool editable = output->isEditable();
	if (editable) {
		output->blockSignals(true);
		output->clear();
	}
	for (QComboBox *rescale : rescales) {
		if (ignoreAllSignals)
			rescale->blockSignals(true);
		rescale->clear();
	}

	// The size the output was given, not one an earlier base text moved it to: typing a base
	// passes through sizes such as 1440x108 on its way to 1440x1080.
	int oldW = cx, oldH = cy;
	QString oldText;
	if (chosenOutputCX != 0 && chosenOutputCY != 0) {
		oldW = chosenOutputCX;
		oldH = chosenOutputCY;
		oldText = ResolutionText(oldW, oldH);
	} else if (outputResCX != 0 && outputResCY != 0) {
		oldW = outputResCX;
		oldH = outputResCY;
		oldText = ResolutionText(oldW, oldH);
	} else {
		oldText = ui->baseResolution->currentText();
	}

	// Sizes come from the profile unchecked; 64 bits keep an absurd one from overflowing.
	int64_t best = INT32_MAX;
	QString bestText;
	const int64_t oldPixels = int64_t(oldW) * oldH;
	for (double factor : scaleFactors) {
		// Output widths go down to a multiple of 4, heights and the rescale widths to an even
		// number: base 1366x768 at 1.5 gives 910x512 and is listed as 908x512.
		const int w = int(cx / factor) & ~3;
		const int h = int(cy / factor) & ~1;
		const int rw = int(oldW / factor) & ~1;
		const int rh = int(oldH / factor) & ~1;
		const QString text = ResolutionText(w, h);
		if (editable)
			output->addItem(text);
		for (QComboBox *rescale : rescales)
			rescale->addItem(ResolutionText(rw, rh));
		const int64_t diff = std::llabs(int64_t(w) * h - oldPixels);
		if (diff < best) {
			best = diff;
			bestText = text;
		}
	}

	if (editable) {
		// A zero side has no ratio to follow: the old text stays and nothing is marked.
		const bool sameAspect =
		    cy == 0 || oldH == 0 || std::fabs(float(cx) / float(cy) - float(oldW) / float(oldH)) <= 0.01f;
		// Within 0.01 the ratios count as equal, so a 1280x720 output survives a 1366x768 base.
		// After a change to 1440x1080 it does not: its 921600 pixels are nearest to 1080x810 with
		// 874800, which is shown instead.
		const QString &shown = sameAspect ? oldText : bestText;
		output->setEditText(shown);
		// Called by hand because the box's signals are blocked. Outside page loading this moves
		// outputResCX and outputResCY to the shown size, while the chosen size stays, as the
		// sender is not the output box.
		on_outputResolution_editTextChanged(shown);
		output->blockSignals(false);
		// The blocked signals also keep the edit hooks from noticing the new size, so it is marked
		// here for saving.
		if (!sameAspect) {
			output->setProperty("changed", true);
			videoModified = true;
		}
	}

	for (int i = 0; i < 3; i++) {
		if (rescaleTexts[i].isEmpty())
			rescaleTexts[i] = ResolutionText(cx, cy);
		rescales[i]->setEditText(rescaleTexts[i]);
		if (ignoreAllSignals)
			rescales[i]->blockSignals(false);
	}
}

void VYNBasicSettings::FillDownscaleFilters()
{
	// The entry selected now wins over the profile, so an unsaved choice survives the refill; it
	// has to be read before clear().
	QString filter = ui->downscaleFilter->currentData().toString();
	if (filter.isEmpty())
		filter = QString::fromUtf8(config_get_string(mainWindow->Config(), "Video", "ScaleType"));

	ui->downscaleFilter->clear();
	if (ui->baseResolution->currentText() == ui->outputResolution->currentText()) {
		// Nothing is scaled; the single entry carries the stored filter so that saving keeps it.
		ui->downscaleFilter->setEnabled(false);
		ui->downscaleFilter->addItem(LocaleText("Basic.Settings.Video.DownscaleFilter.Unavailable"), filter);
		return;
	}

	ui->downscaleFilter->setEnabled(true);
	static const char *const filters[][2] = {
	    {"Basic.Settings.Video.DownscaleFilter.Bilinear", "bilinear"},
	    {"Basic.Settings.Video.DownscaleFilter.Area", "area"},
	    {"Basic.Settings.Video.DownscaleFilter.Bicubic", "bicubic"},
	    {"Basic.Settings.Video.DownscaleFilter.Lanczos", "lanczos"},
	};
	for (const auto &entry : filters)
		ui->downscaleFilter->addItem(LocaleText(entry[0]), QString::fromUtf8(entry[1]));
	if (filter == "bilinear")
		ui->downscaleFilter->setCurrentIndex(0);
	else if (filter == "lanczos")
		ui->downscaleFilter->setCurrentIndex(3);
	else if (filter == "area")
		ui->downscaleFilter->setCurrentIndex(1);
	else
		ui->downscaleFilter->setCurrentIndex(2);
}

void VYNBasicSettings::LoadFrameRateValues()
{
	config_t *profile = mainWindow->Config();
	QComboBox *common = ui->fpsCommon;
	for (int i = 0; i < common->count() && i < 10; i++)
		common->setItemData(i, QString::fromUtf8(commonFrameRateNames[i]));

	// Profiles store the untranslated name; earlier ones stored the text shown at the time.
	const QString stored = QString::fromUtf8(config_get_string(profile, "Video", "FPSCommon"));
	int index = stored.isEmpty() ? -1 : common->findData(stored);
	if (index == -1)
		index = common->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
	common->setCurrentIndex(index == -1 ? 4 : index);

	ui->fpsInteger->setValue(int(config_get_uint(profile, "Video", "FPSInt")));
	ui->fpsNumerator->setValue(int(config_get_uint(profile, "Video", "FPSNum")));
	ui->fpsDenominator->setValue(int(config_get_uint(profile, "Video", "FPSDen")));

	// Checked in 64 bits before the cast, so that a huge stored value cannot wrap into a valid
	// index.
	uint64_t type = config_get_uint(profile, "Video", "FPSType");
	if (type > 2)
		type = 0;
	ui->fpsType->setCurrentIndex(int(type));
	ui->fpsTypes->setCurrentIndex(int(type));
}

// Records the output as a deliberate choice, apart from outputResCX and outputResCY, which also
// follow sizes the page proposes.
void VYNBasicSettings::KeepChosenOutput()
{
	chosenOutputCX = outputResCX;
	chosenOutputCY = outputResCY;
}

void VYNBasicSettings::on_outputResolution_editTextChanged(const QString &text)
{
	if (pagesLoading)
		return;
	// Parsing comes first since KeepChosenOutput copies what it stored, and the filters last since
	// they depend on whether the two texts now match.
	ParseOutputResolution(text);
	// Called directly, the page itself proposed the text; through the signal, the user typed it.
	if (sender() == ui->outputResolution)
		KeepChosenOutput();
	FillDownscaleFilters();
}

void VYNBasicSettings::on_baseResolution_editTextChanged(const QString &text)
{
	// An invalid text in either box stops here with the message shown, and the lists stay as they
	// are.
	if (pagesLoading || !CheckResolutionTexts())
		return;
	int cx = 0, cy = 0;
	if (!ParsedSize(text, cx, cy))
		return;
	ui->baseAspect->setText(AspectRatioText(cx, cy));
	RebuildScaledResolutions(cx, cy, false);
}

// Puts a fresh editable box in the place of the old one, with its size policy and change mark.
// Items and text are not carried over.
void VYNBasicSettings::RecreateOutputResolutionWidget()
{
	QComboBox *old = ui->outputResolution;
	const QSizePolicy policy = old->sizePolicy();
	const bool changed = old->property("changed").toBool();
	ui->outputResLayout->removeWidget(old);
	delete old;

	auto *combo = new QComboBox(ui->videoPage);
	combo->setObjectName("outputResolution");
	combo->setSizePolicy(policy);
	combo->setEditable(true);
	ui->outputResolution = combo;

	ui->outputResLabel->setBuddy(combo);
	ui->outputResLayout->insertWidget(0, combo);
	QWidget::setTabOrder(ui->baseResolution, combo);
	QWidget::setTabOrder(combo, ui->downscaleFilter);

	HookWidget(combo, &QComboBox::editTextChanged, &VYNBasicSettings::VideoChangedResolution);
	combo->setProperty("changed", changed);
	// setupUi connects slots by object name once, for the widgets of that time, so the new box
	// needs this by hand.
	connect(combo, &QComboBox::editTextChanged, this, &VYNBasicSettings::on_outputResolution_editTextChanged);
	combo->lineEdit()->setValidator(ui->baseResolution->lineEdit()->validator());
}

void VYNBasicSettings::SaveVideoPage()
{
	config_t *profile = mainWindow->Config();
	int cx = 0, cy = 0;
	// Both sides are written together or not at all: a text that does not parse leaves the stored
	// size untouched.
	if (Changed(ui->baseResolution) && ParsedSize(ui->baseResolution->currentText(), cx, cy)) {
		config_set_uint(profile, "Video", "BaseCX", uint64_t(cx));
		config_set_uint(profile, "Video", "BaseCY", uint64_t(cy));
	}
	if (Changed(ui->outputResolution) && ParsedSize(ui->outputResolution->currentText(), cx, cy)) {
		config_set_uint(profile, "Video", "OutputCX", uint64_t(cx));
		config_set_uint(profile, "Video", "OutputCY", uint64_t(cy));
	}
	if (Changed(ui->fpsType))
		config_set_uint(profile, "Video", "FPSType", uint64_t(ui->fpsType->currentIndex()));
	if (Changed(ui->fpsCommon)) {
		// The main window's video reset reads the untranslated name.
		QString name = ui->fpsCommon->currentData().toString();
		if (name.isEmpty())
			name = ui->fpsCommon->currentText();
		config_set_string(profile, "Video", "FPSCommon", name.toUtf8().constData());
	}
	StoreSpinValue(profile, ui->fpsInteger, "Video", "FPSInt");
	StoreSpinValue(profile, ui->fpsNumerator, "Video", "FPSNum");
	StoreSpinValue(profile, ui->fpsDenominator, "Video", "FPSDen");
	StoreComboData(ui->downscaleFilter, "Video", "ScaleType");
}
