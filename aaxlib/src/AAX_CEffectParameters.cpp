/*
 * Implements the parameter table and the default answers to the host. Parameters live in a vector
 * of unique_ptr and are found by a linear identifier search, with Master Bypass added first, at
 * index 0. Host updates and module-side changes both clamp to 0..1 and ignore NaN, but only
 * module-side changes are posted to the controller, which is set from Initialize until
 * Uninitialize. Every chunk call answers as if there were no chunks.
 */
#include "AAX_CEffectParameters.h"

#include "AAX_Exception.h"
#include "AAX_Host.h"

#include <algorithm>
#include <cmath>
#include <cstring>

AAX_CEffectParameters::AAX_CEffectParameters()
{
  AddParameter(AAX_MASTER_BYPASS_ID, AAX_MASTER_BYPASS_ID, 0.0);
  // Each Parameter is allocated on its own, so this pointer stays valid when later AddParameter
  // calls grow the vector.
  mMasterBypass = mParameters.back().get();
}

AAX_CEffectParameters::~AAX_CEffectParameters() = default;

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller)
{
  return AAX_GuardedCall("AAX_CEffectParameters::Initialize", [&] {
    mController = controller;
    return EffectInit();
  });
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
  mController = nullptr;
  return AAX_SUCCESS;
}

AAX_CEffectParameters::Parameter* AAX_CEffectParameters::Find(const char* parameterID) const
{
  if (!parameterID)
    return nullptr;
  // Linear strcmp search: with duplicate identifiers the one added first wins, and a null
  // identifier finds nothing.
  for (const auto& p : mParameters)
    if (std::strcmp(p->id.c_str(), parameterID) == 0)
      return p.get();
  return nullptr;
}

void AAX_CEffectParameters::AddParameter(const char* parameterID, const char* name, double defaultNormalized)
{
  auto p = std::make_unique<Parameter>();
  p->id = parameterID;
  p->name = name;
  p->value.store(defaultNormalized, std::memory_order_relaxed);
  mParameters.push_back(std::move(p));
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* count) const
{
  if (!count)
    return AAX_ERROR_NULL_OBJECT;
  *count = static_cast<int32_t>(mParameters.size());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, const char** parameterID) const
{
  if (!parameterID)
    return AAX_ERROR_NULL_OBJECT;
  *parameterID = nullptr;
  // The output was cleared first, so a bad index leaves the caller with null; valid indices run
  // from 0 to count-1, and 0 is Master Bypass.
  if (index < 0 || index >= static_cast<int32_t>(mParameters.size()))
    return AAX_ERROR_NULL_OBJECT;
  *parameterID = mParameters[static_cast<size_t>(index)]->id.c_str();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterName(const char* parameterID, const char** name) const
{
  if (!name)
    return AAX_ERROR_NULL_OBJECT;
  const Parameter* p = Find(parameterID);
  *name = p ? p->name.c_str() : nullptr;
  return p ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(const char* parameterID, double* value) const
{
  const Parameter* p = Find(parameterID);
  if (!p || !value)
    return AAX_ERROR_NULL_OBJECT;
  *value = p->value.load(std::memory_order_relaxed);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(const char* parameterID, double value)
{
  Parameter* p = Find(parameterID);
  if (!p)
    return AAX_ERROR_NULL_OBJECT;
  // NaN is dropped but still answered with success; other values are clamped, so 1.7 is stored as
  // 1.0 and -0.2 as 0.0.
  if (!std::isnan(value))
    p->value.store(std::clamp(value, 0.0, 1.0), std::memory_order_relaxed);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(const char* parameterID, double value)
{
  Parameter* p = Find(parameterID);
  if (!p)
    return AAX_ERROR_NULL_OBJECT;
  if (std::isnan(value))
    return AAX_SUCCESS;
  value = std::clamp(value, 0.0, 1.0);
  p->value.store(value, std::memory_order_relaxed);
  // The clamped value, not the caller's, is posted; without a controller the change is only
  // stored.
  return mController ? mController->PostSetValueRequest(parameterID, value) : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::TouchParameter(const char* parameterID)
{
  // An unknown identifier is rejected before the host sees the gesture.
  if (!Find(parameterID))
    return AAX_ERROR_NULL_OBJECT;
  return mController ? mController->PostTouchRequest(parameterID) : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(const char* parameterID)
{
  if (!Find(parameterID))
    return AAX_ERROR_NULL_OBJECT;
  return mController ? mController->PostReleaseRequest(parameterID) : AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* count) const
{
  if (!count)
    return AAX_ERROR_NULL_OBJECT;
  *count = 0;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const
{
  (void)index;
  // Writes 0 when given a place, yet always fails, since the base has no chunks.
  if (chunkID)
    *chunkID = 0;
  return AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const
{
  (void)chunkID;
  if (size)
    *size = 0;
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const
{
  (void)chunkID;
  (void)chunk;
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk)
{
  (void)chunkID;
  (void)chunk;
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges(int32_t* changes) const
{
  if (!changes)
    return AAX_ERROR_NULL_OBJECT;
  *changes = mNumChanges.load(std::memory_order_relaxed);
  return AAX_SUCCESS;
}
