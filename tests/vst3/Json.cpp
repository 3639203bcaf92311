/*
 * A recursive-descent parser behind Json::Parse. One Reader walks the text with a single position.
 * Value dispatches on the first non-space character to Object, Array, String, the literal words or
 * Number, and Items reads the comma-separated body that arrays and objects share. Every failure
 * goes through Fail, which keeps only the first message, so the error names the offset where
 * parsing first stopped. The Reader holds a reference to the text, which must outlive it.
 */
#include "Json.h"

#include <cstdlib>

namespace vst3test {

namespace {

class Reader
{
public:
  explicit Reader(const std::string& s)
    : mText(s)
  {
  }

  bool Document(Json& out)
  {
    // The comma operator skips trailing whitespace before the end check, so "1 " parses and "1 2"
    // fails.
    return Value(out) && (Space(), mPos == mText.size() || Fail("text after the value"));
  }

  std::string error;

private:
  // Returns false so that it can end a boolean chain.
  bool Fail(const char* what)
  {
    if (error.empty())
      error = std::string(what) + " at offset " + std::to_string(mPos);
    return false;
  }

  void Space()
  {
    while (mPos < mText.size() && (mText[mPos] == ' ' || mText[mPos] == '\t' || mText[mPos] == '\n' || mText[mPos] == '\r'))
      ++mPos;
  }

  bool Word(const char* word)
  {
    const std::string w(word);
    // Demands the exact literal: "nul" or "tru" fails as an unknown word.
    if (mText.compare(mPos, w.size(), w) != 0)
      return Fail("unknown word");
    mPos += w.size();
    return true;
  }

  bool Value(Json& out)
  {
    Space();
    if (mPos >= mText.size())
      return Fail("missing value");
    const char c = mText[mPos];
    if (c == '{')
      return Object(out);
    if (c == '[')
      return Array(out);
    if (c == '"')
    {
      out.type = Json::Type::String;
      return String(out.text);
    }
    if (c == 't' || c == 'f')
    {
      out.type = Json::Type::Bool;
      // The type and value are set before the word is checked. A misspelt word still fails the
      // whole parse.
      out.boolean = c == 't';
      return Word(c == 't' ? "true" : "false");
    }
    if (c == 'n')
      return Word("null");
    // Any other leading character is tried as a number, so "x" fails as a bad number.
    return Number(out);
  }

  bool Number(Json& out)
  {
    const size_t start = mPos;
    if (mPos < mText.size() && mText[mPos] == '-')
      ++mPos;
    auto digits = [&] {
      const size_t from = mPos;
      while (mPos < mText.size() && mText[mPos] >= '0' && mText[mPos] <= '9')
        ++mPos;
      return mPos > from;
    };
    const size_t whole = mPos;
    if (!digits())
      return Fail("bad number");
    // Rejects "01" but accepts "0" and "0.5".
    if (mText[whole] == '0' && mPos - whole > 1)
      return Fail("leading zero");
    // A dot must be followed by digits: "1." fails.
    if (mPos < mText.size() && mText[mPos] == '.' && (++mPos, !digits()))
      return Fail("bad fraction");
    if (mPos < mText.size() && (mText[mPos] == 'e' || mText[mPos] == 'E'))
    {
      ++mPos;
      if (mPos < mText.size() && (mText[mPos] == '+' || mText[mPos] == '-'))
        ++mPos;
      if (!digits())
        return Fail("bad exponent");
    }
    out.type = Json::Type::Number;
    // strtod sees only the text already checked against the number grammar.
    out.number = std::strtod(mText.substr(start, mPos - start).c_str(), nullptr);
    return true;
  }

  bool String(std::string& out)
  {
    ++mPos; // the opening quote
    for (;;)
    {
      if (mPos >= mText.size())
        return Fail("unterminated string");
      const char c = mText[mPos++];
      if (c == '"')
        return true;
      // Raw characters below 0x20 must be escaped.
      if (static_cast<unsigned char>(c) < 0x20)
        return Fail("control character in a string");
      if (c != '\\')
      {
        out += c;
        continue;
      }
      if (mPos >= mText.size())
        return Fail("unterminated escape");
      const char e = mText[mPos++];
      switch (e)
      {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
        {
          if (mPos + 4 > mText.size())
            return Fail("short \\u escape");
          char* end = nullptr;
          const std::string hex = mText.substr(mPos, 4);
          const long code = std::strtol(hex.c_str(), &end, 16);
          // strtol must consume exactly four characters: "12g4" fails.
          if (end != hex.c_str() + 4)
            return Fail("bad \\u escape");
          mPos += 4;
          if (code >= 0x80)
            return Fail("\\u escape beyond ASCII"); // not needed by these tests
          out += static_cast<char>(code);
          break;
        }
        default: return Fail("unknown escape");
      }
    }
  }

  // The items of an array or the members of an object, after the opening bracket:
  // item() reads one, then a comma or the closing bracket follows.
  template <class ReadItem>
  bool Items(char close, ReadItem item)
  {
    ++mPos;
    Space();
    // Accepts the empty forms [] and {}.
    if (mPos < mText.size() && mText[mPos] == close)
    {
      ++mPos;
      return true;
    }
    for (;;)
    {
      if (!item())
        return false;
      Space();
      if (mPos < mText.size() && mText[mPos] == ',')
      {
        ++mPos;
        continue;
      }
      if (mPos < mText.size() && mText[mPos] == close)
      {
        ++mPos;
        return true;
      }
      // "[1 2]" fails here.
      return Fail("expected a comma or the closing bracket");
    }
  }

  bool Array(Json& out)
  {
    out.type = Json::Type::Array;
    return Items(']', [&] {
      Json item;
      if (!Value(item))
        return false;
      out.items.push_back(item);
      return true;
    });
  }

  bool Object(Json& out)
  {
    out.type = Json::Type::Object;
    return Items('}', [&] {
      Space();
      std::string name;
      // Member names must be strings.
      if (mPos >= mText.size() || mText[mPos] != '"' || !String(name))
        return Fail("expected a member name");
      Space();
      if (mPos >= mText.size() || mText[mPos] != ':')
        return Fail("expected :");
      ++mPos;
      Json value;
      if (!Value(value))
        return false;
      // A duplicate is rejected only after its value has been parsed. names keeps the order of
      // first appearance.
      if (out.members.count(name))
        return Fail("repeated member name");
      out.names.push_back(name);
      out.members[name] = value;
      return true;
    });
  }

  const std::string& mText;
  size_t mPos = 0;
};

} // namespace

const Json& Json::operator[](const std::string& name) const
{
  static const Json kNone;
  const auto it = members.find(name);
  // A missing member, or any lookup on a non-object, returns a shared static null value.
  return it == members.end() ? kNone : it->second;
}

bool Json::Parse(const std::string& document, Json& out, std::string& error)
{
  Reader reader(document);
  // out is reset to Null first. error is copied even on success, when it is empty.
  out = Json();
  const bool ok = reader.Document(out);
  error = reader.error;
  return ok;
}

} // namespace vst3test
