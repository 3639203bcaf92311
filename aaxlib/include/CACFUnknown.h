#pragma once
// Reference counting of module objects, and the module's count of live objects that
// ACFCanUnloadNow reports.

#include <atomic>
#include <cstdint>

class CACFUnknown
{
public:
  CACFUnknown();
  virtual ~CACFUnknown();

  CACFUnknown(const CACFUnknown&) = delete;
  CACFUnknown& operator=(const CACFUnknown&) = delete;

  uint32_t InternalAddRef();
  // Destroys the object when the count reaches 0.
  uint32_t InternalRelease();
  uint32_t RefCount() const { return mRefCount.load(std::memory_order_relaxed); }

  // Objects constructed and not yet destroyed in this module.
  static int32_t LiveObjectCount();

private:
  std::atomic<uint32_t> mRefCount{0};
};
