// The page loaders, savers and page slots that the dialog's construction calls. Each one does
// what the dialog needs of it so far: it selects the stored values of its page's main settings
// with pagesLoading set, and writes them back only for widgets marked "changed".
#include "main-window/vyn-basic.hpp"
#include "settings/vyn-basic-settings.hpp"
#include "shell/locale-text.hpp"
#include "shell/vyn-app.hpp"
#include "source-dialogs/vyn-hotkey-widget.hpp"
#include "ui_VYNBasicSettings.h"

#include <util/config-file.h>
#include <util/lexer.h>
#include <vyn.h>

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// Sets pagesLoading for one loader and clears it again however the loader ends.
class PageLoading {
public:
	explicit PageLoading(bool &flag) : flag(flag) { flag = true; }
	~PageLoading() { flag = false; }
	PageLoading(const PageLoading &) = delete;
	PageLoading &operator=(const PageLoading &) = delete;

private:
	bool &flag;
};

QString ResolutionText(config_t *config, const char *cxKey, const char *cyKey)
{
	return QStringLiteral("%1x%2")
	    .arg(config_get_uint(config, "Video", cxKey))
	    .arg(config_get_uint(config, "Video", cyKey));
}

bool ChangedWidget(const QWidget *widget)
{
	return widget && widget->property("changed").toBool();
}

} // namespace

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

bool VYNBasicSettings::CheckResolutionTexts()
{
	int cx = 0, cy = 0;
	bool valid = ParseResolutionText(ui->baseResolution->currentText(), cx, cy);
	if (valid && ui->outputResolution->isEditable())
		valid = ParseResolutionText(ui->outputResolution->currentText(), cx, cy);
	ui->videoMsg->setText(valid ? QString() : LocaleText("Basic.Settings.Video.InvalidResolution"));
	return valid;
}

void VYNBasicSettings::LoadOutputPage()
{
	PageLoading loading(pagesLoading);
	ResetEncoders(false);
	config_t *profile = mainWindow->Config();
	const char *mode = config_get_string(profile, "Output", "Mode");
	ui->outputMode->setCurrentIndex(mode && astrcmpi(mode, "Advanced") == 0 ? 1 : 0);
	ui->simpleOutputPath->setText(QString::fromUtf8(config_get_string(profile, "SimpleOutput", "FilePath")));
	ui->simpleOutputVBitrate->setValue(int(config_get_int(profile, "SimpleOutput", "VBitrate")));
	LoadSimpleOutputPage();
}

void VYNBasicSettings::LoadVideoPage()
{
	PageLoading loading(pagesLoading);
	config_t *profile = mainWindow->Config();
	ui->baseResolution->setEditText(ResolutionText(profile, "BaseCX", "BaseCY"));
	ui->outputResolution->setEditText(ResolutionText(profile, "OutputCX", "OutputCY"));
	ui->fpsType->setCurrentIndex(int(config_get_uint(profile, "Video", "FPSType")));
	ui->fpsInteger->setValue(int(config_get_uint(profile, "Video", "FPSInt")));
	ui->fpsNumerator->setValue(int(config_get_uint(profile, "Video", "FPSNum")));
	ui->fpsDenominator->setValue(int(config_get_uint(profile, "Video", "FPSDen")));
	ui->videoMsg->setText(QString());
}

void VYNBasicSettings::FillNetworkLists()
{
	vyn_properties_t *props = vyn_get_output_properties("rtmp_output");
	auto fill = [props](const char *name, QComboBox *combo) {
		vyn_property_t *list = props ? vyn_properties_get(props, name) : nullptr;
		const size_t count = list ? vyn_property_list_item_count(list) : 0;
		for (size_t i = 0; i < count; i++)
			combo->addItem(QString::fromUtf8(vyn_property_list_item_name(list, i)),
				       QString::fromUtf8(vyn_property_list_item_string(list, i)));
	};
	fill("bind_ip", ui->bindToIP);
	fill("ip_family", ui->ipFamily);
	vyn_properties_destroy(props);
}

void VYNBasicSettings::UpdateAdvDelayEstimate() {}

// The service's limits; until they are built nothing is limited.
void VYNBasicSettings::UpdateRecommendationsText() {}
void VYNBasicSettings::DisplayEnforceWarning(bool) {}

bool VYNBasicSettings::UpdateResFPSLimits()
{
	return true;
}

void VYNBasicSettings::on_listWidget_itemSelectionChanged()
{
	const int row = ui->listWidget->currentRow();
	if (pagesLoading || row == currentPage)
		return;
	if (row == 5 && !hotkeyPageBuilt) {
		setCursor(Qt::BusyCursor);
		QTimer::singleShot(1, this, [this] {
			BuildHotkeyPage();
			unsetCursor();
		});
	}
	currentPage = row;
}

void VYNBasicSettings::SaveOutputPage()
{
	config_t *profile = mainWindow->Config();
	if (ChangedWidget(ui->outputMode))
		config_set_string(profile, "Output", "Mode",
				  ui->outputMode->currentIndex() == 1 ? "Advanced" : "Simple");
	StoreEditText(ui->simpleOutputPath, "SimpleOutput", "FilePath");
	if (ChangedWidget(ui->simpleOutputVBitrate))
		config_set_int(profile, "SimpleOutput", "VBitrate", ui->simpleOutputVBitrate->value());
}

void VYNBasicSettings::SaveVideoPage()
{
	config_t *profile = mainWindow->Config();
	int cx = 0, cy = 0;
	if (ChangedWidget(ui->baseResolution) && ParseResolutionText(ui->baseResolution->currentText(), cx, cy)) {
		config_set_uint(profile, "Video", "BaseCX", uint64_t(cx));
		config_set_uint(profile, "Video", "BaseCY", uint64_t(cy));
	}
	if (ChangedWidget(ui->outputResolution) && ParseResolutionText(ui->outputResolution->currentText(), cx, cy)) {
		config_set_uint(profile, "Video", "OutputCX", uint64_t(cx));
		config_set_uint(profile, "Video", "OutputCY", uint64_t(cy));
	}
	if (ChangedWidget(ui->fpsType))
		config_set_uint(profile, "Video", "FPSType", uint64_t(ui->fpsType->currentIndex()));
	StoreComboText(ui->fpsCommon, "Video", "FPSCommon");
	if (ChangedWidget(ui->fpsInteger))
		config_set_uint(profile, "Video", "FPSInt", uint64_t(ui->fpsInteger->value()));
	if (ChangedWidget(ui->fpsNumerator))
		config_set_uint(profile, "Video", "FPSNum", uint64_t(ui->fpsNumerator->value()));
	if (ChangedWidget(ui->fpsDenominator))
		config_set_uint(profile, "Video", "FPSDen", uint64_t(ui->fpsDenominator->value()));
	StoreComboData(ui->downscaleFilter, "Video", "ScaleType");
}
