#pragma once
// Base of a module's effect-parameters object: reference counting, a small table of
// AAX parameters addressed by identifier (the host's "Master Bypass" among them), the
// controller the host initialised the instance with, and the change counter.
// A derived class adds its parameters in EffectInit and overrides what it handles.

#include "AAX_Interfaces.h"
#include "CACFUnknown.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class AAX_CEffectParameters : public AAX_IEffectParameters, public CACFUnknown
{
public:
  AAX_CEffectParameters();
  ~AAX_CEffectParameters() override;

  uint32_t AddRef() override { return InternalAddRef(); }
  uint32_t Release() override { return InternalRelease(); }

  // Keeps the controller and runs EffectInit; an exception out of it is answered
  // with its result (AAX_ERROR_UNKNOWN_EXCEPTION for anything but a ResultError).
  AAX_Result Initialize(AAX_IController* controller) override;
  AAX_Result Uninitialize() override;

  AAX_Result GetNumberOfParameters(int32_t* count) const override;
  AAX_Result GetParameterIDFromIndex(int32_t index, const char** parameterID) const override;
  AAX_Result GetParameterName(const char* parameterID, const char** name) const override;
  AAX_Result GetParameterNormalizedValue(const char* parameterID, double* value) const override;
  // Stores the value (clamped to 0..1); AAX_ERROR_NULL_OBJECT for an unknown identifier.
  AAX_Result UpdateParameterNormalizedValue(const char* parameterID, double value) override;

  // No chunks unless a derived class has some.
  AAX_Result GetNumberOfChunks(int32_t* count) const override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const override;
  AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const override;
  AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const override;
  AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
  AAX_Result GetNumberOfChanges(int32_t* changes) const override;

  AAX_Result TimerWakeup() override { return AAX_SUCCESS; }

  // The value of the host's "Master Bypass" (safe on the audio thread).
  bool IsMasterBypassed() const { return mMasterBypass->value.load(std::memory_order_relaxed) >= 0.5; }

protected:
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

  AAX_IController* Controller() const { return mController; }

  // Adds a parameter; its value starts at the default.
  void AddParameter(const char* parameterID, const char* name, double defaultNormalized);
  // The module changed a parameter: stores the value and posts it to the host.
  AAX_Result SetParameterNormalizedValue(const char* parameterID, double value);
  AAX_Result TouchParameter(const char* parameterID);
  AAX_Result ReleaseParameter(const char* parameterID);

  void IncrementChangeCounter() { mNumChanges.fetch_add(1, std::memory_order_relaxed); }

private:
  struct Parameter
  {
    std::string id;
    std::string name;
    std::atomic<double> value{0.0};
  };
  Parameter* Find(const char* parameterID) const;

  std::vector<std::unique_ptr<Parameter>> mParameters;
  Parameter* mMasterBypass = nullptr;
  AAX_IController* mController = nullptr;
  std::atomic<int32_t> mNumChanges{0};
};
