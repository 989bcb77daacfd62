#pragma once

#include <QLabel>
#include <QPointer>

class VYNHotkeyWidget;

// The label of a hotkey; hovering it highlights its paired hotkey as well.
class VYNHotkeyLabel : public QLabel {
	Q_OBJECT

public:
	using QLabel::QLabel;

	QPointer<VYNHotkeyLabel> pairPartner;
	QPointer<VYNHotkeyWidget> widget;

	void HighlightPair(bool highlight);
	void SetPairHover(bool hover) { HighlightPair(hover); }
	void ApplyToolTip(const QString &tip);

protected:
	void enterEvent(QEnterEvent *event) override;
	void leaveEvent(QEvent *event) override;
};
