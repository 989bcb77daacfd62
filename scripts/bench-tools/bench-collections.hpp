// The generated scene collections and profile settings the benchmark's studio runs start with.
#pragma once

#include "bench-common.hpp"

#include <string>

namespace bench {

// Sets the collection the next start opens.
void UseCollection(const fs::path &home, const std::string &name);
// A 1080p30 canvas, and recordings into `recordings` of the stream's x264 at veryfast and CBR
// 2,500 kb/s.
void UseMediaProfile(const fs::path &home, const fs::path &recordings);

// Colour sources, `perScene` items in each of `scenes` scenes, each item its own source.
std::string ColourCollection(const std::string &name, int scenes, int perScene);
// One scene of a colour, a text and the video.
std::string RecordCollection(const fs::path &video);
// Thirty sources over the canvas (colours, texts and pictures), ten of them filtered unless plain:
// one scrolling, the others with Color Correction or Sharpen.
std::string BusyCollection(const fs::path &picture, bool plain);
// One scene of the video.
std::string VideoCollection(const fs::path &video);
// Two scenes, each a video source of its own over a colour, the second hidden at start.
std::string SwitchCollection(const fs::path &video);
// One scene of `count` video sources of the same file, scaled into a grid over the canvas.
std::string WallCollection(const fs::path &video, int count);
// `count` scenes, each holding a video source of its own.
std::string MediaScenesCollection(const fs::path &video, int count);

} // namespace bench
