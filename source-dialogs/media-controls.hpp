#pragma once

#include "shell/vyn-refs.hpp"

#include <QWidget>

// The context bar's transport controls of a media source.
class MediaControls : public QWidget {
	Q_OBJECT

public:
	explicit MediaControls(QWidget *parent = nullptr);

	void AttachSource(VYNSource source);
	// The attached source, null when none or gone.
	VYNSource CurrentSource() const { return GetStrongRef(weakSource); }

private:
	VYNWeakSource weakSource;
};
