#include "source-dialogs/source-toolbar.hpp"

SourceToolbar::SourceToolbar(QWidget *parent, VYNSource source)
    : QWidget(parent), weakSource(GetWeakRef(source)), props(vyn_source_properties(source))
{
}

SourceToolbar::~SourceToolbar()
{
	vyn_properties_destroy(props);
}
