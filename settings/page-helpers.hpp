#pragma once

// Small helpers that the settings pages' loaders and savers share.

#include <QList>
#include <QString>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QSpinBox;
class QWidget;
namespace Ui {
class VYNBasicSettings;
}
struct config_data;
typedef struct config_data config_t;

// Sets a page's loading flag for one loader and clears it again however the loader ends.
class PageLoading {
public:
	explicit PageLoading(bool &flag) : flag(flag) { flag = true; }
	~PageLoading() { flag = false; }
	PageLoading(const PageLoading &) = delete;
	PageLoading &operator=(const PageLoading &) = delete;

private:
	bool &flag;
};

// Whether change tracking has marked the widget as edited since the page was loaded.
bool Changed(const QWidget *widget);

// Adds a paragraph to a warning text, a blank line after the ones before.
void AppendWarning(QString &warning, const QString &text);

// The bitrate a combo shows; a text that is no decimal number counts as 0.
int BitrateText(const QComboBox *combo);

// The check boxes of tracks 1 to 6 and the mask they are stored as, track 1 in the lowest bit.
void CheckTracks(QCheckBox *const (&boxes)[6], int64_t mask);
int64_t CheckedTracks(QCheckBox *const (&boxes)[6]);

// Whether two texts are equal, null and empty counting as the same.
bool SameText(const char *a, const char *b);

// The bitrate combos of the advanced output's audio tracks 1 to 6.
QList<QComboBox *> AdvTrackBitrateCombos(Ui::VYNBasicSettings *ui);

// The break between the paragraphs of a warning or question.
inline const QString kGap = QStringLiteral("\n\n");

// Writes the spin box's value when change tracking has marked it.
void StoreSpinValue(config_t *config, QSpinBox *spin, const char *section, const char *key);

// Takes the layout's first row out (the previous build, or the form's placeholder); its widgets
// go once the running event is over.
void DropFirstRow(QFormLayout *layout);
