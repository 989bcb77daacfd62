#include "main-window/vyn-basic.hpp"

#include "services/vyn-extra-browsers.hpp"

#include <QDockWidget>

// Stub bodies; replaced by the extra browser docks.

void VYNBasic::ClearExtraBrowserDocks() {}

void VYNBasic::LoadExtraBrowserDocks() {}

void VYNBasic::SaveExtraBrowserDocks() {}

void VYNBasic::ManageExtraBrowserDocks() {}

void VYNBasic::AddExtraBrowserDock(const QString &, const QString &, const QString &, bool) {}
