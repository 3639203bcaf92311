/*
 * Implements per-thread allocation counting, failure injection and observation. Every piece of
 * state is thread_local, so a FailAfter or Observe acts only on the thread that made it. Each
 * counted allocation path first asks Admit. On Windows those paths are hooks written into a
 * module's import slots for malloc, calloc, realloc and free, and the hooks forward to the
 * functions the slots held before. Elsewhere they are replacements of the global operator new and
 * delete. Counters rise only for granted allocations and non-null releases.
 */
#include "AllocationHook.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace allochook {

namespace {

// For FailAfter(3), the first two attempts count it down to 2 and 1. The third reaches 0 and
// fails, and from then on the countdown stays 0, so later attempts succeed.
thread_local long tCountdown = 0; // 0: off; n: the n-th allocation from now fails
thread_local bool tFailed = false;
thread_local long tAllocations = 0;
thread_local long tReleases = 0;
// Holds a pointer, not a copy, which is why fn must outlive the Observe.
thread_local const std::function<void()>* tObserver = nullptr;
thread_local bool tObserving = false;

// Runs before every allocation attempt; false when this one is to fail.
bool Admit()
{
  // tObserving blocks re-entry when the observer itself allocates. Those allocations still pass
  // through the countdown below.
  if (tObserver && !tObserving)
  {
    tObserving = true;
    (*tObserver)();
    tObserving = false;
  }
  if (tCountdown > 0 && --tCountdown == 0)
  {
    tFailed = true;
    return false;
  }
  return true;
}

} // namespace

FailAfter::FailAfter(long n)
{
  // Zero or a negative n disables failing altogether.
  tCountdown = n > 0 ? n : 0;
  tFailed = false;
}

FailAfter::~FailAfter()
{
  // Disarms the countdown but leaves tFailed as it was.
  tCountdown = 0;
}

bool FailAfter::Failed() const
{
  return tFailed;
}

Counts ThreadCounts()
{
  Counts c;
  c.allocations = tAllocations;
  c.releases = tReleases;
  return c;
}

Observe::Observe(const std::function<void()>& fn)
{
  tObserver = &fn;
}

Observe::~Observe()
{
  tObserver = nullptr;
}

#if defined(_WIN32)

namespace {

using MallocFn = void*(__cdecl*)(size_t);
using CallocFn = void*(__cdecl*)(size_t, size_t);
using ReallocFn = void*(__cdecl*)(void*, size_t);
using FreeFn = void(__cdecl*)(void*);

// The functions the hooks forward to.
MallocFn gMalloc = nullptr;
CallocFn gCalloc = nullptr;
ReallocFn gRealloc = nullptr;
FreeFn gFree = nullptr;

void* __cdecl HookMalloc(size_t size)
{
  if (!Admit())
    return nullptr;
  void* p = gMalloc(size);
  if (p)
    ++tAllocations;
  return p;
}

void* __cdecl HookCalloc(size_t count, size_t size)
{
  if (!Admit())
    return nullptr;
  void* p = gCalloc(count, size);
  if (p)
    ++tAllocations;
  return p;
}

void* __cdecl HookRealloc(void* block, size_t size)
{
  // realloc(block, 0) counts as a release and skips Admit, so an injected failure never lands on
  // it.
  if (block && size == 0)
  {
    ++tReleases;
    return gRealloc(block, size);
  }
  if (!Admit())
    return nullptr;
  void* p = gRealloc(block, size);
  // Resizing an existing block counts nothing, though Admit can still refuse it. Only
  // realloc(nullptr, n) counts as an allocation.
  if (p && !block)
    ++tAllocations;
  return p;
}

void __cdecl HookFree(void* block)
{
  if (block)
    ++tReleases;
  gFree(block);
}

struct Import
{
  const char* name;
  void* hook;
  void** original;
};

// What the module's slots held: the C library's own functions.
void* gOriginal[4] = {};

const Import kImports[] = {
  {"malloc", reinterpret_cast<void*>(&HookMalloc), &gOriginal[0]},
  {"calloc", reinterpret_cast<void*>(&HookCalloc), &gOriginal[1]},
  {"realloc", reinterpret_cast<void*>(&HookRealloc), &gOriginal[2]},
  {"free", reinterpret_cast<void*>(&HookFree), &gOriginal[3]},
};

// Makes the slot writable for the write, then restores the previous protection.
void SetSlot(ULONG_PTR* slot, ULONG_PTR value)
{
  DWORD old = 0;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  *slot = value;
  VirtualProtect(slot, sizeof *slot, old, &old);
}

// Visits the import slots of the C library's allocation functions in a loaded module:
// visit(import, slot).
template <class F>
void ForEachAllocationImport(HMODULE module, F visit)
{
  // Walks the PE headers to the import directory of the loaded image.
  auto* base = reinterpret_cast<uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress)
    return;
  for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name; ++desc)
  {
    const char* dll = reinterpret_cast<const char*>(base + desc->Name);
    // Only imports from these C library DLL names are considered.
    if (_stricmp(dll, "msvcrt.dll") != 0 && _strnicmp(dll, "api-ms-win-crt-heap", 19) != 0 &&
        _stricmp(dll, "ucrtbase.dll") != 0)
      continue;
    // Without the name table the slots cannot be matched by name, so the DLL entry is skipped.
    if (!desc->OriginalFirstThunk)
      continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots)
    {
      // Imports by ordinal carry no name and are skipped.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
        continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      for (const Import& import : kImports)
      {
        if (std::strcmp(reinterpret_cast<const char*>(byName->Name), import.name) == 0)
          visit(import, &slots->u1.Function);
      }
    }
  }
}

} // namespace

