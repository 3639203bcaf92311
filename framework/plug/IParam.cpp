/*
 * Defines parameters and keeps their values inside [min, max] and on the step grid: every stored,
 * defaulted, parsed or denormalised value goes through Constrain. Integer parameters reuse the
 * real definition with step 1 and the stepped flag, then retag the type. Without a display
 * function, display text uses a decimal count derived from the step.
 */
#include "plug/IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace iplug {

namespace {

// Decimals needed to show values on a grid of this step: 1 -> 0, 0.1 -> 1, 0.25 -> 2.
int PrecisionForStep(double step)
{
  if (!(step > 0.0) || step >= 1.0)
    return 0;
  int decimals = 0;
  double scaled = step;
  // The cap of 6 bounds steps such as 1/3, which never become whole however often they are
  // multiplied by ten.
  while (decimals < 6 && std::fabs(scaled - std::round(scaled)) > 1e-9)
  {
    scaled *= 10.0;
    ++decimals;
  }
  return decimals;
}

} // namespace

void IParam::DefineRealParam(const char* name, double defaultVal, double minVal, double maxVal, double step,
                             const char* label, int flags, const char* group, EParamShape shape,
                             int displayUnit, DisplayFunc displayFunc)
{
  mType = kTypeDouble;
  mName = name ? name : "";
  mLabel = label ? label : "";
  mGroup = group ? group : "";
  mMin = minVal;
  // A maximum below the minimum collapses the range to the single value minVal.
  mMax = std::max(minVal, maxVal);
  mStep = step;
  mFlags = flags;
  mShape = shape;
  mDisplayUnit = displayUnit;
  mDisplayFunc = std::move(displayFunc);
  mDisplayPrecision = PrecisionForStep(step);
  // The default is constrained only after range, step and flags are set, because Constrain reads
  // them.
  mDefault = Constrain(defaultVal);
  mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::DefineIntegerParam(const char* name, int defaultVal, int minVal, int maxVal, const char* label,
                                int flags, const char* group)
{
  DefineRealParam(name, defaultVal, minVal, maxVal, 1.0, label, flags | kFlagStepped, group, ShapeLinear,
                  kUnitCustom, nullptr);
  mType = kTypeInt;
}

double IParam::Constrain(double value) const
{
  if (IsStepped() && mStep > 0.0)
    value = std::round(value / mStep) * mStep;
  return std::clamp(value, mMin, mMax);
}

bool IParam::Set(double value)
{
  if (std::isnan(value))
    return false;
  mValue.exchange(Constrain(value), std::memory_order_relaxed);
  return true;
}

double IParam::ToNormalized(double value) const
{
  const double range = mMax - mMin;
  // A zero range (min equals max) maps every value to 0.
  if (!(range > 0.0))
    return 0.0;
  return std::clamp((value - mMin) / range, 0.0, 1.0);
}

double IParam::FromNormalized(double normalized) const
{
  // NaN passes through unchanged, so Set, reached through SetNormalized, rejects it and the value
  // stays.
  if (std::isnan(normalized))
    return normalized;
  normalized = std::clamp(normalized, 0.0, 1.0);
  return Constrain(mMin + normalized * (mMax - mMin));
}

int IParam::GetStepCount() const
{
  if (!IsStepped() || !(mStep > 0.0))
    return 0;
  // Counts intervals, not values: 0..10 with step 2 gives 5.
  return static_cast<int>(std::lround((mMax - mMin) / mStep));
}

std::string IParam::GetDisplayText(double value) const
{
  std::string text;
  if (mDisplayFunc)
  {
    mDisplayFunc(value, text);
    return text;
  }
  char buf[64];
  // Integer-like types truncate toward zero, so 2.7 shows as 2.
  if (mType == kTypeInt || mType == kTypeBool || mType == kTypeEnum)
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
  else
    std::snprintf(buf, sizeof buf, "%.*f", mDisplayPrecision, value);
  return buf;
}

bool IParam::StringToValue(const char* text, double& value) const
{
  if (!text)
    return false;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || std::isnan(v))
    return false;
  value = Constrain(v);
  return true;
}

} // namespace iplug
