#pragma once
// The lock a module holds around the construction of one plug-in instance: a critical
// section on Windows, a mutex elsewhere. Each module keeps its own as a function-local
// static in its create function, so it is made on first use by a thread-safe one-time
// initialisation (threads arriving meanwhile wait; a failed construction is tried again
// by the next call) and destroyed at module unload only if it was ever made.
// Usable with std::lock_guard.

#if defined(_WIN32)
#include <windows.h>
#else
#include <mutex>
#endif

namespace iplug {

class CreateLock
{
public:
#if defined(_WIN32)
  CreateLock() { InitializeCriticalSection(&mSection); }
  ~CreateLock() { DeleteCriticalSection(&mSection); }
#else
  CreateLock() = default;
  ~CreateLock() = default;
#endif

  CreateLock(const CreateLock&) = delete;
  CreateLock& operator=(const CreateLock&) = delete;

#if defined(_WIN32)
  void lock() { EnterCriticalSection(&mSection); }
  void unlock() { LeaveCriticalSection(&mSection); }

private:
  CRITICAL_SECTION mSection;
#else
  void lock() { mMutex.lock(); }
  void unlock() { mMutex.unlock(); }

private:
  std::mutex mMutex;
#endif
};

} // namespace iplug
