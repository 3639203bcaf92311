/*
 * Reads and writes WAV files as AudioData, which holds one vector of doubles per channel. Reading
 * loads the whole file, walks its RIFF chunks to find the format and the sample bytes, and
 * converts 8, 16, 24 or 32-bit PCM, or 32 or 64-bit float, to doubles. Writing always produces a
 * float file of 32 or 64 bits with fmt, fact and data chunks; the whole image is built in memory
 * and then written in one call. Multi-byte values are assembled byte by byte in little-endian
 * order, so the result does not depend on the machine's byte order.
 */
#include "AudioFile.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace vst3host {

namespace {

// The unique_ptr deleter closes the file on every return path.
struct FileCloser
{
  void operator()(FILE* f) const
  {
    if (f)
      std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

uint32_t U32(const uint8_t* p)
{
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t U16(const uint8_t* p)
{
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

} // namespace

bool ReadWav(const std::string& path, AudioData& data, std::string& error)
{
  File f(std::fopen(path.c_str(), "rb"));
  if (!f)
  {
    error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0)
    bytes.insert(bytes.end(), buf, buf + n);
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
  {
    error = path + " is not a WAV file";
    return false;
  }
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t* samples = nullptr;
  size_t sampleBytes = 0;
  size_t pos = 12;
  // Later chunks overwrite what earlier ones set, so the last fmt or data chunk wins.
  while (pos + 8 <= bytes.size())
  {
    const uint8_t* chunk = bytes.data() + pos;
    const size_t size = U32(chunk + 4);
    const size_t body = pos + 8;
    // The declared size is clamped to the bytes actually present, so a truncated data chunk yields
    // the samples that exist.
    const size_t avail = std::min(size, bytes.size() - body);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && avail >= 16)
    {
      format = U16(chunk + 8);
      channels = U16(chunk + 10);
      rate = U32(chunk + 12);
      bits = U16(chunk + 22);
      // The extensible format keeps its real format code in the first two bytes of its sub-format,
      // at offset 24 of the chunk body.
      if (format == kFormatExtensible && avail >= 26)
        format = U16(chunk + 8 + 24);
    }
    else if (std::memcmp(chunk, "data", 4) == 0)
    {
      samples = chunk + 8;
      sampleBytes = avail;
    }
    // Chunks are padded to an even length: a 5-byte chunk at 12 puts the next one at 12 + 8 + 5 +
    // 1 = 26.
    pos = body + size + (size & 1);
  }
  if (!samples || channels == 0 || rate == 0)
  {
    error = path + ": no audio data";
    return false;
  }
  const bool isFloat = format == kFormatFloat && (bits == 32 || bits == 64);
  const bool isPcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (!isFloat && !isPcm)
  {
    error = path + ": unsupported sample format";
    return false;
  }
  const size_t width = bits / 8;
  // A partial last frame is dropped. For example, 16-bit stereo has 4-byte frames, so 1002 bytes
  // give 250 frames.
  const size_t frames = sampleBytes / (width * channels);
  data.channels = channels;
  data.sampleRate = rate;
  data.frames = static_cast<int64_t>(frames);
  data.samples.assign(channels, std::vector<double>(frames));
  for (size_t i = 0; i < frames; ++i)
  {
    for (size_t c = 0; c < channels; ++c)
    {
      const uint8_t* p = samples + (i * channels + c) * width;
      // PCM is scaled to about -1..1. The 8-bit format is unsigned around 128, so 0 gives -1.0. A
      // 16-bit 0x8000 gives -1.0. For 24-bit, the three bytes are placed in the top of 32 bits and
      // then shifted right by 8, which carries the sign, and the result is divided by 2^23.
      double v = 0.0;
      if (isFloat && bits == 32)
      {
        float x;
        uint32_t u = U32(p);
        std::memcpy(&x, &u, 4);
        v = x;
      }
      else if (isFloat)
      {
        uint64_t u = uint64_t(U32(p)) | (uint64_t(U32(p + 4)) << 32);
        std::memcpy(&v, &u, 8);
      }
      else if (bits == 8)
        v = (double(p[0]) - 128.0) / 128.0;
      else if (bits == 16)
        v = double(int16_t(U16(p))) / 32768.0;
      else if (bits == 24)
        v = double(int32_t(uint32_t(p[0] << 8) | uint32_t(p[1] << 16) | uint32_t(p[2]) << 24) >> 8) / 8388608.0;
      else
        v = double(int32_t(U32(p))) / 2147483648.0;
      data.samples[c][i] = v;
    }
  }
  return true;
}

bool WriteWav(const std::string& path, const AudioData& data, int bits, std::string& error)
{
  if (bits != 32 && bits != 64)
  {
    error = "unsupported output sample size";
    return false;
  }
  const uint16_t channels = static_cast<uint16_t>(data.channels);
  const uint32_t width = static_cast<uint32_t>(bits / 8);
  // For example, 1000 stereo frames at 32 bits come to 1000 * 2 * 4 = 8000 bytes.
  const uint64_t dataSize = uint64_t(data.frames) * channels * width;
  // The limit keeps the data size within the 32-bit size fields of the header.
  if (dataSize > 0xFFFFFFF0u)
  {
    error = "output too long for a WAV file";
    return false;
  }
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(dataSize) + 64);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk (8 + 18), the fact
  // chunk (12), the data header (8) and the samples.
  Put32(out, static_cast<uint32_t>(4 + 26 + 12 + 8 + dataSize));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  // An 18-byte fmt body, the last two bytes of which are a zero extension size.
  Put32(out, 18);
  Put16(out, kFormatFloat);
  Put16(out, channels);
  // The rate is rounded to the nearest whole number: 44100.4 becomes 44100.
  Put32(out, static_cast<uint32_t>(data.sampleRate + 0.5));
  Put32(out, static_cast<uint32_t>(data.sampleRate + 0.5) * channels * width);
  Put16(out, static_cast<uint16_t>(channels * width));
  Put16(out, static_cast<uint16_t>(bits));
  Put16(out, 0);
  out.insert(out.end(), {'f', 'a', 'c', 't'});
  Put32(out, 4);
  Put32(out, static_cast<uint32_t>(data.frames));
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, static_cast<uint32_t>(dataSize));
  for (int64_t i = 0; i < data.frames; ++i)
  {
    for (int c = 0; c < data.channels; ++c)
    {
      const double v = data.samples[static_cast<size_t>(c)][static_cast<size_t>(i)];
      if (bits == 32)
      {
        const float x = static_cast<float>(v);
        uint32_t u;
        std::memcpy(&u, &x, 4);
        Put32(out, u);
      }
      else
      {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        Put32(out, static_cast<uint32_t>(u));
        Put32(out, static_cast<uint32_t>(u >> 32));
      }
    }
  }
  // The file is opened only after the image is complete, and any short write is reported as a
  // failure.
  File f(std::fopen(path.c_str(), "wb"));
  if (!f || std::fwrite(out.data(), 1, out.size(), f.get()) != out.size())
  {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

} // namespace vst3host
