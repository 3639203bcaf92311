/*
 * Names result codes, builds a ResultError from a code, turns a caught exception back into a code,
 * and lets AAX_CheckedResult throw on a failing assignment.
 */
#include "AAX_Exception.h"

#include "AAX_Host.h"

#include <cstdio>

std::string AAX_ResultText(AAX_Result result)
{
  switch (result)
  {
    case AAX_SUCCESS: return "AAX_SUCCESS";
    case AAX_ERROR_NULL_OBJECT: return "AAX_ERROR_NULL_OBJECT";
    case AAX_ERROR_INVALID_CHUNK_INDEX: return "AAX_ERROR_INVALID_CHUNK_INDEX";
    case AAX_ERROR_INVALID_CHUNK_ID: return "AAX_ERROR_INVALID_CHUNK_ID";
    case AAX_ERROR_UNKNOWN_EXCEPTION: return "AAX_ERROR_UNKNOWN_EXCEPTION";
    default: break;
  }
  // 32 bytes hold the longest form, AAX_Result(-2147483648), which is 23 characters.
  char text[32];
  std::snprintf(text, sizeof text, "AAX_Result(%d)", static_cast<int>(result));
  return text;
}

namespace AAX {
namespace Exception {

ResultError::ResultError(AAX_Result result)
  : Any(AAX_ResultText(result))
  , mResult(result)
{
}

} // namespace Exception
} // namespace AAX

AAX_Result AAX_TraceCaughtException(const char* where) noexcept
{
  try
  {
    // Rethrowing the exception in flight lets the clauses below sort it; ResultError must come
    // before std::exception because it derives from it.
    throw;
  }
  catch (const AAX::Exception::ResultError& e)
  {
    AAX_Trace(AAX_eTracePriority_High, "%s exception caught: %s", where, e.what());
    return e.Result();
  }
  catch (const std::exception& e)
  {
    AAX_Trace(AAX_eTracePriority_High, "%s exception caught: %s", where, e.what());
  }
  catch (...)
  {
    AAX_Trace(AAX_eTracePriority_High, "%s exception caught: unknown", where);
  }
  return AAX_ERROR_UNKNOWN_EXCEPTION;
}

AAX_CheckedResult& AAX_CheckedResult::operator=(AAX_Result result)
{
  // The failing code is kept even though the assignment then throws.
  mResult = result;
  if (result != AAX_SUCCESS)
  {
    AAX::Exception::ResultError error(result);
    AAX_Trace(AAX_eTracePriority_High, "AAX_CheckedResult - throwing %s", error.what());
    throw error;
  }
  return *this;
}
