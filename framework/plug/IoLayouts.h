#pragma once
// Channel configurations, parsed from a layout text such as "1-1 2-2".

#include <vector>

namespace iplug {

enum ERoute
{
  kInput = 0,
  kOutput = 1
};

// One channel configuration: its input and output buses in order, each with a
// channel count. A count written "*" is stored as -1 (any number of channels).
struct IOConfig
{
  std::vector<int> buses[2];

  int NBuses(ERoute dir) const { return static_cast<int>(buses[dir].size()); }
  int NChansOnBus(ERoute dir, int bus) const
  {
    return (bus >= 0 && bus < NBuses(dir)) ? buses[dir][bus] : 0;
  }
  // Channels over all buses of one direction; "*" buses count as 0.
  int NChans(ERoute dir) const
  {
    int n = 0;
    for (int c : buses[dir])
      n += c > 0 ? c : 0;
    return n;
  }
};

struct IoLayoutInfo
{
  std::vector<IOConfig> configs;
  int maxNInChans = 0;
  int maxNOutChans = 0;
  int maxNInBuses = 0;
  int maxNOutBuses = 0;
};

// Parses a layout text: configurations separated by spaces, each "INPUTS-OUTPUTS",
// where each side lists its buses separated by '.', each bus a channel count or "*".
// "1-1 2-2" gives two configurations of one bus per side; "2.2-2" one configuration
// with a main and a side-chain input bus. Text that is not understood ends the list.
IoLayoutInfo ParseIoLayouts(const char* text);

} // namespace iplug
