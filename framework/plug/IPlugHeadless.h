#pragma once
// A format base with no host format: the program that owns the plug-in drives it
// directly (tests, benchmarks, offline tools).

#include "plug/IPlugAPIBase.h"
#include "plug/IPlugProcessor.h"

namespace iplug {

class IPlugHeadless : public IPlugAPIBase, public IPlugProcessor
{
public:
  IPlugHeadless(const InstanceInfo* info, const PlugConfiguration& config);
  ~IPlugHeadless() override;

  // Stores the rate and the largest block, then resets the processing.
  void SetupProcessing(double sampleRate, int maxBlockSize);
  // Sets a parameter in its own unit and runs the change hook, as a host would.
  void SetParameterValue(int paramIdx, double value);
};

} // namespace iplug
