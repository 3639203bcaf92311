// Failure paths of the AAX side under allocation failure: nothing throws into the
// host, storage is freed, the create lock is left, and the next call works.
// This program replaces the global allocation functions: an armed countdown makes the
// n-th allocation on the arming thread fail.

#include "AaxHost.h"
#include "KarvelAAX.h"

#include "AAX_Exports.h"
#include "AAX_Host.h"
#include "CACFUnknown.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <thread>

namespace {
// Counts down separately on each thread, so only allocations on the thread that armed it can fail;
// other threads, such as the one started at the end of the first test, allocate normally.
thread_local long tFailCountdown = 0; // 0: off; n: the n-th allocation from now fails
// Set when the armed allocation fired, so a caller can tell a failure it caused from a run that
// needed fewer allocations than the countdown.
thread_local bool tFailed = false;

void* Allocate(std::size_t size)
{
  // With a countdown of 3 the first two allocations pass and the third throws; the countdown then
  // sits at 0 and stays off until it is armed again.
  if (tFailCountdown > 0 && --tFailCountdown == 0)
  {
    tFailed = true;
    throw std::bad_alloc();
  }
  // A zero-byte request asks malloc for one byte, since malloc(0) may answer null, which would
  // then be taken for exhaustion.
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}

struct FailAfter
{
  explicit FailAfter(long n)
  {
    tFailCountdown = n;
    tFailed = false;
  }
  // Disarms when the scope ends, so allocations made by assertion messages after the block cannot
  // fail.
  ~FailAfter() { tFailCountdown = 0; }
};
} // namespace

// Every plain and array form goes through Allocate, so the countdown sees all allocations of the
// code under test; each delete form hands the block back to free.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace aaxhost;

class AllocFailure : public ::testing::Test
{
protected:
  void SetUp() override { AAX_SetHostServices(&services); }
  void TearDown() override { AAX_SetHostServices(nullptr); }
  HostServices services;
};

TEST_F(AllocFailure, AFailedCreationAnswersNullAndLeavesNothingBehind)
{
  const int32_t liveBefore = CACFUnknown::LiveObjectCount();
  int failures = 0;
  // Arms the n-th allocation for n = 1, 2, ... until a creation completes without the armed one
  // firing, which means every allocation point has had its turn.
  for (long n = 1; n < 100000; ++n)
  {
    AAX_IEffectParameters* instance = nullptr;
    bool failed;
    {
      FailAfter fail(n);
      instance = iplug::AaxParamsCreateProc();
      // Read inside the block, before the destructor of FailAfter disarms the countdown.
      failed = tFailed;
    }
    if (!failed)
    {
      // Every allocation of a creation has had its turn to fail.
      ASSERT_NE(instance, nullptr);
      instance->AddRef();
      // The count reaching zero shows that the last release frees the completed instance.
      EXPECT_EQ(instance->Release(), 0u);
      break;
    }
    ++failures;
    EXPECT_EQ(instance, nullptr) << "allocation " << n;
    // A failed creation must free whatever it had built, so the live-object count is back where it
    // started.
    EXPECT_EQ(CACFUnknown::LiveObjectCount(), liveBefore) << "allocation " << n;
  }
  EXPECT_GT(failures, 5);
  EXPECT_EQ(CACFUnknown::LiveObjectCount(), liveBefore);
  bool traced = false;
  for (const std::string& t : services.Traces())
    traced = traced || t.rfind("AaxParamsCreateProc exception caught: ", 0) == 0;
  EXPECT_TRUE(traced);

  // The create lock was left every time: another thread creates at once.
  AAX_IEffectParameters* other = nullptr;
  // Runs on a fresh thread, where the countdown is off; a create lock left held by an earlier
  // failure would keep this creation from returning.
  std::thread([&] { other = iplug::AaxParamsCreateProc(); }).join();
  ASSERT_NE(other, nullptr);
  other->AddRef();
  other->Release();
}

TEST_F(AllocFailure, EditorObjectCreationAnswersNull)
{
  FailAfter fail(1);
  EXPECT_EQ(iplug::AaxGuiCreateProc(), nullptr);
}

TEST_F(AllocFailure, HostCallsAnswerUnknownExceptionInsteadOfThrowing)
{
  AAX_IEffectParameters* instance = iplug::AaxParamsCreateProc();
  ASSERT_NE(instance, nullptr);
  instance->AddRef();
  Controller controller(44100.0f, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  {
    FailAfter fail(1);
    // The first allocation inside Initialize fails and the call answers the error code; the plain
    // call afterwards still succeeds.
    EXPECT_EQ(instance->Initialize(&controller), AAX_ERROR_UNKNOWN_EXCEPTION);
  }
  EXPECT_EQ(instance->Initialize(&controller), AAX_SUCCESS);

  uint32_t size = 0;
  {
    FailAfter fail(1);
    EXPECT_EQ(instance->GetChunkSize(AAX_FourCC("KRV1"), &size), AAX_ERROR_UNKNOWN_EXCEPTION);
  }
  // 52 bytes is the size of the state chunk, which GetChunkSize reports again once the restore has
  // gone through.
  Chunk chunk(52);
  {
    FailAfter fail(1);
    EXPECT_EQ(instance->GetChunk(AAX_FourCC("KRV1"), chunk.get()), AAX_ERROR_UNKNOWN_EXCEPTION);
  }
  ASSERT_EQ(instance->GetChunk(AAX_FourCC("KRV1"), chunk.get()), AAX_SUCCESS);
  {
    FailAfter fail(1);
    EXPECT_EQ(instance->SetChunk(AAX_FourCC("KRV1"), chunk.get()), AAX_ERROR_UNKNOWN_EXCEPTION);
  }
  EXPECT_EQ(instance->SetChunk(AAX_FourCC("KRV1"), chunk.get()), AAX_SUCCESS);
  EXPECT_EQ(instance->GetChunkSize(AAX_FourCC("KRV1"), &size), AAX_SUCCESS);
  EXPECT_EQ(size, 52u);
  EXPECT_EQ(instance->Release(), 0u);
}

TEST_F(AllocFailure, RegistrationAnswersUnknownException)
{
  // The same countdown scheme as the creation test, applied to the whole registration.
  for (long n = 1; n < 10000; ++n)
  {
    Collection collection;
    AAX_Result result;
    bool failed;
    {
      FailAfter fail(n);
      result = AAXRegisterPlugin(&collection);
      failed = tFailed;
    }
    if (!failed)
    {
      EXPECT_EQ(result, AAX_SUCCESS);
      break;
    }
    EXPECT_EQ(result, AAX_ERROR_UNKNOWN_EXCEPTION) << "allocation " << n;
  }
  bool traced = false;
  for (const std::string& t : services.Traces())
    traced = traced || t == "AAXRegisterPlugin exception caught: std::bad_alloc";
  EXPECT_TRUE(traced);
}

} // namespace
