#pragma once

#include <string>

// A projector window to reopen: from the scene collection or from a plug-in's request.
struct SavedProjectorInfo {
	int type = 0;
	int monitor = -1;
	std::string geometry;
	std::string name;
	bool alwaysOnTop = false;
	bool alwaysOnTopOverridden = false;
};
