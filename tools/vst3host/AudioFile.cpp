/*
 * Reads and writes audio files for the host, in one of two ways chosen at build time. With
 * VST3HOST_SNDFILE defined, both calls go through libsndfile and convert between its interleaved
 * double frames and AudioData's one vector per channel. Without it, both calls hand off to the
 * built-in WAV reader and writer. Either way, failure returns false and leaves a message naming
 * the path in error.
 */
#include "AudioFile.h"

#if defined(VST3HOST_SNDFILE)
#include <sndfile.h>
#endif

namespace vst3host {

#if defined(VST3HOST_SNDFILE)

bool ReadAudioFile(const std::string& path, AudioData& data, std::string& error)
{
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file)
  {
    // No SNDFILE handle exists after a failed open, so the null handle asks libsndfile for the
    // error of that failed open.
    error = path + ": " + sf_strerror(nullptr);
    return false;
  }
  std::vector<double> interleaved(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t got = sf_readf_double(file, interleaved.data(), info.frames);
  sf_close(file);
  data.channels = info.channels;
  data.sampleRate = info.samplerate;
  // frames takes the count actually read, which can be below info.frames, and each channel vector
  // is sized to that same count.
  data.frames = got;
  data.samples.assign(static_cast<size_t>(info.channels), std::vector<double>(static_cast<size_t>(got)));
  // Deinterleaves the frames: frame i of channel c sits at i*channels + c, so in stereo the right
  // sample of frame 3 is at index 7.
  for (sf_count_t i = 0; i < got; ++i)
    for (int c = 0; c < info.channels; ++c)
      data.samples[static_cast<size_t>(c)][static_cast<size_t>(i)] =
        interleaved[static_cast<size_t>(i) * static_cast<size_t>(info.channels) + static_cast<size_t>(c)];
  return true;
}

bool WriteAudioFile(const std::string& path, const AudioData& data, int bits, std::string& error)
{
  SF_INFO info{};
  info.channels = data.channels;
  // Rounds the rate to the nearest integer, so 44099.6 becomes 44100.
  info.samplerate = static_cast<int>(data.sampleRate + 0.5);
  // Any bits value other than 64 writes 32-bit float.
  info.format = SF_FORMAT_WAV | (bits == 64 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file)
  {
    error = path + ": " + sf_strerror(nullptr);
    return false;
  }
  // No PEAK chunk: it carries a time stamp, and the same audio must give the same file.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  std::vector<double> interleaved(static_cast<size_t>(data.frames) * static_cast<size_t>(data.channels));
  for (int64_t i = 0; i < data.frames; ++i)
    for (int c = 0; c < data.channels; ++c)
      interleaved[static_cast<size_t>(i) * static_cast<size_t>(data.channels) + static_cast<size_t>(c)] =
        data.samples[static_cast<size_t>(c)][static_cast<size_t>(i)];
  const sf_count_t written = sf_writef_double(file, interleaved.data(), data.frames);
  sf_close(file);
  // A short write is reported as a failure, and the file stays as written.
  if (written != data.frames)
  {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

#else

// Without libsndfile, only the built-in WAV reader is used.
bool ReadAudioFile(const std::string& path, AudioData& data, std::string& error)
{
  return ReadWav(path, data, error);
}

bool WriteAudioFile(const std::string& path, const AudioData& data, int bits, std::string& error)
{
  return WriteWav(path, data, bits, error);
}

#endif

} // namespace vst3host
