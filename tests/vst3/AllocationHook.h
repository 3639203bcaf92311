#pragma once
// A test host's hold on a loaded module's heap allocations, per thread: make the n-th
// allocation from now fail, count allocations and releases, and run an observer before
// each allocation.
//
// Linux: this program replaces the global operator new and delete, and the module's own
// new-expressions bind to them. Every allocation through them on the thread counts, the
// program's own included, so arm the hook around single calls into the module.
// Windows: the module carries its own C++ runtime, which takes memory from malloc and
// gives it back through free, both imported from the C library. A ModuleHook points the
// module's imports of malloc, calloc, realloc and free at this program's hooks; only the
// module's allocations count.
//
// A failing allocation makes the module's operator new throw std::bad_alloc.

#include <functional>
#include <string>

namespace allochook {

// Attaches the hook to the module that holds the given address, for the hook's life
// (on Windows its destruction restores the module's imports: destroy it before the
// module is unloaded). On Linux there is nothing to attach and it is always Ok().
class ModuleHook
{
public:
  explicit ModuleHook(const void* addressInModule);
  ~ModuleHook();
  ModuleHook(const ModuleHook&) = delete;
  ModuleHook& operator=(const ModuleHook&) = delete;

  bool Ok() const { return mOk; }
  const std::string& Error() const { return mError; }

private:
  bool mOk = false;
  std::string mError;
  void* mModule = nullptr;
};

// On this thread, while it lives: the n-th allocation from its construction on fails
// (n >= 1), once; later ones succeed.
class FailAfter
{
public:
  explicit FailAfter(long n);
  ~FailAfter();
  FailAfter(const FailAfter&) = delete;
  FailAfter& operator=(const FailAfter&) = delete;

  // The n-th allocation came and was refused.
  bool Failed() const;
};

// The allocations granted and the blocks released on this thread so far.
struct Counts
{
  long allocations = 0;
  long releases = 0;
};
Counts ThreadCounts();

// On this thread, while it lives: fn runs before every allocation (not for allocations
// that fn makes itself). fn must outlive the Observe.
class Observe
{
public:
  explicit Observe(const std::function<void()>& fn);
  ~Observe();
  Observe(const Observe&) = delete;
  Observe& operator=(const Observe&) = delete;
};

} // namespace allochook