ModuleHook::ModuleHook(const void* addressInModule)
{
  HMODULE module = nullptr;
  // The refcount is left unchanged, so the hook does not keep the module loaded.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(addressInModule), &module))
  {
    mError = "no module holds the address";
    return;
  }
  // Until a slot is found the hooks call this program's own C library functions.
  gMalloc = &std::malloc;
  gCalloc = &std::calloc;
  gRealloc = &std::realloc;
  gFree = &std::free;
  ForEachAllocationImport(module, [](const Import& import, ULONG_PTR* slot) {
    // A slot that already holds a hook is not recorded as the original, so a hook never forwards
    // to itself.
    if (reinterpret_cast<void*>(*slot) != import.hook)
      *import.original = reinterpret_cast<void*>(*slot);
  });
  if (gOriginal[0])
    gMalloc = reinterpret_cast<MallocFn>(gOriginal[0]);
  if (gOriginal[1])
    gCalloc = reinterpret_cast<CallocFn>(gOriginal[1]);
  if (gOriginal[2])
    gRealloc = reinterpret_cast<ReallocFn>(gOriginal[2]);
  if (gOriginal[3])
    gFree = reinterpret_cast<FreeFn>(gOriginal[3]);
  // Without a malloc import nothing is patched and Ok() stays false.
  if (!gOriginal[0])
  {
    mError = "the module imports no malloc from the C library";
    return;
  }
  ForEachAllocationImport(module, [](const Import& import, ULONG_PTR* slot) {
    SetSlot(slot, reinterpret_cast<ULONG_PTR>(import.hook));
  });
  mModule = module;
  mOk = true;
}

ModuleHook::~ModuleHook()
{
  if (!mModule)
    return;
  // Restores only the slots whose original was recorded.
  ForEachAllocationImport(static_cast<HMODULE>(mModule), [](const Import& import, ULONG_PTR* slot) {
    if (*import.original)
      SetSlot(slot, reinterpret_cast<ULONG_PTR>(*import.original));
  });
}

#else

ModuleHook::ModuleHook(const void* addressInModule)
{
  (void)addressInModule;
  mOk = true;
}

ModuleHook::~ModuleHook() = default;

namespace {

void* Allocate(std::size_t size)
{
  if (!Admit())
    throw std::bad_alloc();
  // A zero size is raised to 1, so a null result from malloc(0) is not taken for a failure.
  if (void* p = std::malloc(size ? size : 1))
  {
    ++tAllocations;
    return p;
  }
  throw std::bad_alloc();
}

void Release(void* p) noexcept
{
  if (p)
    ++tReleases;
  std::free(p);
}

} // namespace

#endif

} // namespace allochook

#if !defined(_WIN32)
// The array forms and the sized deletes all route to the same Allocate and Release.
void* operator new(std::size_t size)
{
  return allochook::Allocate(size);
}
void* operator new[](std::size_t size)
{
  return allochook::Allocate(size);
}
void operator delete(void* p) noexcept
{
  allochook::Release(p);
}
void operator delete[](void* p) noexcept
{
  allochook::Release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
  allochook::Release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
  allochook::Release(p);
}
#endif
