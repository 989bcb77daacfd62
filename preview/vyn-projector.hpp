#pragma once

#include "shell/vyn-qt-display.hpp"
#include "shell/vyn-refs.hpp"

#include <QList>
#include <QStringList>
#include <QPointer>
#include <QRect>

#include <atomic>
#include <memory>
#include <mutex>

class QScreen;
class Multiview;

// One text per screen, in the application's screen order: name, size in pixels and position.
QStringList GetMonitorDisplayNames();

// Projector types: 0 source, 1 scene, 2 preview, 3 studio program, 4 multiview.
// A separate window showing a source, a scene, the preview, the program or the multiview,
// windowed or full screen on one monitor.
class VYNProjector : public VYNQTDisplay {
	Q_OBJECT

public:
	enum Type { Source = 0, Scene = 1, Preview = 2, StudioProgram = 3, Multiview = 4 };
	static bool IsKnownType(int type) { return type >= Source && type <= Multiview; }

	VYNProjector(QWidget *widget, vyn_source_t *source, int monitor, int type);
	~VYNProjector() override;

	VYNSource GetSource() const;
	int GetProjectorType() const { return type; }
	int GetMonitor() const { return savedMonitor; }
	bool IsAlwaysOnTop() const { return isAlwaysOnTop; }
	bool IsAlwaysOnTopOverridden() const { return isAlwaysOnTopOverridden; }
	void SetAlwaysOnTopState(bool value, bool overridden);
	void SetHideCursor();
	void RenameProjector(const QString &oldName, const QString &newName);
	// A preview projector stops following the preview scene (studio mode ended): the scene's
	// showing mark is released now rather than on the next frame.
	void ReleasePreviewSource();

	// Re-reads the multiview settings and rebuilds every open multiview projector.
	static void UpdateMultiviewProjectors();
	static const QList<VYNProjector *> &MultiviewProjectors() { return multiviewProjectors; }
	::Multiview *GetMultiview() const { return multiview.get(); }

	// The size the content keeps when fitted, centred, into cx by cy: the offsets x and y of the
	// picture and its scale.
	struct Fit {
		int x = 0;
		int y = 0;
		float scale = 1.0f;
	};
	static Fit FitContent(int cx, int cy, int contentCX, int contentCY);

	// Engine draw callbacks, on the graphics thread.
	static void DrawSource(void *data, uint32_t cx, uint32_t cy);
	static void DrawMultiview(void *data, uint32_t cx, uint32_t cy);

signals:
	// From the destructor, while the object is still a projector ("destroyed" comes later,
	// when no pointer to it may be cast any more).
	void Closing(VYNProjector *projector);

protected:
	void mousePressEvent(QMouseEvent *event) override;
	void mouseDoubleClickEvent(QMouseEvent *event) override;
	void closeEvent(QCloseEvent *event) override;

private slots:
	void EscapeTriggered();
	void OpenFullScreenProjector();
	void ResizeToContent();
	void OpenWindowedProjector();
	void AlwaysOnTopToggled(bool alwaysOnTop);
	void ScreenRemoved(QScreen *screen_);

private:
	static void SourceDestroyed(void *data, calldata_t *params);
	void RefreshTitle(const QString &name);
	void MoveToMonitor(int monitor);
	void AskToBeRemoved();
	// Width and height of what is projected, each at least 1.
	static void ContentSize(vyn_source_t *source, int &cx, int &cy);
	// The source drawn this frame; a preview projector follows the preview scene here.
	VYNSource SourceForFrame();

	// Written by the graphics thread for preview projectors, read by the UI thread.
	mutable std::mutex sourceMutex;
	VYNWeakSource weakSource;
	VYNSignal destroySignal;
	bool isAlwaysOnTop = false;
	bool isAlwaysOnTopOverridden = false;
	int savedMonitor;
	const int type;
	std::atomic<bool> ready{false};
	QRect prevGeometry;
	QPointer<QScreen> screen;
	bool sleepBlocked = false;

	// Reads the multiview settings and rebuilds the renderer (multiview projectors only).
	void RebuildMultiview();
	// Multiview clicks: the scene under a window point.
	VYNSource MultiviewSceneAt(const QPointF &pos);
	std::unique_ptr<::Multiview> multiview;

	static QList<VYNProjector *> multiviewProjectors;
	static std::atomic<bool> updatingMultiview;
	static bool mouseSwitching;
	static bool transitionOnDoubleClick;
};
