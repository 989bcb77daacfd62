#include "main-window/basic-profiles.hpp"
#include "main-window/vyn-basic.hpp"

// TODO(stage 1): stub bodies, replaced by the profile behaviour.
void EnumProfiles(const std::function<bool(const char *, const char *)> &) {}

bool GetProfileDir(const char *, std::string &)
{
	return false;
}

bool NeedsRestartForProfile(config_t *, QString &)
{
	return false;
}

void VYNBasic::RefreshProfiles() {}
void VYNBasic::ResetForProfile() {}
void VYNBasic::FallBackSimpleEncoders() {}
void VYNBasic::ChangeProfile() {}

bool VYNBasic::NewProfile(const QString &)
{
	return false;
}

bool VYNBasic::DuplicateProfile(const QString &)
{
	return false;
}

void VYNBasic::DeleteProfile(const QString &) {}
void VYNBasic::on_actionNewProfile_triggered() {}
void VYNBasic::on_actionDupProfile_triggered() {}
void VYNBasic::on_actionRenameProfile_triggered() {}
void VYNBasic::on_actionRemoveProfile_triggered(bool) {}
void VYNBasic::on_actionImportProfile_triggered() {}
void VYNBasic::on_actionExportProfile_triggered() {}

bool VYNBasic::RequestProfileName(bool, const QString &, const QString &, const char *, bool)
{
	return false;
}

bool VYNBasic::MakeProfile(const char *, bool, bool, bool)
{
	return false;
}

void VYNBasic::PromptRestartForProfile(const QString &) {}
void VYNBasic::EmitFrontendEvent(int) {}
