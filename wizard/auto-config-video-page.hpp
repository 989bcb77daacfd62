#pragma once

#include <QList>
#include <QSize>
#include <QWizardPage>

#include <cstdint>
#include <memory>

class QComboBox;

namespace Ui {
class AutoConfigVideoPage;
}

// Second page: the canvas size and the frame-rate preference the tests aim at.
class AutoConfigVideoPage : public QWizardPage {
	Q_OBJECT

	friend class AutoConfig;

public:
	// A display as the windowing system reports it: size in logical points and its ratio.
	struct Display {
		QSize logical;
		qreal ratio = 1.0;
	};

	explicit AutoConfigVideoPage(QWidget *parent = nullptr);
	~AutoConfigVideoPage() override;

	int nextId() const override;
	bool validatePage() override;

	// The current rate as the frame-rate list shows it: 29.97, 60, 25.00.
	static QString FrameRateText(uint32_t num, uint32_t den);
	// Width in the upper and height in the lower 16 bits, as the resolution items carry them.
	static int EncodeResolution(int cx, int cy);
	// Fills the resolution list: the current canvas (when 240 high or more), each display in
	// device pixels, then the two fixed sizes.
	static void FillCanvasResolutions(QComboBox *combo, int baseCX, int baseCY, const QList<Display> &displays);

private:
	std::unique_ptr<Ui::AutoConfigVideoPage> ui;
};
