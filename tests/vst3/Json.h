#pragma once
// A strict JSON reader for the tests (RFC 8259: no comments, no trailing commas).

#include <map>
#include <string>
#include <vector>

namespace vst3test {

struct Json
{
  enum class Type
  {
    Null,
    Bool,
    Number,
    String,
    Array,
    Object
  };
  Type type = Type::Null;
  bool boolean = false;
  double number = 0.0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;
  // Member names in the order they appear.
  std::vector<std::string> names;

  // The member of an object; a null value when there is none.
  const Json& operator[](const std::string& name) const;

  // Parses a whole document; false with a message naming the offset on any error.
  static bool Parse(const std::string& document, Json& out, std::string& error);
};

} // namespace vst3test
