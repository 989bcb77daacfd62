#pragma once

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVariant>

class QLayoutItem;

// A checkable button of the main window's controls with an optional square icon button beside
// it (save a replay, configure the virtual camera). The slots are the main window's, reached
// through Window::Get().
class ControlsSplitButton : public QHBoxLayout {
	Q_OBJECT

public:
	template <typename Window>
	ControlsSplitButton(const QString &text, const QVariant &themeID, void (Window::*slot)())
	    : ControlsSplitButton(Window::Get(), text, themeID)
	{
		connect(mainButton_.data(), &QPushButton::clicked, Window::Get(), slot);
	}
	~ControlsSplitButton() override;

	template <typename Window> void addIcon(const QString &name, const QVariant &themeID, void (Window::*slot)())
	{
		QPushButton *icon = makeIcon(name, themeID);
		connect(icon, &QPushButton::clicked, Window::Get(), slot);
		fixIconTabOrder();
	}
	void removeIcon();
	// Into the main window's controls layout at index (clamped to its range).
	void insert(int index);

	QPushButton *mainButton() const { return mainButton_; }
	QPushButton *iconButton() const { return iconButton_; }

protected:
	bool eventFilter(QObject *obj, QEvent *event) override;

private:
	ControlsSplitButton(QWidget *mainWindow, const QString &text, const QVariant &themeID);

	QPushButton *makeIcon(const QString &name, const QVariant &themeID);
	void fixIconTabOrder();
	QBoxLayout *controlsLayout() const;

	QPointer<QWidget> mainWindow;
	QPointer<QPushButton> mainButton_;
	QPointer<QPushButton> iconButton_;
};
