#pragma once
// Karvel: a frequency-split noise gate. Each channel is split by a high-pass at the
// "Filter" frequency; the band above it is removed while the mid level lies below the
// "Gate" threshold and passes progressively as the level rises above it.

#include "KarvelDynamics.h"
#include "plug/IPlugFormatBase.h"

#include <atomic>
#include <cstdint>
#include <limits>

// State-variable filter (damping 2) run as a high-pass.
struct splitFilter
{
  double coefA1;
  double coefA2;
  double coefA3;
  double mixM0;
  double mixM1;
  double mixM2;
  double shelfGain;
  double shelfGainRoot;
  double integ1;
  double integ2;
  double lastV1;
  double lastV2;
  double lastV3;
};

// A left and a right sample in one vector register.
typedef double StereoSample __attribute__((vector_size(16)));

enum EKarvelParam
{
  kGate = 0,
  kHold,
  kFilter,
  kMix,
  kBypass,
  kNumParams
};

class Karvel final : public iplug::PluginBase
{
public:
  explicit Karvel(const iplug::InstanceInfo* creationInfo);
  ~Karvel() override;

  void OnParamUpdate(int paramIdx) override;
  bool WriteState(iplug::IByteChunk& chunk) const override;
  int ReadState(const iplug::IByteChunk& chunk, int startPos) override;
  void ProcessAudio(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void OnResetProcessing() override;
  // The worst case over all settings at the current rate (see Karvel.cpp).
  int GetTailSize() const override;

  // Working values, derived from the parameters by OnParamUpdate and read by the
  // processing; written and read on different threads.
  std::atomic<double> negThresholdDb;
  std::atomic<double> releaseMs;
  std::atomic<double> splitHz;
  std::atomic<double> mixFraction;
  std::atomic<int32_t> bypassSwitch;

  compressor dynamicsUnit;
  double lastGainReductionDb = 0.0;
  splitFilter splitLeft;
  splitFilter splitRight;
  double wetLeft = 0.0;
  double wetRight = 0.0;
  double denormOffset;
  double dcPrevOutLeft;
  double dcPrevOutRight;
  double dcPrevInLeft;
  double dcPrevInRight;

  // Per-chunk scratch of the processing: blocks are processed in chunks of this size,
  // two chunks at a time.
  static constexpr int kScratchFrames = 128;
  struct Scratch
  {
    double envelope[kScratchFrames];
    double gain[kScratchFrames];
    double reduction[kScratchFrames];
    int32_t index[kScratchFrames];
    StereoSample high[kScratchFrames];
  };

private:
  // Carried state that ends a block not finite (one infinite or not-a-number input sample
  // reaches every recurrence) goes back to its construction values, so that processing
  // recovers with the next block; finite state is never touched.
  void ClearNonFiniteState();

  Scratch mScratch[2];
};

// The editor's graphics context (394 x 558, 60 fps, scale 1) for a plug-in object.
struct EditorGraphicsCallback
{
  Karvel* plug;
  iplug::IGraphics* operator()() const;
};

// Lays out the editor's controls on a freshly opened graphics context.
struct EditorLayoutCallback
{
  void operator()(iplug::IGraphics* graphics) const;
};
