/*
 * Parses layout text into channel configurations while recording the largest channel and bus
 * counts seen for each direction.
 */
#include "plug/IoLayouts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace iplug {

namespace {

// Parses the buses of one side up to '-', a space or the end; returns false on bad text.
bool ParseSide(const char*& p, std::vector<int>& buses)
{
  for (;;)
  {
    if (*p == '*')
    {
      buses.push_back(-1);
      ++p;
    }
    else if (std::isdigit(static_cast<unsigned char>(*p)))
    {
      long n = 0;
      while (std::isdigit(static_cast<unsigned char>(*p)))
      {
        // The running count is capped at 1<<20, so a long run of digits cannot overflow.
        n = std::min(n * 10 + (*p - '0'), 1L << 20);
        ++p;
      }
      buses.push_back(static_cast<int>(n));
    }
    else
    {
      return false;
    }
    if (*p != '.')
      return true;
    ++p;
  }
}

} // namespace

IoLayoutInfo ParseIoLayouts(const char* text)
{
  IoLayoutInfo info;
  const char* p = text ? text : "";
  for (;;)
  {
    while (*p == ' ')
      ++p;
    if (*p == '\0')
      break;
    IOConfig config;
    // A side that starts at '-' has no buses, so "-2" gives a configuration with no input bus.
    if (*p != '-' && !ParseSide(p, config.buses[kInput]))
      break;
    if (*p != '-')
      break;
    ++p;
    // An output side ending at a space or the end of the text may likewise be empty, as in "2-".
    if (*p != ' ' && *p != '\0' && !ParseSide(p, config.buses[kOutput]))
      break;
    if (*p != ' ' && *p != '\0')
      break;
    // "*" buses add no channels; "2.2-2" raises the input maximum to 4 channels over 2 buses.
    info.maxNInChans = std::max(info.maxNInChans, config.NChans(kInput));
    info.maxNOutChans = std::max(info.maxNOutChans, config.NChans(kOutput));
    info.maxNInBuses = std::max(info.maxNInBuses, config.NBuses(kInput));
    info.maxNOutBuses = std::max(info.maxNOutBuses, config.NBuses(kOutput));
    info.configs.push_back(std::move(config));
  }
  return info;
}

} // namespace iplug
