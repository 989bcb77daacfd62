/*
 * Puts two questions to the user before an output starts: whether to go on with no video source,
 * and what to do when the streaming service lacks settings. Each function returns its go-on answer
 * early when there is nothing to ask. The boxes use buttons of their own, so the answer comes from
 * clickedButton() and not from the result of exec().
 */
#include "shell/output-confirmations.hpp"

#include "shell/locale-text.hpp"

#include <vyn.h>

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <cstring>

namespace {

// data is the int counter of ConfirmStartWithoutSources, handed through the enumeration as a void
// pointer.
bool CountVideoSource(void *data, vyn_source_t *source)
{
	if (vyn_source_get_output_flags(source) & VYN_SOURCE_VIDEO)
		++*static_cast<int *>(data);
	return true;
}

bool Present(const char *text)
{
	return text && *text;
}

} // namespace

bool ConfirmStartWithoutSources(QWidget *parent)
{
	int videoSources = 0;
	vyn_enum_sources(CountVideoSource, &videoSources);
	if (videoSources != 0 || !parent || !parent->isVisible())
		return true;

	const QString text = LocaleText("NoSources.Text") + "\n\n" + LocaleText("NoSources.Text.AddSource");
	QMessageBox box(parent);
	box.setWindowTitle(LocaleText("NoSources.Title"));
	box.setText(text);
	QAbstractButton *yes = box.addButton(LocaleText("Yes"), QMessageBox::YesRole);
	box.addButton(LocaleText("No"), QMessageBox::NoRole);
	box.setIcon(QMessageBox::Question);
	box.exec();
	// Leaving the box without pressing Yes counts as declined.
	return box.clickedButton() == yes;
}

const char *MissingStreamSettingKey(const StreamServiceInfo &service)
{
	// A custom server gives the missing-URL text whatever else is set. For other types, neither
	// URL nor key names both, a key alone names the URL, and a URL alone names the key.
	const bool custom = service.type == "rtmp_custom";
	const bool hasUrl = Present(service.serverUrl);
	const bool hasKey = Present(service.streamKey);
	if (!hasUrl && !custom && !hasKey)
		return "Basic.Settings.Stream.MissingUrlAndApiKey";
	if (hasKey || custom)
		return "Basic.Settings.Stream.MissingUrl";
	return "Basic.Settings.Stream.MissingStreamKey";
}

StreamSettingsAnswer ConfirmStreamServiceSettings(QWidget *parent, const StreamServiceInfo &service)
{
	if (service.canTryToConnect)
		return GoOnWithStream;

	QMessageBox box(parent);
	box.setWindowTitle(LocaleText("Basic.Settings.Stream.MissingSettingAlert"));
	box.setText(LocaleText(MissingStreamSettingKey(service)));
	QPushButton *settings =
	    box.addButton(LocaleText("Basic.Settings.Stream.StreamSettingsWarning"), QMessageBox::AcceptRole);
	QPushButton *cancel = box.addButton(LocaleText("Cancel"), QMessageBox::RejectRole);
	// Enter opens the settings and Escape cancels the start.
	box.setDefaultButton(settings);
	box.setEscapeButton(cancel);
	box.setIcon(QMessageBox::Warning);
	box.exec();

	if (box.clickedButton() == settings)
		return OpenStreamSettings;
	if (box.clickedButton() == cancel)
		return CancelStreamStart;
	return GoOnWithStream;
}
