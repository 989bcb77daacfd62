#include "main-window/vyn-basic.hpp"

// Stub bodies; replaced by the tray icon.

void VYNBasic::SystemTrayInit() {}

void VYNBasic::SysTrayNotify(const QString &, QSystemTrayIcon::MessageIcon) {}
