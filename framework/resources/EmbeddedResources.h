#pragma once
// The table of files embedded into a module where there are no Win32 resources.
//
// karvel_embed_resources() (cmake/EmbedResources.cmake) generates, for one module, a source
// file that embeds the files and defines GetModuleResourceTable(). The framework carries a weak
// definition that answers an empty table, so a module or program without embedded files still
// links. Both definitions are hidden: each shared object keeps its own table even when several
// modules with the framework are loaded into one process.

#include <cstddef>
#include <cstdint>

namespace iplug {

struct EmbeddedResource
{
  const char* type;
  const char* name;
  const uint8_t* begin; // the file's bytes, followed by one zero byte that is not counted
  const uint8_t* end;
};

struct EmbeddedResourceTable
{
  const EmbeddedResource* entries;
  size_t count;
};

#if !defined(_WIN32)
__attribute__((visibility("hidden"))) const EmbeddedResourceTable& GetModuleResourceTable();
#endif

} // namespace iplug
