#include "settings/page-helpers.hpp"

#include <QFormLayout>
#include <QVariant>
#include <QWidget>

bool Changed(const QWidget *widget)
{
	return widget && widget->property("changed").toBool();
}

void DropFirstRow(QFormLayout *layout)
{
	const QFormLayout::TakeRowResult row = layout->takeRow(0);
	for (QLayoutItem *item : {row.labelItem, row.fieldItem}) {
		if (!item)
			continue;
		if (QWidget *old = item->widget())
			old->deleteLater();
		delete item;
	}
}
