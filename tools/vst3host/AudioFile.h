#pragma once
// Audio files for the host: read any WAV (and, on Linux, whatever libsndfile reads),
// write IEEE-float WAV files of 32 or 64 bits.

#include <cstdint>
#include <string>
#include <vector>

namespace vst3host {

struct AudioData
{
  int channels = 0;
  double sampleRate = 0.0;
  int64_t frames = 0;
  // One vector per channel.
  std::vector<std::vector<double>> samples;
};

bool ReadAudioFile(const std::string& path, AudioData& data, std::string& error);
// bits: 32 or 64 (IEEE float).
bool WriteAudioFile(const std::string& path, const AudioData& data, int bits, std::string& error);

// The built-in WAV reader and writer (used where libsndfile is not available).
bool ReadWav(const std::string& path, AudioData& data, std::string& error);
bool WriteWav(const std::string& path, const AudioData& data, int bits, std::string& error);

} // namespace vst3host
