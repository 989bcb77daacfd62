#pragma once

#include <string>

// Takes the Secret Service's name on the session bus and never answers what is sent to it, as a
// keyring daemon that hangs would. False (with the reason) when the name cannot be had.
bool StartHungSecretService(std::string &error);
