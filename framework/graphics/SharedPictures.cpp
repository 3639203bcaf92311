#include "graphics/SharedPictures.h"

#include <map>
#include <mutex>
#include <utility>

namespace iplug {

namespace {

// One picture: decoded at most once, under its own lock, so that a second editor asking
// for it waits for the first one's decoding instead of decoding it again.
struct Slot
{
  std::mutex mutex;
  std::shared_ptr<RasterImage> image;
};

struct Store
{
  std::mutex mutex;
  int holds = 0;
  std::map<std::string, std::shared_ptr<Slot>> slots;
};

// Built at the first Hold, destroyed when the module is unloaded (after every instance,
// and with it every Hold, is gone).
Store& TheStore()
{
  static Store store;
  return store;
}

} // namespace

SharedPictures::Hold::Hold()
{
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  ++store.holds;
}

SharedPictures::Hold::~Hold()
{
  Store& store = TheStore();
  std::map<std::string, std::shared_ptr<Slot>> freed;
  {
    std::lock_guard<std::mutex> lock(store.mutex);
    if (--store.holds == 0)
      freed.swap(store.slots);
  }
  // The pictures go here, outside the lock (editors still drawing one keep it alive).
}

std::shared_ptr<RasterImage> SharedPictures::Get(const std::string& key,
                                                 const std::function<std::shared_ptr<RasterImage>()>& decode)
{
  Store& store = TheStore();
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard<std::mutex> lock(store.mutex);
    if (store.holds == 0)
      return decode();
    auto& entry = store.slots[key];
    if (!entry)
      entry = std::make_shared<Slot>();
    slot = entry;
  }
  std::lock_guard<std::mutex> lock(slot->mutex);
  if (!slot->image)
    slot->image = decode();
  return slot->image;
}

size_t SharedPictures::Count()
{
  Store& store = TheStore();
  std::lock_guard<std::mutex> lock(store.mutex);
  size_t n = 0;
  for (const auto& entry : store.slots)
  {
    std::lock_guard<std::mutex> slotLock(entry.second->mutex);
    n += entry.second->image ? 1 : 0;
  }
  return n;
}

} // namespace iplug
