/*
 * Counts the live objects across the process and gives each object an atomic reference count; the
 * release that brings the count to zero deletes the object.
 */
#include "CACFUnknown.h"

namespace {
std::atomic<int32_t> gLiveObjects{0};
}

CACFUnknown::CACFUnknown()
{
  gLiveObjects.fetch_add(1, std::memory_order_relaxed);
}

CACFUnknown::~CACFUnknown()
{
  gLiveObjects.fetch_sub(1, std::memory_order_relaxed);
}

uint32_t CACFUnknown::InternalAddRef()
{
  return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t CACFUnknown::InternalRelease()
{
  // The acq_rel order makes writes made by other owners visible before the delete.
  const uint32_t count = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0)
    delete this;
  return count;
}

int32_t CACFUnknown::LiveObjectCount()
{
  return gLiveObjects.load(std::memory_order_relaxed);
}
