#pragma once

#include "shell/vyn-refs.hpp"

#include <QDialog>

#include <cstdint>
#include <memory>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class VYNBasic;
class VYNEventFilter;
namespace Ui {
class VYNBasicInteraction;
}

// A source shown live, operated with the mouse and keyboard: what the display receives goes to the
// source in source pixels.
class VYNBasicInteraction : public QDialog {
	Q_OBJECT

public:
	VYNBasicInteraction(QWidget *parent, vyn_source_t *source);
	~VYNBasicInteraction() override;

	void ShowWindow();
	vyn_source_t *Source() const { return source; }
	QWidget *Preview() const;

	// Maps a position in the display widget to source pixels; true when it lies on the source.
	bool MapToSourceCoordinates(int x, int y, int &sourceX, int &sourceY) const;
	// The same mapping with the pixel ratios and sizes given.
	static bool MapToSource(float ratio, double displayRatio, int widgetCX, int widgetCY, uint32_t sourceCX,
				uint32_t sourceCY, int x, int y, int &outX, int &outY);

	bool ForwardMouseClick(QMouseEvent *event);
	bool ForwardMouseMove(QEvent *event);
	bool ForwardMouseWheel(QWheelEvent *event);
	bool ForwardKeyEvent(QKeyEvent *event);

	static void DrawSourcePreview(void *data, uint32_t cx, uint32_t cy);

protected:
	void closeEvent(QCloseEvent *event) override;
	bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
	VYNEventFilter *BuildEventFilter();
	void RemoveDrawCallback();

	static void OnSourceRemove(void *data, calldata_t *params);
	static void OnSourceRename(void *data, calldata_t *params);

	VYNBasic *main;
	std::unique_ptr<Ui::VYNBasicInteraction> ui;
	VYNSource source;
	VYNSignal removeSignal;
	VYNSignal renameSignal;
	std::unique_ptr<VYNEventFilter> previewEventFilter;
	bool drawCallbackAdded = false;
};
