#pragma once

#include <vyn.h>

#include <QColor>
#include <QWidget>

#include <memory>

class QWindow;

// Fills the engine's native-window record from a window's native view.
bool GetEngineWindow(QWindow *window, gs_window &engineWindow);

// The native widget the engine renders into. It owns one engine display, made once its window is
// exposed and kept at the widget's size in device pixels.
class VYNQTDisplay : public QWidget {
	Q_OBJECT
	Q_PROPERTY(QColor displayBackgroundColor READ GetDisplayBackgroundColor WRITE SetDisplayBackgroundColor
		       DESIGNABLE true SCRIPTABLE true STORED true)

public:
	explicit VYNQTDisplay(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
	~VYNQTDisplay() override;

	vyn_display_t *GetDisplay() const { return display.get(); } // also known as EngineDisplay
	void EnsureDisplay();
	// Destroys the display for good: none is made again (for the main window's shutdown).
	void DestroyDisplay() { SurfaceAboutToBeDestroyed(); }

	QColor GetDisplayBackgroundColor() const;
	void SetDisplayBackgroundColor(const QColor &color);

	QPaintEngine *paintEngine() const override { return nullptr; }

signals:
	void DisplayCreated(VYNQTDisplay *window);
	void DisplayResized();

protected:
	void paintEvent(QPaintEvent *event) override;
	void moveEvent(QMoveEvent *event) override;
	void resizeEvent(QResizeEvent *event) override;
	bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
	friend class SurfaceEventFilter;

	struct DisplayDeleter {
		void operator()(vyn_display_t *d) const { vyn_display_destroy(d); }
	};

	QSize PixelSize() const;
	void ResizeDisplay();
	void SurfaceAboutToBeDestroyed();

	std::unique_ptr<vyn_display_t, DisplayDeleter> display;
	bool destroying = false;
	// The native window goes only after this object's own members, in QWidget's destructor.
	QObject *surfaceFilter = nullptr;
	QMetaObject::Connection visibleConnection;
	QMetaObject::Connection screenConnection;
	uint32_t backgroundColor = 0xFF4C4C4C; // 0xAABBGGRR
};
