#pragma once

#include <vyn-data.h>

#include <QColor>
#include <QFont>
#include <QVariant>

class QLabel;
class QWidget;

// Colours are stored as 0xAABBGGRR in the low 32 bits of an integer setting.
QColor ColorFromSetting(int64_t value, bool alpha);
int64_t ColorToSetting(const QColor &color);
// The swatch of a colour row: its name on the colour itself.
void PaintColorSwatch(QLabel *swatch, const QColor &color, bool alpha);

// A stored font object ("face", "style", "size", "flags") over a starting font. With limitSize the
// size grows no further than the starting size or 28 points, whichever is larger.
void ApplyFontSetting(QFont &font, vyn_data_t *value, bool limitSize);

// The main window when the program has one, else the fallback: the parent of file dialogs.
QWidget *MainWindowOr(QWidget *fallback);
