#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <utility>

struct vyn_service_resolution;

// "<width>x<height>".
QString ResolutionText(int cx, int cy);

// w : h reduced by their greatest common divisor, 8:5 shown as 16:10; 0:0 stays 0:0.
std::pair<int, int> ReducedAspectRatio(int w, int h);

// A screen as the base-resolution list sees it: its size in points and its device pixel ratio.
struct ScreenGeometry {
	QSize size;
	double pixelRatio = 1.0;
};
using ScreenListFunc = std::function<QList<ScreenGeometry>()>;
// The application's screens in the toolkit's order; tests hand in screens of their own (an empty
// function puts the application's back).
QList<ScreenGeometry> CurrentScreens();
void SetScreenListFunc(ScreenListFunc func);

// Moves cx x cy to the listed pair nearest to it (sum of the side differences); the first of equal
// distances wins, and an empty list changes nothing.
void NearestListedResolution(int &cx, int &cy, const vyn_service_resolution *resolutions, size_t count);

// The untranslated names of the common frame rates, by item of the form's list; the profile stores
// these so that a change of language keeps the rate.
extern const char *const commonFrameRateNames[10];
