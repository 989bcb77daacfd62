#include "main-window/vyn-basic.hpp"

// Stubs, replaced by the audio and video reset.
bool VYNBasic::ResetAudio()
{
	return true;
}

int VYNBasic::ResetVideo()
{
	return 0;
}

void VYNBasic::GetFPSCommon(uint32_t &num, uint32_t &den) const
{
	num = 30;
	den = 1;
}

void VYNBasic::GetConfigFPS(uint32_t &num, uint32_t &den) const
{
	GetFPSCommon(num, den);
}
