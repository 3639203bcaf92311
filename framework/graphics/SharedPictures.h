#pragma once
// Decoded pictures shared by every editor of the module's plug-in instances: the first
// editor to ask for a picture decodes it, later editors (of any instance, on any thread)
// get the same decoded picture. The pictures are kept while at least one instance holds
// the store (a Hold lives in each instance); when the last one goes they are freed.

#include "graphics/Raster.h"

#include <functional>
#include <memory>
#include <string>

namespace iplug {

class SharedPictures
{
public:
  // Keeps the store's pictures while it lives. Any thread.
  class Hold
  {
  public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
  };

  // The picture stored under key, decoded by decode() on first use. A picture that
  // decode() cannot give (null) is not stored: the next request tries again. While no
  // Hold lives nothing is stored. Two threads asking for the same key get one picture,
  // decoded once; different keys decode in parallel.
  static std::shared_ptr<RasterImage> Get(const std::string& key,
                                          const std::function<std::shared_ptr<RasterImage>()>& decode);

  // Number of pictures stored now.
  static size_t Count();
};

} // namespace iplug
