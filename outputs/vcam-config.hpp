#pragma once

#include <string>

// What the virtual camera shows.
enum VCamOutputType {
	InternalOutput = 0,
	SceneOutput = 1,
	SourceOutput = 2,
	ProgramView = 3,
	PreviewOutput = 4,
};

struct VCamConfig {
	int type = ProgramView;
	std::string scene;
	std::string source;
};
