/*
 * Makes the accessible interface for VolumeSlider widgets; null tells Qt that this factory does
 * not handle the class.
 */
#include "volume-accessible-factory.hpp"

#include "widgets/volume-accessible-interface.hpp"

#include <QWidget>

QAccessibleInterface *VolumeAccessibleFactory(const QString &classname, QObject *object)
{
	if (classname == QLatin1String("VolumeSlider") && object && object->isWidgetType())
		return new VolumeAccessibleInterface(static_cast<QWidget *>(object));
	return nullptr;
}
