#pragma once

#include <map>
#include <string>
#include <vector>

// Bitrates (kbit/s) that the registered audio encoders offer, asked once per process at the
// profile's sample rate. "ffmpeg_aac" gives the fallback list for encoders without one.

// Every AAC and Opus bitrate with the encoder that simple output mode uses for it.
const std::map<int, std::string> &GetAACBitrateEncoderMap();
const std::map<int, std::string> &GetOpusBitrateEncoderMap();

// The encoder for exactly that bitrate; null when none offers it.
const char *GetAACEncoderForBitrate(int bitrate);
const char *GetOpusEncoderForBitrate(int bitrate);

// The available bitrate nearest to the request: the same, else the next one up, else the
// largest one below; 192 when none is known.
int FindNearestAACBitrate(int bitrate);
int FindNearestOpusBitrate(int bitrate);

// The encoder's bitrates, or the fallback list when it has none of its own.
const std::vector<int> &GetEncoderBitrates(const std::string &encoderId);
int FindClosestEncoderBitrate(const std::string &encoderId, int bitrate);

// Appends the bitrates that one encoder offers at the profile's sample rate.
void PopulateEncoderBitrates(const char *id, std::vector<int> &bitrates);
