#pragma once

#include <QString>

class QAccessibleInterface;
class QObject;

// Accessibility factory that program start installs: mixer volume sliders get their own
// interface; every other class is left to Qt.
QAccessibleInterface *VolumeAccessibleFactory(const QString &classname, QObject *object);
