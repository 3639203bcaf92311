#pragma once
// The plumbing the wrapper's COM objects share (the single-component effect, the plug-in
// factory, the editor view). Such an object hands hosts one part per interface: the
// vtable pointer a host sees, then the way back to the object. Each vtable slot holds a
// thunk that finds the object behind the part and calls its member function of the same
// name with the slot's arguments; no C++ exception leaves a thunk.

#include "vst3/Vst3Api.h"

#include <type_traits>

namespace iplug {
namespace vst3 {

// One interface part of an object of class T.
template <typename T>
struct ComPart
{
  const void* vtbl;
  T* owner;
};

// The object behind the interface pointer a host called through.
template <typename T>
inline T* Owner(void* self)
{
  return static_cast<ComPart<T>*>(self)->owner;
}

namespace detail {

template <auto Method, typename T, typename R, typename... A>
struct MethodThunk
{
  // For members that return a result code: a call that throws answers kInternalError.
  static R V3_API OrError(void* self, A... args) noexcept
  {
    static_assert(std::is_same<R, v3_result>::value, "OrError is for members returning v3_result");
    try
    {
      return (Owner<T>(self)->*Method)(args...);
    }
    catch (...)
    {
      return kInternalError;
    }
  }

  // For members that return a count, a value, a pointer or nothing: a call that throws
  // answers 0 (0.0, null).
  static R V3_API OrZero(void* self, A... args) noexcept
  {
    try
    {
      return (Owner<T>(self)->*Method)(args...);
    }
    catch (...)
    {
      return R();
    }
  }
};

} // namespace detail

// The thunks of one member function: Thunk<&Class::member>::OrError or ::OrZero.
template <auto Method>
struct Thunk;

template <typename T, typename R, typename... A, R (T::*Method)(A...)>
struct Thunk<Method> : detail::MethodThunk<Method, T, R, A...>
{
};

template <typename T, typename R, typename... A, R (T::*Method)(A...) const>
struct Thunk<Method> : detail::MethodThunk<Method, T, R, A...>
{
};

// FUnknown, common to every part of an object of class T, whose queryInterface, addRef
// and release serve all its parts.
template <typename T, typename V>
void FillUnknown(V& v)
{
  v.query_interface = Thunk<&T::queryInterface>::OrError;
  v.ref = Thunk<&T::addRef>::OrZero;
  v.unref = Thunk<&T::release>::OrZero;
}

} // namespace vst3
} // namespace iplug
