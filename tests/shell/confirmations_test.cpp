/*
 * Checks the questions asked before an output starts: whether to go on without a video source, and
 * what to do when the stream service lacks a setting. A ModalAnswerer is given its answers before
 * the call, because the call blocks until its message box is closed, and it records the title and
 * text of each box it saw. The expected texts are locale keys.
 */
#include "harness/modal-answerer.hpp"
#include "shell/output-confirmations.hpp"

#include <standin-control.h>
#include <vyn.h>

#include <QWidget>
#include <gtest/gtest.h>

namespace {

class ConfirmStartWithoutSourcesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		standin_reset();
		// A hidden window is never asked about, so the question can appear only if the window is
		// shown.
		window.show();
	}
	void TearDown() override
	{
		// The list holds the references the test owns, and each is removed and released once.
		for (vyn_source_t *source : sources) {
			vyn_source_remove(source);
			vyn_source_release(source);
		}
		standin_wait_async();
	}
	void Add(const char *type, const char *name)
	{
		// A failed creation also lands in the list as null, so the tests check the last entry
		// before they go on.
		sources.push_back(vyn_source_create(type, name, nullptr, nullptr));
	}

	QWidget window;
	std::vector<vyn_source_t *> sources;
};

} // namespace

TEST_F(ConfirmStartWithoutSourcesTest, AsksWhenOnlyAudioSourcesExistAndReturnsTheAnswer)
{
	Add("coreaudio_input_capture", "Mic");
	ASSERT_NE(sources.back(), nullptr);

	ModalAnswerer answerer;
	// One answer for each of the three calls below, used in this order.
	answerer.pressRole(QMessageBox::YesRole).pressRole(QMessageBox::NoRole).then([](QWidget *w) { w->close(); });
	EXPECT_TRUE(ConfirmStartWithoutSources(&window));
	EXPECT_FALSE(ConfirmStartWithoutSources(&window));
	// Closed without a button counts as declined.
	EXPECT_FALSE(ConfirmStartWithoutSources(&window));

	ASSERT_EQ(answerer.seen().size(), 3);
	EXPECT_EQ(answerer.seen()[0].title, "NoSources.Title");
	EXPECT_EQ(answerer.seen()[0].text, "NoSources.Text\n\nNoSources.Text.AddSource");
}

TEST_F(ConfirmStartWithoutSourcesTest, AsksNothingWithAVideoSourceOrAHiddenWindow)
{
	ModalAnswerer answerer;
	// There are no sources at all at this point, so only the hidden window can be the reason for
	// going on without a question.
	window.hide();
	EXPECT_TRUE(ConfirmStartWithoutSources(&window));

	window.show();
	Add("color_source", "Colour");
	ASSERT_NE(sources.back(), nullptr);
	vyn_source_t *scene = vyn_scene_get_source(vyn_scene_create("Scene"));
	vyn_scene_add(vyn_scene_from_source(scene), sources.back());
	// The scene joins the list so that TearDown removes and releases it together with the colour
	// source.
	sources.push_back(scene);
	EXPECT_TRUE(ConfirmStartWithoutSources(&window));
	EXPECT_TRUE(answerer.seen().isEmpty());
}

TEST(ConfirmStreamServiceSettingsTest, NamesWhatIsMissing)
{
	struct Case {
		const char *type;
		const char *url;
		const char *key;
		const char *expected;
	};
	// For rtmp_common the message depends on which value is missing. For rtmp_custom every row
	// expects the URL message, even the one with a URL and no key.
	const Case cases[] = {
	    {"rtmp_common", "rtmp://live.example", nullptr, "Basic.Settings.Stream.MissingStreamKey"},
	    {"rtmp_common", "rtmp://live.example", "", "Basic.Settings.Stream.MissingStreamKey"},
	    {"rtmp_common", nullptr, "abc", "Basic.Settings.Stream.MissingUrl"},
	    {"rtmp_common", "", "abc", "Basic.Settings.Stream.MissingUrl"},
	    {"rtmp_common", nullptr, nullptr, "Basic.Settings.Stream.MissingUrlAndApiKey"},
	    {"rtmp_common", "", "", "Basic.Settings.Stream.MissingUrlAndApiKey"},
	    {"rtmp_custom", nullptr, nullptr, "Basic.Settings.Stream.MissingUrl"},
	    {"rtmp_custom", "", "abc", "Basic.Settings.Stream.MissingUrl"},
	    {"rtmp_custom", "rtmp://live.example", nullptr, "Basic.Settings.Stream.MissingUrl"},
	};
	for (const Case &c : cases) {
		// A null pointer must not be added to a std::string, so it is replaced by a readable word.
		SCOPED_TRACE(std::string(c.type) + " url=" + (c.url ? c.url : "(none)") +
			     " key=" + (c.key ? c.key : "(none)"));
		StreamServiceInfo service{false, c.type, c.url, c.key};
		EXPECT_STREQ(MissingStreamSettingKey(service), c.expected);

		ModalAnswerer answerer;
		answerer.pressRole(QMessageBox::RejectRole);
		EXPECT_EQ(ConfirmStreamServiceSettings(nullptr, service), CancelStreamStart);
		ASSERT_EQ(answerer.seen().size(), 1);
		EXPECT_EQ(answerer.seen()[0].title, "Basic.Settings.Stream.MissingSettingAlert");
		EXPECT_EQ(answerer.seen()[0].text, c.expected);
	}
}

TEST(ConfirmStreamServiceSettingsTest, ReturnsTheChosenWayOn)
{
	const StreamServiceInfo missingKey{false, "rtmp_common", "rtmp://live.example", nullptr};
	ModalAnswerer answerer;
	// Buttons are found by their text, which is again a locale key for the first one and plain
	// "Cancel" for the second.
	answerer.pressText("Basic.Settings.Stream.StreamSettingsWarning").pressText("Cancel").then([](QWidget *w) {
		w->close();
	});
	EXPECT_EQ(ConfirmStreamServiceSettings(nullptr, missingKey), OpenStreamSettings);
	EXPECT_EQ(ConfirmStreamServiceSettings(nullptr, missingKey), CancelStreamStart);
	// The window's close button acts as cancel.
	EXPECT_EQ(ConfirmStreamServiceSettings(nullptr, missingKey), CancelStreamStart);
	EXPECT_EQ(answerer.seen().size(), 3);
}

TEST(ConfirmStreamServiceSettingsTest, AServiceThatCanConnectIsNeverQuestioned)
{
	// Has no answers prepared. The true in the first field is enough to go on, even for a service
	// with neither URL nor key.
	ModalAnswerer answerer;
	for (const char *type : {"rtmp_common", "rtmp_custom"}) {
		EXPECT_EQ(ConfirmStreamServiceSettings(nullptr, {true, type, nullptr, nullptr}), GoOnWithStream);
		EXPECT_EQ(ConfirmStreamServiceSettings(nullptr, {true, type, "", ""}), GoOnWithStream);
	}
	EXPECT_TRUE(answerer.seen().isEmpty());
}
