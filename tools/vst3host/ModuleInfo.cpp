/*
 * Builds the moduleinfo JSON text by hand from a factory's information and class records, with
 * fixed two-space indentation and keys in a fixed order. Quoted turns each text into a JSON
 * string, SubCategories turns a bar-separated list into an array, and ModuleInfoJson writes the
 * factory block followed by one object per class. Each fixed-width field passes through FieldText,
 * so it is cut at its first zero byte or at the field's width.
 */
#include "ModuleInfo.h"

#include "HostObjects.h"

#include <cstdio>

namespace vst3host {

namespace {

// A JSON string: quotes, backslashes and control characters escaped; other bytes as
// they are (the texts are UTF-8).
std::string Quoted(const std::string& text)
{
  std::string out = "\"";
  for (const char ch : text)
  {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\')
    {
      out += '\\';
      out += ch;
    }
    else if (c < 0x20)
    {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    }
    else
    {
      out += ch;
    }
  }
  return out + "\"";
}

std::string Bool(bool v)
{
  return v ? "true" : "false";
}

// "Fx|Dynamics" as a list of its parts.
std::string SubCategories(const std::string& text)
{
  std::string list;
  size_t start = 0;
  // The <= lets the part after the last bar be read. Empty parts are dropped, so "Fx||EQ" gives
  // ["Fx", "EQ"] and an empty text gives [].
  while (start <= text.size())
  {
    size_t bar = text.find('|', start);
    if (bar == std::string::npos)
      bar = text.size();
    if (bar > start)
      list += (list.empty() ? "" : ", ") + Quoted(text.substr(start, bar - start));
    start = bar + 1;
  }
  return "[" + list + "]";
}

} // namespace

std::string ModuleInfoJson(const std::string& moduleName, const v3_factory_info& factory,
                           const std::vector<v3_class_info_2>& classes)
{
  // The factory flags of the VST3 interface: classes discardable (1), license check (2),
  // component non discardable (8), Unicode texts (16).
  const std::string vendor = FieldText(factory.vendor, sizeof factory.vendor);
  // With no classes the module version is the empty string.
  const std::string version = classes.empty() ? "" : FieldText(classes[0].version, sizeof classes[0].version);
  std::string j;
  j += "{\n";
  j += "  \"Name\": " + Quoted(moduleName) + ",\n";
  j += "  \"Version\": " + Quoted(version) + ",\n";
  j += "  \"Factory Info\": {\n";
  j += "    \"Vendor\": " + Quoted(vendor) + ",\n";
  j += "    \"URL\": " + Quoted(FieldText(factory.url, sizeof factory.url)) + ",\n";
  j += "    \"E-Mail\": " + Quoted(FieldText(factory.email, sizeof factory.email)) + ",\n";
  j += "    \"Flags\": {\n";
  // Each flag is its own bit: a flags value of 17 sets Unicode and Classes Discardable to true and
  // the other two to false.
  j += "      \"Unicode\": " + Bool(factory.flags & 16) + ",\n";
  j += "      \"Classes Discardable\": " + Bool(factory.flags & 1) + ",\n";
  j += "      \"License Check\": " + Bool(factory.flags & 2) + ",\n";
  j += "      \"Component Non Discardable\": " + Bool(factory.flags & 8) + "\n";
  j += "    }\n";
  j += "  },\n";
  j += "  \"Compatibility\": [],\n";
  j += "  \"Classes\": [";
  for (size_t i = 0; i < classes.size(); ++i)
  {
    const v3_class_info_2& c = classes[i];
    const std::string classVendor = FieldText(c.vendor, sizeof c.vendor);
    // The separator goes before every object after the first, so no trailing comma is written.
    j += i == 0 ? "\n" : ",\n";
    j += "    {\n";
    j += "      \"CID\": " + Quoted(ClassIdText(c.class_id)) + ",\n";
    j += "      \"Category\": " + Quoted(FieldText(c.category, sizeof c.category)) + ",\n";
    j += "      \"Name\": " + Quoted(FieldText(c.name, sizeof c.name)) + ",\n";
    j += "      \"Vendor\": " + Quoted(classVendor.empty() ? vendor : classVendor) + ",\n";
    j += "      \"Version\": " + Quoted(FieldText(c.version, sizeof c.version)) + ",\n";
    j += "      \"SDKVersion\": " + Quoted(FieldText(c.sdk_version, sizeof c.sdk_version)) + ",\n";
    j += "      \"Sub Categories\": " + SubCategories(FieldText(c.sub_categories, sizeof c.sub_categories)) + ",\n";
    j += "      \"Class Flags\": " + std::to_string(c.class_flags) + ",\n";
    j += "      \"Cardinality\": " + std::to_string(c.cardinality) + ",\n";
    j += "      \"Snapshots\": []\n";
    j += "    }";
  }
  // An empty class list closes on the same line and gives "Classes": [].
  j += classes.empty() ? "]\n" : "\n  ]\n";
  j += "}\n";
  return j;
}

} // namespace vst3host
