#pragma once

#include "shell/vyn-qt-display.hpp"
#include "shell/vyn-refs.hpp"

#include <QList>

// Projector types: 0 source, 1 scene, 2 preview, 3 studio program, 4 multiview.
// A separate window showing a source, a scene, the preview, the program or the multiview,
// windowed or full screen on one monitor.
class VYNProjector : public VYNQTDisplay {
	Q_OBJECT

public:
	VYNProjector(QWidget *widget, vyn_source_t *source, int monitor, int type);
	~VYNProjector() override;

	VYNSource GetSource() const { return GetStrongRef(weakSource); }
	int GetProjectorType() const { return type; }
	int GetMonitor() const { return savedMonitor; }
	bool IsAlwaysOnTop() const { return isAlwaysOnTop; }
	bool IsAlwaysOnTopOverridden() const { return isAlwaysOnTopOverridden; }
	void SetAlwaysOnTopState(bool value, bool overridden);
	void SetHideCursor();

	// Re-reads the multiview settings and rebuilds every open multiview projector.
	static void UpdateMultiviewProjectors();
	static const QList<VYNProjector *> &MultiviewProjectors() { return multiviewProjectors; }

signals:
	// From the destructor, while the object is still a projector ("destroyed" comes later,
	// when no pointer to it may be cast any more).
	void Closing(VYNProjector *projector);

private:
	VYNWeakSource weakSource;
	bool isAlwaysOnTop = false;
	bool isAlwaysOnTopOverridden = false;
	int savedMonitor;
	int type;

	static QList<VYNProjector *> multiviewProjectors;
};
