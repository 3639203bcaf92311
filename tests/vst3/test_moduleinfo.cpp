// The bundle's Contents/Resources/moduleinfo.json, which hosts read instead of loading
// the module, compared with what the module itself answers through its factory.

#include "Json.h"
#include "ModuleFixture.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

using namespace vst3test;

namespace {

// Reads the file as raw bytes; a path that cannot be opened leaves the stream failed and yields an
// empty string, which the test reports as a missing file.
std::string ReadText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Collects an object's member names into a set, so key checks ignore their order.
std::set<std::string> Names(const Json& object)
{
  return std::set<std::string>(object.names.begin(), object.names.end());
}

::testing::AssertionResult IsText(const Json& value, const std::string& want)
{
  // The type is checked first, so a value that is not a string fails on its type and its text
  // field is never compared.
  if (value.type != Json::Type::String)
    return ::testing::AssertionFailure() << "not a string (want \"" << want << "\")";
  if (value.text != want)
    return ::testing::AssertionFailure() << "\"" << value.text << "\" instead of \"" << want << "\"";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsFlag(const Json& value, bool want)
{
  // Type and value are checked together, so a number or a string fails just as the wrong boolean
  // does.
  if (value.type != Json::Type::Bool || value.boolean != want)
    return ::testing::AssertionFailure() << "not " << (want ? "true" : "false");
  return ::testing::AssertionSuccess();
}

} // namespace

TEST(Vst3ModuleInfo, TheBundleDescribesTheModuleAsItsFactoryDoes)
{
  // The bundle path comes from the macro KARVEL_VST3_BUNDLE, and the file sits at a fixed place
  // inside it.
  const std::string path = std::string(KARVEL_VST3_BUNDLE) + "/Contents/Resources/moduleinfo.json";
  const std::string text = ReadText(path);
  ASSERT_FALSE(text.empty()) << "no " << path;
  Json info;
  std::string error;
  // Any parse failure stops the test and prints the reader's own message.
  ASSERT_TRUE(Json::Parse(text, info, error)) << error;
  ASSERT_EQ(info.type, Json::Type::Object);
  // Exactly these five top-level keys are allowed: an extra or a missing key fails.
  EXPECT_EQ(Names(info), (std::set<std::string>{"Name", "Version", "Factory Info", "Compatibility", "Classes"}));

  FactoryRef f;
  v3_factory_info fi;
  // Zeroing first makes any text field the factory leaves unwritten read as empty rather than as
  // garbage.
  std::memset(&fi, 0, sizeof fi);
  ASSERT_EQ(f.api()->get_factory_info(f.get(), &fi), kOk);
  void* obj = nullptr;
  // The second factory interface gives the extended class info, which carries the version, vendor,
  // SDK version and sub-categories compared below.
  ASSERT_EQ(Query(f.get(), v3_plugin_factory_2_iid, &obj), kOk);
  auto** f2 = static_cast<v3_plugin_factory_2**>(obj);
  // There is one slot per class the factory counts, and each is filled by index through the second
  // interface.
  std::vector<v3_class_info_2> classes(static_cast<size_t>(f.api()->num_classes(f.get())));
  for (size_t i = 0; i < classes.size(); ++i)
    ASSERT_EQ(v3_cpp_obj(f2)->get_class_info_2(f2, int32_t(i), &classes[i]), kOk);
  // Query handed back a reference on the second interface, and it is released once the class infos
  // are copied out.
  Release(f2);
  // There is only one class, so classes[0] stands for the module below.
  ASSERT_EQ(classes.size(), 1u);

  // The module: the bundle's name, the version of its class.
  EXPECT_TRUE(IsText(info["Name"], "Karvel"));
  // The module's version is its single class's version, read from the first 64 characters of that
  // field.
  EXPECT_TRUE(IsText(info["Version"], FieldText(classes[0].version, 64)));

  const Json& factory = info["Factory Info"];
  EXPECT_EQ(Names(factory), (std::set<std::string>{"Vendor", "URL", "E-Mail", "Flags"}));
  const std::string vendor = FieldText(fi.vendor, sizeof fi.vendor);
  EXPECT_TRUE(IsText(factory["Vendor"], vendor));
  EXPECT_TRUE(IsText(factory["URL"], FieldText(fi.url, sizeof fi.url)));
  EXPECT_TRUE(IsText(factory["E-Mail"], FieldText(fi.email, sizeof fi.email)));
  const Json& flags = factory["Flags"];
  // There are exactly four flags, and each is one bit of the factory's flags word: a word of 17
  // makes only "Classes Discardable" and "Unicode" true.
  EXPECT_EQ(flags.names.size(), 4u);
  EXPECT_TRUE(IsFlag(flags["Classes Discardable"], fi.flags & 1));
  EXPECT_TRUE(IsFlag(flags["License Check"], fi.flags & 2));
  EXPECT_TRUE(IsFlag(flags["Component Non Discardable"], fi.flags & 8));
  EXPECT_TRUE(IsFlag(flags["Unicode"], fi.flags & 16));

  // No class replaces another.
  EXPECT_EQ(info["Compatibility"].type, Json::Type::Array);
  EXPECT_TRUE(info["Compatibility"].items.empty());

  const Json& list = info["Classes"];
  ASSERT_EQ(list.type, Json::Type::Array);
  // Entries are matched to factory classes by position, so the file must list them in factory
  // index order.
  ASSERT_EQ(list.items.size(), classes.size());
  for (size_t i = 0; i < classes.size(); ++i)
  {
    const v3_class_info_2& c = classes[i];
    const Json& entry = list.items[i];
    EXPECT_EQ(Names(entry), (std::set<std::string>{"CID", "Category", "Name", "Vendor", "Version", "SDKVersion",
                                                   "Sub Categories", "Class Flags", "Cardinality", "Snapshots"}));
    // The identifier in the text form hosts store, the same for both platforms' modules.
    EXPECT_TRUE(IsText(entry["CID"], ClassIdText(c.class_id)));
    // The text must also equal the fixed constant, which ties the factory's id and the file to one
    // value.
    EXPECT_TRUE(IsText(entry["CID"], kKarvelClassIdText));
    EXPECT_TRUE(IsText(entry["Category"], FieldText(c.category, sizeof c.category)));
    EXPECT_TRUE(IsText(entry["Name"], FieldText(c.name, sizeof c.name)));
    // The class names no vendor of its own: the factory's stands for it.
    const std::string classVendor = FieldText(c.vendor, sizeof c.vendor);
    // The expected vendor is the factory's when the class field is empty, and the class field
    // otherwise.
    EXPECT_TRUE(IsText(entry["Vendor"], classVendor.empty() ? vendor : classVendor));
    EXPECT_TRUE(IsText(entry["Version"], FieldText(c.version, sizeof c.version)));
    EXPECT_TRUE(IsText(entry["SDKVersion"], FieldText(c.sdk_version, sizeof c.sdk_version)));
    // The array parts are joined with "|" so they can be compared with the factory's single field:
    // parts "A" and "B" give "A|B".
    std::string joined;
    for (const Json& part : entry["Sub Categories"].items)
      joined += (joined.empty() ? "" : "|") + part.text;
    // There must be exactly two parts, so one unsplit string in the array fails here even when the
    // join matches.
    EXPECT_EQ(entry["Sub Categories"].items.size(), 2u);
    EXPECT_EQ(joined, FieldText(c.sub_categories, sizeof c.sub_categories));
    EXPECT_EQ(entry["Class Flags"].type, Json::Type::Number);
    // JSON numbers arrive as doubles, so the integer fields are widened before they are compared.
    EXPECT_EQ(entry["Class Flags"].number, double(c.class_flags));
    EXPECT_EQ(entry["Cardinality"].type, Json::Type::Number);
    EXPECT_EQ(entry["Cardinality"].number, double(c.cardinality));
    EXPECT_EQ(entry["Snapshots"].type, Json::Type::Array);
    EXPECT_TRUE(entry["Snapshots"].items.empty());
  }
}

TEST(Vst3ModuleInfo, TheReaderRefusesWhatIsNotStrictJson)
{
  // Each text is paired with whether the reader must accept it. The first uses nesting, an
  // exponent, a negative fraction, escapes, true and null. Each of the others breaks one rule: a
  // trailing comma in an array or an object, a leading zero, trailing text, a missing colon, a
  // duplicate key, a raw tab in a string, or an unterminated string.
  const struct
  {
    const char* text;
    bool ok;
  } cases[] = {
    {"{\"a\": [1, 2.5e3, -0.5], \"b\": {\"c\": \"x\\\"y\\u0041\"}, \"d\": true, \"e\": null}", true},
    {"{\"a\": [1, 2,]}", false},
    {"{\"a\": 1,}", false},
    {"{\"a\": 01}", false},
    {"{\"a\": 1} x", false},
    {"{\"a\" 1}", false},
    {"{\"a\": 1, \"a\": 2}", false},
    {"{\"a\": \"tab\there\"}", false},
    {"[\"open", false},
  };
  for (const auto& c : cases)
  {
    Json out;
    std::string error;
    // On a mismatch, the text and the reader's error are printed together.
    EXPECT_EQ(Json::Parse(c.text, out, error), c.ok) << c.text << ": " << error;
  }
  Json out;
  std::string error;
  ASSERT_TRUE(Json::Parse(cases[0].text, out, error));
  EXPECT_EQ(out["a"].items.size(), 3u);
  EXPECT_EQ(out["a"].items[1].number, 2500.0);
  EXPECT_EQ(out["b"]["c"].text, "x\"yA");
}
