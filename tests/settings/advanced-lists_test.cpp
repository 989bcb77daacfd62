/*
 * Checks what three groups of widgets on the advanced page hold after loading: the colour lists,
 * the monitoring devices and the network options. Item data is compared apart from item text,
 * because the data is what the profile stores and the text is what the user reads. Profile values
 * and the engine's device list are put in place before the dialog opens, since the lists are
 * filled while it loads. The network test then sets the protocol on the open dialog and calls the
 * update itself.
 */
#include "settings-fixture.hpp"

#include <vyn-service.h>

#include <QLabel>

namespace {

// Collects the stored value of each item in list order, the counterpart of ItemTexts for what goes
// into the profile.
QStringList Data(QComboBox *combo)
{
	QStringList data;
	for (int i = 0; i < combo->count(); i++)
		data << combo->itemData(i).toString();
	return data;
}

struct AdvancedListsTest : SettingsTest {};

} // namespace

TEST_F(AdvancedListsTest, ColourListsHoldTheirRowsInOrderAndBgraIsStoredAsRgb)
{
	config_set_string(profile, "Video", "ColorFormat", "RGB");
	config_set_string(profile, "Video", "ColorSpace", "2100PQ");
	config_set_string(profile, "Video", "ColorRange", "Full");
	Open();
	EXPECT_EQ(Data(Form().colorFormat),
		  (QStringList{"NV12", "I420", "I444", "P010", "I010", "P216", "P416", "RGB"}));
	EXPECT_EQ(Data(Form().colorSpace), (QStringList{"sRGB", "709", "601", "2100PQ", "2100HLG"}));
	EXPECT_EQ(Data(Form().colorRange), (QStringList{"Partial", "Full"}));
	// A text that still starts with "Basic." is a locale key for which no translation was found.
	for (QComboBox *combo : {Form().colorFormat, Form().colorSpace, Form().colorRange})
		for (int i = 0; i < combo->count(); i++)
			EXPECT_FALSE(combo->itemText(i).startsWith("Basic.")) << combo->itemText(i).toStdString();

	EXPECT_EQ(Form().colorFormat->currentText(), "BGRA (8-bit)");
	EXPECT_EQ(Form().colorSpace->currentData(), "2100PQ");
	EXPECT_EQ(Form().colorRange->currentData(), "Full");

	// Going to another item and back marks the page as changed, so that Apply writes the format;
	// the value saved is the item's data, not the "BGRA (8-bit)" it shows.
	Form().colorFormat->setCurrentIndex(0);
	Form().colorFormat->setCurrentIndex(7);
	Apply();
	EXPECT_STREQ(config_get_string(profile, "Video", "ColorFormat"), "RGB");
}

TEST_F(AdvancedListsTest, MonitoringListIsTheDefaultThenTheEnginesDevices)
{
	// Devices come as name and id pairs ended by a null pointer, so a lone null means no devices.
	const char *const none[] = {nullptr};
	const char *const two[] = {"Speakers", "spk", "Headset", "hs", nullptr};
	struct Case {
		const char *const *devices;
		QStringList texts;
		QStringList data;
	};
	const Case cases[] = {
	    // The stored device the engine no longer lists stays in front, disabled.
	    {none, {"Headset", "Default"}, {"hs", "default"}},
	    {two, {"Default", "Speakers", "Headset"}, {"default", "spk", "hs"}},
	};
	for (const Case &c : cases) {
		// The list is replaced before the dialog is opened anew, so each case loads from its own
		// devices.
		standin_set_monitoring(true, c.devices);
		config_set_string(profile, "Audio", "MonitoringDeviceId", "hs");
		config_set_string(profile, "Audio", "MonitoringDeviceName", "Headset");
		Open();
		QComboBox *list = Form().monitoringDevice;
		ASSERT_NE(list, nullptr);
		EXPECT_EQ(ItemTexts(list), c.texts);
		EXPECT_EQ(Data(list), c.data);
	}
	// The last case lists the stored device, so it is selected by its id although it is the third
	// item.
	EXPECT_EQ(Form().monitoringDevice->currentData(), "hs");
}

TEST_F(AdvancedListsTest, NetworkOptionsShowOnlyForRtmp)
{
	Open();
	// The stream page names the protocol of the loaded service: the default one streams RTMP.
	EXPECT_EQ(dialog->streamProtocol, "RTMP");
	EXPECT_FALSE(Form().advNetworkDisabled->isVisibleTo(dialog.get()));

	// RTMPS counts as RTMP. An empty protocol gets no options either, just the notice.
	const std::pair<const char *, bool> cases[] = {{"RTMP", true}, {"RTMPS", true}, {"SRT", false},
						       {"FTL", false}, {"RIST", false}, {"", false}};
	for (const auto &[protocol, rtmp] : cases) {
		SCOPED_TRACE(protocol);
		dialog->streamProtocol = protocol;
		dialog->UpdateNetworkOptionsForProtocol();
		EXPECT_EQ(Form().advNetworkDisabled->isHidden(), rtmp);
		for (QWidget *option :
		     std::initializer_list<QWidget *>{Form().bindToIPLabel, Form().bindToIP, Form().dynBitrate,
						      Form().ipFamilyLabel, Form().ipFamily})
			EXPECT_EQ(option->isHidden(), !rtmp) << option->objectName().toStdString();
	}
}
