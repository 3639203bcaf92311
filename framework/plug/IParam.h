#pragma once
// One plug-in parameter: its definition, its current value in its own unit, and the
// conversions hosts and editors need.

#include <atomic>
#include <functional>
#include <string>

namespace iplug {

enum EParamShape
{
  ShapeLinear = 0
};

class IParam
{
public:
  enum EParamType
  {
    kTypeNone,
    kTypeBool,
    kTypeInt,
    kTypeEnum,
    kTypeDouble
  };

  enum EFlags
  {
    kFlagsNone = 0,
    kFlagCannotAutomate = 0x1,
    kFlagStepped = 0x2,
  };

  // Display-unit code of a parameter that shows its own unit label.
  static constexpr int kUnitCustom = 21;

  using DisplayFunc = std::function<void(double value, std::string& text)>;

  IParam() = default;
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void DefineRealParam(const char* name, double defaultVal, double minVal, double maxVal, double step,
                       const char* label = "", int flags = 0, const char* group = "",
                       EParamShape shape = ShapeLinear, int displayUnit = kUnitCustom,
                       DisplayFunc displayFunc = nullptr);

  // An integer parameter: stepped, step 1.
  void DefineIntegerParam(const char* name, int defaultVal, int minVal, int maxVal, const char* label = "",
                          int flags = 0, const char* group = "");

  // The current value in the parameter's own unit.
  double Value() const { return mValue.load(std::memory_order_relaxed); }

  // Stores the constrained value. A value that is not a number is ignored: the
  // parameter keeps its current value. Returns whether the value was stored.
  bool Set(double value);
  bool SetNormalized(double normalized) { return Set(FromNormalized(normalized)); }
  void SetToDefault() { Set(mDefault); }

  double GetNormalized() const { return ToNormalized(Value()); }

  // Linear map from [min, max] to [0, 1], clamped.
  double ToNormalized(double value) const;
  // Linear map from [0, 1] to [min, max], then constrained.
  double FromNormalized(double normalized) const;

  // A stepped parameter is rounded to the nearest multiple of its step (halves away
  // from zero); then every value is clamped to [min, max].
  double Constrain(double value) const;

  // The framework's text for a value (or the current value): the number with as many
  // decimals as the step needs, without the unit label.
  std::string GetDisplayText() const { return GetDisplayText(Value()); }
  std::string GetDisplayText(double value) const;
  // Parses a text as a value in the parameter's unit; false when it holds no number.
  bool StringToValue(const char* text, double& value) const;

  const char* GetName() const { return mName.c_str(); }
  const char* GetLabel() const { return mLabel.c_str(); }
  const char* GetGroup() const { return mGroup.c_str(); }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetStep() const { return mStep; }
  double GetDefault() const { return mDefault; }
  double GetDefaultNormalized() const { return ToNormalized(mDefault); }
  int GetFlags() const { return mFlags; }
  int GetDisplayUnit() const { return mDisplayUnit; }
  EParamShape GetShape() const { return mShape; }
  EParamType Type() const { return mType; }
  bool IsStepped() const { return (mFlags & kFlagStepped) != 0; }
  bool CanAutomate() const { return (mFlags & kFlagCannotAutomate) == 0; }
  // Number of discrete steps a host shows: 0 for a continuous parameter.
  int GetStepCount() const;

private:
  std::string mName;
  std::string mLabel;
  std::string mGroup;
  EParamType mType = kTypeNone;
  EParamShape mShape = ShapeLinear;
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  int mFlags = 0;
  int mDisplayUnit = kUnitCustom;
  int mDisplayPrecision = 0;
  DisplayFunc mDisplayFunc;
  std::atomic<double> mValue{0.0};
};

} // namespace iplug
