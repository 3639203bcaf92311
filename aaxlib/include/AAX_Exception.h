#pragma once
// Exceptions of the AAX library. They never cross into the host: every entry point
// catches them and answers with a result code.

#include "AAX.h"

#include <exception>
#include <string>

namespace AAX {
namespace Exception {

// Base of the library's exceptions; carries a readable text.
class Any : public std::exception
{
public:
  explicit Any(std::string what)
    : mWhat(std::move(what))
  {
  }
  const char* what() const noexcept override { return mWhat.c_str(); }

private:
  std::string mWhat;
};

// An AAX call returned a failure result.
class ResultError : public Any
{
public:
  explicit ResultError(AAX_Result result);
  AAX_Result Result() const noexcept { return mResult; }

private:
  AAX_Result mResult;
};

} // namespace Exception
} // namespace AAX

// The text that names a result: its constant's name for the known codes, else the
// number ("AAX_Result(-1234)").
std::string AAX_ResultText(AAX_Result result);

// For a catch block only: traces the exception being handled as "<where> exception
// caught: <text>" ("unknown" for one that is no std::exception) and returns the result
// it stands for: a ResultError's own result, else AAX_ERROR_UNKNOWN_EXCEPTION.
AAX_Result AAX_TraceCaughtException(const char* where) noexcept;

// Runs one call from the host (f returns an AAX_Result). An exception ends here: it is
// traced under where and answered with its result (AAX_TraceCaughtException).
template <typename F>
AAX_Result AAX_GuardedCall(const char* where, F&& f) noexcept
{
  try
  {
    return f();
  }
  catch (...)
  {
    return AAX_TraceCaughtException(where);
  }
}

// Holds the result of a sequence of AAX calls; assigning a failure traces
// "AAX_CheckedResult - throwing <name>" and throws AAX::Exception::ResultError.
class AAX_CheckedResult
{
public:
  AAX_CheckedResult() = default;
  AAX_CheckedResult& operator=(AAX_Result result);
  operator AAX_Result() const { return mResult; }

private:
  AAX_Result mResult = AAX_SUCCESS;
};
