// The audio page's global devices, listed from a running sound server.
#include "settings-fixture.hpp"

#include "harness/pulse-server.hpp"

namespace {

struct AudioDevicesServerTest : SettingsTest {
	void TearDown() override
	{
		// The base fixture is taken down while the sound server still runs, and the server is
		// stopped last.
		SettingsTest::TearDown();
		server.stop();
	}

	// Collects the device ids stored as item data; the visible names are checked separately.
	static QStringList Values(QComboBox *box)
	{
		QStringList values;
		for (int i = 0; i < box->count(); i++)
			values << box->itemData(i).toString();
		return values;
	}

	PulseServer server;
};

} // namespace

TEST_F(AudioDevicesServerTest, ChannelBoxesNameTheServersDevices)
{
	QString why;
	// The server needs both devices before the page is opened and lists them. If it does not
	// start, the test ends here with the reason in why.
	ASSERT_TRUE(
	    server.start({"module-null-sink sink_name=vyn_test_sink sink_properties=device.description=Studio-Out",
			  "module-null-source source_name=vyn_null_source"},
			 &why))
	    << why.toStdString();
	Open();
	const QStringList desktop = Values(Form().desktopAudioDevice1);
	const QStringList aux = Values(Form().auxAudioDevice1);
	EXPECT_EQ(desktop.mid(0, 2), (QStringList{"disabled", "default"})) << "Default right after Disabled";
	EXPECT_TRUE(desktop.contains("vyn_test_sink.monitor"));
	EXPECT_FALSE(desktop.contains("vyn_null_source"));
	EXPECT_TRUE(aux.contains("vyn_null_source"));
	EXPECT_FALSE(aux.contains("vyn_test_sink.monitor"));
	// The monitor of a sink counts as a desktop device and a plain source as an aux device. If the
	// monitor were missing, findData would return -1, and the empty text of that row would fail
	// the check below.
	const int index = Form().desktopAudioDevice1->findData("vyn_test_sink.monitor");
	EXPECT_TRUE(Form().desktopAudioDevice1->itemText(index).contains("Studio-Out"))
	    << Form().desktopAudioDevice1->itemText(index).toStdString();
}
