#pragma once

#include "shell/vyn-refs.hpp"

#include <vyn.h>

#include <QLabel>

// A label showing a source's name that follows the source's renames and reports its removal and
// destruction.
class VYNSourceLabel : public QLabel {
	Q_OBJECT

public:
	explicit VYNSourceLabel(const vyn_source_t *source, QWidget *parent = nullptr,
				Qt::WindowFlags flags = Qt::WindowFlags());

signals:
	void Renamed(const char *name);
	void Removed();
	void Destroyed();

private:
	static void SourceRenamed(void *data, calldata_t *params);
	static void SourceRemoved(void *data, calldata_t *params);
	static void SourceDestroyed(void *data, calldata_t *params);

	VYNSignal renamedSignal;
	VYNSignal removedSignal;
	VYNSignal destroyedSignal;
};
