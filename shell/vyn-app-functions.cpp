/*
 * Answers small questions about the running program: version and platform texts, graphics module,
 * launch switches and audio source ids.
 */
#include "shell/vyn-app.hpp"

#include "shell/launch-state.hpp"

#include <vyn.h>

#include <QSysInfo>

namespace {

// The name the platform goes by in version texts and the User-Agent.
std::string PlatformName()
{
	const QString kernel = QSysInfo::kernelType();
	if (kernel == QLatin1String("darwin"))
		return "mac";
	if (kernel == QLatin1String("winnt"))
		return "windows";
	// Other kernels keep Qt's name for them, so "linux" stays "linux".
	return kernel.isEmpty() ? std::string("unknown") : kernel.toStdString();
}

} // namespace

std::string GetAppVersionString(bool withPlatform)
{
	const char *version = vyn_get_version_string();
	// A std::string must not be built from a null pointer.
	std::string text = version ? version : "";
	if (withPlatform)
		text += " (" + PlatformName() + ")";
	return text;
}

std::string RenderModuleName(const char *renderer)
{
	// A null renderer compares as empty text and so gets the OpenGL module.
	return astrcmpi(renderer ? renderer : "", "Direct3D 11") == 0 ? std::string() : "libvyn-opengl.dylib";
}

bool IsPortableMode()
{
	return Launch().portableMode;
}

bool IsUpdaterDisabled()
{
	return Launch().updaterDisabled;
}

bool IsMissingFilesCheckDisabled()
{
	return Launch().missingFilesCheckDisabled;
}

const char *InputAudioSourceId()
{
	return "coreaudio_input_capture";
}

const char *OutputAudioSourceId()
{
	return "coreaudio_output_capture";
}
