#include "source-dialogs/media-controls.hpp"

MediaControls::MediaControls(QWidget *parent) : QWidget(parent)
{
	setObjectName("MediaControls");
}

void MediaControls::AttachSource(VYNSource source)
{
	weakSource = GetWeakRef(source);
}
