#include "main-window/profile-cookie-id.hpp"
#include "main-window/vyn-basic.hpp"

// Stubs, replaced by the profile configuration.
bool VYNBasic::InitBasicConfig()
{
	return true;
}

bool VYNBasic::InitBasicConfigDefaults()
{
	return true;
}

bool VYNBasic::MigrateRecFormat(const char *)
{
	return false;
}

void VYNBasic::InitEncoderDefaults() {}

void VYNBasic::DefaultBaseSize(uint32_t screenCX, uint32_t screenCY, bool, uint32_t &cx, uint32_t &cy)
{
	cx = screenCX;
	cy = screenCY;
}

void VYNBasic::DefaultOutputSize(uint32_t baseCX, uint32_t baseCY, uint32_t &cx, uint32_t &cy)
{
	cx = baseCX;
	cy = baseCY;
}

config_t *VYNBasic::ProfileGlobalConfig() const
{
	return GlobalConfig();
}

void EnsureProfileCookieId() {}

std::string GenerateCookieId()
{
	return std::string(16, '0');
}
