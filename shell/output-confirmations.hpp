#pragma once

#include <string>

class QWidget;

// Asked before an output starts when no source produces video. True: go on; false: declined.
// Without a visible parent nothing is asked.
bool ConfirmStartWithoutSources(QWidget *parent);

// What the stream-settings check reads of the current streaming service.
struct StreamServiceInfo {
	bool canTryToConnect = false;
	std::string type;
	const char *serverUrl = nullptr; // connect information of kind 0; null when absent
	const char *streamKey = nullptr; // connect information of kind 2; null when absent
};

enum StreamSettingsAnswer : int {
	OpenStreamSettings = 0,
	CancelStreamStart = 1,
	GoOnWithStream = 2,
};

// The locale key that says what the service lacks. A custom server never lacks a key.
const char *MissingStreamSettingKey(const StreamServiceInfo &service);

// Asks only when the service cannot try to connect.
StreamSettingsAnswer ConfirmStreamServiceSettings(QWidget *parent, const StreamServiceInfo &service);
