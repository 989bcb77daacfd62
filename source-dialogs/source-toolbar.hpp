#pragma once

#include "shell/vyn-refs.hpp"

#include <QWidget>

// Base of the context bar's small source toolbars.
class SourceToolbar : public QWidget {
	Q_OBJECT

public:
	SourceToolbar(QWidget *parent, VYNSource source);
	~SourceToolbar() override;

	VYNSource GetSource() const { return GetStrongRef(weakSource); }
	vyn_weak_source_t *GetWeakSource() const { return weakSource; }

public slots:
	virtual void Update() {}

protected:
	// Every edit goes: SaveOldSettings, vyn_source_update, SetUndoProperties.
	void SaveOldSettings(vyn_source_t *source);
	void SetUndoProperties(vyn_source_t *source, bool repeatable = false);

	VYNWeakSource weakSource;
	vyn_properties_t *props;
	VYNData oldData;
};
