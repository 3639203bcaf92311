/*
 * A test host for AAX plugin modules: it loads a shared library and resolves its ACF entry points,
 * and it lists a module's exports without running it. It also stands in for the host objects a
 * module talks to while it describes itself and while it runs. Every description call passes
 * through Recorded or RecordedNew, which ask the shared Recorder for the result, apply the call
 * only on success and log the outcome, so a test can make any chosen call fail. Objects the module
 * creates are owned by unique_ptr lists, and a pointer that did not come from those lists is
 * logged as "foreign" and otherwise ignored. RenderBlock then uses the field indices and process
 * procedure that a ComponentDescriptor collected to build one context block and run the module's
 * processing on it.
 */
#include "AaxHost.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <elf.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace aaxhost {

// Formats into a fixed 1024-byte buffer, so vsnprintf cuts longer output to 1023 characters plus
// the terminator.
std::string Format(const char* format, ...)
{
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Prints a four-character code as quoted text when all four bytes are printable ASCII and as hex
// otherwise; for example 0x41424344 gives 'ABCD' and 0x41420044 gives 0x41420044.
std::string FourCCText(uint32_t code)
{
  char c[4];
  for (int i = 0; i < 4; ++i)
  {
    // Takes the bytes from the most significant down: i = 0 takes bits 31..24. A byte of 0x80 or
    // more fails one of the two range tests whether char is signed or not.
    c[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xff);
    if (c[i] < 0x20 || c[i] > 0x7e)
      return Format("0x%08x", code);
  }
  return Format("'%c%c%c%c'", c[0], c[1], c[2], c[3]);
}

namespace {

std::string Quoted(const char* text)
{
  // A null pointer is logged as the bare word null, so it stays distinct from an empty string,
  // which is logged as "".
  return text ? "\"" + std::string(text) + "\"" : std::string("null");
}

#if defined(_WIN32)
// A path as Windows takes it: an absolute Unix path (under wine) becomes one on drive Z:.
std::string WindowsPath(const std::string& path)
{
  // Only a path that starts with '/' is changed: "/tmp/a.dll" becomes "Z:\tmp\a.dll", while
  // relative paths and paths that already have a drive letter pass through as they are.
  std::string winPath = path;
  if (!winPath.empty() && winPath[0] == '/')
  {
    winPath = "Z:" + winPath;
    for (char& ch : winPath)
      if (ch == '/')
        ch = '\\';
  }
  return winPath;
}
#endif

// Calls f(member, name) for each entry-point member of a module and its export name.
template <typename F>
void ForEachEntryPoint(Module& m, F&& f)
{
  // The same list drives Load, which resolves each name, and Unload, which nulls each member, so
  // an entry point added here is handled by both.
  f(m.RegisterPlugin, "ACFRegisterPlugin");
  f(m.RegisterComponent, "ACFRegisterComponent");
  f(m.GetClassFactory, "ACFGetClassFactory");
  f(m.CanUnloadNow, "ACFCanUnloadNow");
  f(m.Startup, "ACFStartup");
  f(m.Shutdown, "ACFShutdown");
  f(m.GetSDKVersion, "ACFGetSDKVersion");
}

} // namespace

// ---------------------------------------------------------------------------------
// Module

Module::~Module()
{
  // Releases the library and clears the entry points if a load is still held.
  Unload();
}

bool Module::Load(const std::string& path)
{
  // A second Load first releases the previous library and nulls its entry points, so no old
  // addresses remain if this load fails.
  Unload();
#if defined(_WIN32)
  const std::string winPath = WindowsPath(path);
  HMODULE handle = LoadLibraryA(winPath.c_str());
  if (!handle)
  {
    mError = Format("LoadLibrary failed (%lu): %s", static_cast<unsigned long>(GetLastError()), winPath.c_str());
    return false;
  }
  mHandle = handle;
  auto find = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(handle, name)); };
#else
  // RTLD_NOW resolves every undefined symbol now, so a missing dependency makes dlopen fail here
  // instead of at the first call. RTLD_LOCAL keeps the module's symbols from resolving those of
  // libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
  {
    const char* e = dlerror();
    mError = e ? e : "dlopen failed";
    return false;
  }
  mHandle = handle;
  auto find = [&](const char* name) { return dlsym(handle, name); };
#endif
  // Every name is looked up even after a miss, so mError lists all the missing names, e.g.
  // "missing ACFStartup, missing ACFShutdown".
  bool complete = true;
  auto resolve = [&](auto& proc, const char* name) {
    void* address = find(name);
    if (!address)
    {
      mError += std::string(mError.empty() ? "" : ", ") + "missing " + name;
      complete = false;
    }
    // The member is assigned even when the lookup found nothing, leaving it null in that case.
    proc = reinterpret_cast<std::remove_reference_t<decltype(proc)>>(address);
  };
  ForEachEntryPoint(*this, resolve);
  // One missing entry point makes the whole load fail: the library is closed and all members are
  // nulled before false is returned.
  if (!complete)
    Unload();
  return complete;
}

void Module::Unload()
{
  // Does nothing when no library is held, so Unload after a failed Load or a second Unload is
  // harmless.
  if (!mHandle)
    return;
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(mHandle));
#else
  dlclose(mHandle);
#endif
  mHandle = nullptr;
  // Members are nulled after the library is closed, because their addresses pointed into the code
  // that was just released.
  ForEachEntryPoint(*this, [](auto& proc, const char*) { proc = nullptr; });
}

// On failure it returns an empty list and, when error is given, the reason. An empty list with no
// error means the module was read but exported no names.
std::vector<std::string> ExportedSymbols(const std::string& path, std::string* error)
{
  std::vector<std::string> names;
  auto fail = [&](const char* why) {
    if (error)
      *error = why;
    return std::vector<std::string>{};
  };
#if defined(_WIN32)
  const std::string winPath = WindowsPath(path);
  // Mapped as data: the export directory is read without running the module.
  HMODULE handle = LoadLibraryExA(winPath.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!handle)
    return fail("cannot map the module");
  // A module mapped as an image resource has flag bits in the lowest two bits of its handle;
  // clearing them gives the address where the image starts.
  const auto* base = reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(handle) & ~uintptr_t(3));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // A zero RVA means there is no export directory, and the result is then empty.
  if (dir.VirtualAddress != 0)
  {
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    // Only exports with a name are listed; exports that have only an ordinal do not appear.
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
      names.emplace_back(reinterpret_cast<const char*>(base + nameRvas[i]));
  }
  FreeLibrary(handle);
#else
  std::ifstream file(path, std::ios::binary);
  // Reads the whole file into memory. A file that cannot be opened gives zero bytes and is
  // reported as "not an ELF file".
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < sizeof(Elf64_Ehdr))
    return fail("not an ELF file");
  Elf64_Ehdr eh;
  std::memcpy(&eh, bytes.data(), sizeof eh);
  // Only 64-bit ELF files are accepted; a 32-bit file is refused.
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
    return fail("not a 64-bit ELF file");
  // Section header i is copied from e_shoff + i * e_shentsize; memcpy avoids any alignment
  // requirement on the byte buffer.
  auto section = [&](size_t i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, bytes.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
    return sh;
  };
  for (size_t i = 0; i < eh.e_shnum; ++i)
  {
    const Elf64_Shdr sh = section(i);
    // Only the dynamic symbol table, the one the loader resolves against, is read; a static symbol
    // table is skipped.
    if (sh.sh_type != SHT_DYNSYM)
      continue;
    const Elf64_Shdr strings = section(sh.sh_link);
    // Starts at sh_entsize to skip entry 0, which ELF reserves as the null symbol; the condition
    // stops before any partial entry at the end.
    for (size_t off = sh.sh_entsize; off + sizeof(Elf64_Sym) <= sh.sh_size; off += sh.sh_entsize)
    {
      Elf64_Sym sym;
      std::memcpy(&sym, bytes.data() + sh.sh_offset + off, sizeof sym);
      const int binding = ELF64_ST_BIND(sym.st_info);
      // Keeps symbols defined in the module with global or weak binding; undefined imports and
      // local symbols are skipped.
      if (sym.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
        continue;
      // The name is the NUL-terminated string at st_name within the linked string table section.
      names.emplace_back(bytes.data() + strings.sh_offset + sym.st_name);
    }
  }
#endif
  return names;
}

// ---------------------------------------------------------------------------------
// Host services

AAX_Result HostServices::HandleAssertFailure(const char* file, int32_t line, const char* condition, int32_t flags)
{
  // The mutex lets calls from several threads append while Reports and Traces copy out a
  // consistent snapshot.
  std::lock_guard<std::mutex> lock(mMutex);
  mReports.push_back({file ? file : "", line, condition ? condition : "", flags});
  return AAX_SUCCESS;
}

// The priority is ignored. onTrace is called after the lock is released, so the callback can call
// Traces or Clear without deadlocking on the non-recursive mutex.
AAX_Result HostServices::Trace(int32_t priority, const char* message)
{
  (void)priority;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mTraces.emplace_back(message ? message : "");
  }
  if (onTrace)
    onTrace(message ? message : "");
  return AAX_SUCCESS;
}

std::vector<AssertReport> HostServices::Reports() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  // Returns a copy, so the caller can iterate while the module keeps reporting.
  return mReports;
}

std::vector<std::string> HostServices::Traces() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mTraces;
}

void HostServices::Clear()
{
  std::lock_guard<std::mutex> lock(mMutex);
  mReports.clear();
  mTraces.clear();
}

// ---------------------------------------------------------------------------------
// Recorder

AAX_Result Recorder::Call(const std::string& call, const std::string& args)
{
  // Counts the call by kind, logs it, and returns the result of the first rule that matches;
  // without a match the call succeeds. The log line is added before the rules are checked, so
  // failed calls appear in the log too.
  std::lock_guard<std::mutex> lock(mMutex);
  // The call's kind ("effect.AddName") is its name without the object's number.
  std::string kind = call;
  const size_t dot = kind.find('.');
  if (dot != std::string::npos)
  {
    size_t digits = dot;
    // Only the digits just before the first dot are removed: in "effect12.AddName" the dot is at
    // 8, digits steps back to 6, and erase(6, 2) leaves "effect.AddName"; "collection.AddEffect"
    // has no digits and stays as it is.
    while (digits > 0 && kind[digits - 1] >= '0' && kind[digits - 1] <= '9')
      --digits;
    kind.erase(digits, dot - digits);
  }
  // count is the 1-based position of this call among the calls of its kind, so the third
  // "effect.AddName" has count 3 whatever object made it.
  int count = 0;
  bool found = false;
  for (auto& c : mCounts)
    if (c.first == kind)
    {
      count = ++c.second;
      found = true;
    }
  if (!found)
  {
    mCounts.emplace_back(kind, 1);
    count = 1;
  }
  mLog.push_back(call + "(" + args + ")");
  // A rule with occurrence 0 matches every call of its kind; any other value matches only that
  // numbered call. Rules are checked in list order.
  for (const FailRule& rule : rules)
    if (rule.call == kind && (rule.occurrence == 0 || rule.occurrence == count))
      return rule.result;
  return AAX_SUCCESS;
}

// Adds " -> text" to the most recent log line; with an empty log nothing happens.
void Recorder::Result(const std::string& text)
{
  std::lock_guard<std::mutex> lock(mMutex);
  if (!mLog.empty())
    mLog.back() += " -> " + text;
}

// Numbers objects separately per kind, starting at 1: "effect1", then "effect2". These are the
// digits that Call strips to find a call's kind.
std::string Recorder::NewName(const std::string& kind)
{
  std::lock_guard<std::mutex> lock(mMutex);
  for (auto& o : mObjects)
    if (o.first == kind)
      return kind + std::to_string(++o.second);
  mObjects.emplace_back(kind, 1);
  return kind + "1";
}

std::vector<std::string> Recorder::Log() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mLog;
}

namespace {

// Records one call and, when it is to succeed, applies it; the result is recorded too.
template <typename Apply>
AAX_Result Recorded(Recorder& r, const std::string& call, const std::string& args, Apply&& apply)
{
  // apply runs only on AAX_SUCCESS, so a failure set by a rule leaves the descriptor unchanged
  // while the module sees the failure code; the code is logged as its number.
  const AAX_Result result = r.Call(call, args);
  if (result == AAX_SUCCESS)
    apply();
  r.Result(std::to_string(result));
  return result;
}

// Records one call that makes an object of class T (named after kind and its number)
// and keeps the object in list; null when the call is to fail.
template <typename T>
T* RecordedNew(Recorder& r, const std::string& call, const char* kind, std::vector<std::unique_ptr<T>>& list)
{
  // A failure is logged as "-> null". Otherwise the object is built with the recorder and a new
  // name, and the list owns it; vector growth moves the unique_ptrs but not the objects, so the
  // returned pointer stays valid while the list lives.
  if (r.Call(call, "") != AAX_SUCCESS)
  {
    r.Result("null");
    return nullptr;
  }
  list.push_back(std::make_unique<T>(r, r.NewName(kind)));
  r.Result(list.back()->Name());
  return list.back().get();
}

// The object of the list that p points to, or null when p is not one of them.
template <typename T, typename P>
T* Ours(const std::vector<std::unique_ptr<T>>& list, const P* p)
{
  // Finds objects by address; a pointer the list does not own gives null, which the callers log as
  // "foreign".
  for (const auto& item : list)
    if (item.get() == p)
      return item.get();
  return nullptr;
}

// The procedure of a kind the module added, or null.
void* ProcOfKind(const std::vector<std::pair<void*, int32_t>>& procs, int32_t kind)
{
  // When the module added the same kind more than once, the first procedure wins.
  for (const auto& p : procs)
    if (p.second == kind)
      return p.first;
  return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------
// Description side

AAX_Result PropertyMap::AddProperty(int32_t property, AAX_CPropertyValue value)
{
  // The property is logged in decimal and its value as eight hex digits.
  return Recorded(mRecorder, mName + ".AddProperty", Format("%d, 0x%08x", property, value),
                  [&] { properties.emplace_back(property, value); });
}

AAX_Result ComponentDescriptor::AddField(const char* operation, AAX_CFieldIndex field, AAX_CFieldIndex& slot)
{
  // Shared by the single-slot adds: a later add with the same operation overwrites the slot, and
  // only the field number is logged.
  return Recorded(mRecorder, mName + "." + operation, std::to_string(field), [&] { slot = field; });
}

AAX_Result ComponentDescriptor::AddAudioIn(AAX_CFieldIndex field)
{
  return AddField("AddAudioIn", field, audioIn);
}

AAX_Result ComponentDescriptor::AddAudioOut(AAX_CFieldIndex field)
{
  return AddField("AddAudioOut", field, audioOut);
}

AAX_Result ComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex field)
{
  return AddField("AddAudioBufferLength", field, bufferLength);
}

AAX_Result ComponentDescriptor::AddInstancePointer(AAX_CFieldIndex field)
{
  return AddField("AddInstancePointer", field, instance);
}

AAX_Result ComponentDescriptor::AddSideChainIn(AAX_CFieldIndex field)
{
  return AddField("AddSideChainIn", field, sideChainIn);
}

AAX_Result ComponentDescriptor::AddAuxOutputStem(AAX_CFieldIndex field, int32_t stemFormat, const char* name)
{
  return Recorded(mRecorder, mName + ".AddAuxOutputStem",
                  Format("%d, 0x%08x, %s", field, static_cast<uint32_t>(stemFormat), Quoted(name).c_str()),
                  [&] { auxStems.push_back({field, stemFormat, name ? name : ""}); });
}

AAX_Result ComponentDescriptor::AddMIDINode(AAX_CFieldIndex field, int32_t nodeType, const char* name, uint32_t channelMask)
{
  return Recorded(mRecorder, mName + ".AddMIDINode",
                  Format("%d, %d, %s, 0x%x", field, nodeType, Quoted(name).c_str(), channelMask),
                  [&] { midiNodes.push_back({field, nodeType, name ? name : "", channelMask}); });
}

AAX_IPropertyMap* ComponentDescriptor::NewPropertyMap()
{
  return RecordedNew(mRecorder, mName + ".NewPropertyMap", "properties", propertyMaps);
}

AAX_Result ComponentDescriptor::AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties)
{
  // A property map that this component did not create is stored as null, and Property then returns
  // -1 for every property.
  PropertyMap* map = Ours(propertyMaps, properties);
  return Recorded(mRecorder, mName + ".AddProcessProc_Native",
                  Format("%s, %s", proc ? "proc" : "null", map ? map->Name().c_str() : "foreign"), [&] {
                    processProc = proc;
                    processProperties = map;
                  });
}

int64_t ComponentDescriptor::Property(int32_t property) const
{
  // Returns -1 when no process procedure was added or the property is not in its map; if a
  // property was added twice, the first value wins.
  if (!processProperties)
    return -1;
  for (const auto& p : processProperties->properties)
    if (p.first == property)
      return p.second;
  return -1;
}

AAX_IComponentDescriptor* EffectDescriptor::NewComponentDescriptor()
{
  return RecordedNew(mRecorder, mName + ".NewComponentDescriptor", "component", created);
}

AAX_Result EffectDescriptor::AddComponent(AAX_IComponentDescriptor* component)
{
  ComponentDescriptor* ours = Ours(created, component);
  // A foreign component is still logged, and its result still follows the rules, but nothing is
  // added to components.
  return Recorded(mRecorder, mName + ".AddComponent", ours ? ours->Name() : "foreign", [&] {
    if (ours)
      components.push_back(ours);
  });
}

AAX_Result EffectDescriptor::AddName(const char* name)
{
  return Recorded(mRecorder, mName + ".AddName", Quoted(name), [&] { names.emplace_back(name ? name : ""); });
}

AAX_Result EffectDescriptor::AddCategory(uint32_t category)
{
  return Recorded(mRecorder, mName + ".AddCategory", std::to_string(category), [&] { categories.push_back(category); });
}

AAX_Result EffectDescriptor::AddResourceInfo(int32_t resourceType, const char* info)
{
  // Only logged; the resource info is not stored.
  return Recorded(mRecorder, mName + ".AddResourceInfo", Format("%d, %s", resourceType, Quoted(info).c_str()), [] {});
}

AAX_Result EffectDescriptor::AddProcPtr(void* proc, int32_t kind)
{
  return Recorded(mRecorder, mName + ".AddProcPtr", Format("%s, %d", proc ? "proc" : "null", kind),
                  [&] { procs.emplace_back(proc, kind); });
}

AAX_CreateEffectParametersProc EffectDescriptor::ParamsProc() const
{
  // Null when the module added no procedure of this kind.
  return reinterpret_cast<AAX_CreateEffectParametersProc>(ProcOfKind(procs, AAX_eProcPtrKind_EffectParameters));
}

AAX_CreateEffectGUIProc EffectDescriptor::GuiProc() const
{
  return reinterpret_cast<AAX_CreateEffectGUIProc>(ProcOfKind(procs, AAX_eProcPtrKind_EffectGUI));
}

AAX_IEffectDescriptor* Collection::NewDescriptor()
{
  return RecordedNew(recorder, "collection.NewDescriptor", "effect", created);
}

AAX_Result Collection::AddEffect(const char* effectID, AAX_IEffectDescriptor* effect)
{
  EffectDescriptor* ours = Ours(created, effect);
  return Recorded(recorder, "collection.AddEffect",
                  Format("%s, %s", Quoted(effectID).c_str(), ours ? ours->Name().c_str() : "foreign"), [&] {
                    if (ours)
                      effects.emplace_back(effectID ? effectID : "", ours);
                  });
}

AAX_Result Collection::SetManufacturerName(const char* name)
{
  return Recorded(recorder, "collection.SetManufacturerName", Quoted(name),
                  [&] { manufacturerName = name ? name : ""; });
}

AAX_Result Collection::AddPackageName(const char* name)
{
  return Recorded(recorder, "collection.AddPackageName", Quoted(name), [&] { packageNames.emplace_back(name ? name : ""); });
}

AAX_Result Collection::SetPackageVersion(uint32_t version)
{
  return Recorded(recorder, "collection.SetPackageVersion", Format("0x%08x", version), [&] { packageVersion = version; });
}

// ---------------------------------------------------------------------------------
// Instance side

AAX_Result Controller::GetSampleRate(float* rate) const
{
  // A test sets sampleRateResult to make this call fail; *rate is then left untouched.
  if (sampleRateResult != AAX_SUCCESS)
    return sampleRateResult;
  *rate = sampleRate;
  return AAX_SUCCESS;
}

AAX_Result Controller::GetInputStemFormat(int32_t* stemFormat) const
{
  *stemFormat = inputStemFormat;
  return AAX_SUCCESS;
}

AAX_Result Controller::GetOutputStemFormat(int32_t* stemFormat) const
{
  *stemFormat = outputStemFormat;
  return AAX_SUCCESS;
}

AAX_Result Controller::PostTouchRequest(const char* parameterID)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mPosts.push_back("touch " + std::string(parameterID ? parameterID : "null"));
  return AAX_SUCCESS;
}

AAX_Result Controller::PostSetValueRequest(const char* parameterID, double normalizedValue)
{
  std::lock_guard<std::mutex> lock(mMutex);
  // %.17g prints enough significant digits to give back the exact double value.
  mPosts.push_back(Format("set %s %.17g", parameterID ? parameterID : "null", normalizedValue));
  return AAX_SUCCESS;
}

AAX_Result Controller::PostReleaseRequest(const char* parameterID)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mPosts.push_back("release " + std::string(parameterID ? parameterID : "null"));
  return AAX_SUCCESS;
}

std::vector<std::string> Controller::Posts() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mPosts;
}

AAX_Result ViewContainer::SetViewSize(int32_t width, int32_t height)
{
  sizes.emplace_back(width, height);
  return AAX_SUCCESS;
}

namespace {

// Marks the bytes of a buffer from `used` on as out of bounds for AddressSanitizer while
// it lives (nothing without it).
class PoisonedTail
{
public:
  // The tail starts at byte used and runs to the end of the buffer; used must not exceed size, or
  // the unsigned subtraction wraps.
  PoisonedTail(void* buffer, size_t size, size_t used)
    : mTail(static_cast<char*>(buffer) + used)
    , mSize(size - used)
  {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(mTail, mSize);
#endif
  }
  ~PoisonedTail()
  {
#if defined(__SANITIZE_ADDRESS__)
    // The tail is unpoisoned before the stack frame is reused; otherwise later stack use in the
    // same region would be reported as out of bounds.
    ASAN_UNPOISON_MEMORY_REGION(mTail, mSize);
#endif
  }
  PoisonedTail(const PoisonedTail&) = delete;
  PoisonedTail& operator=(const PoisonedTail&) = delete;

private:
  char* mTail;
  size_t mSize;
};

} // namespace

// Builds one context block, an array of pointers indexed by field number, and runs the component's
// process procedure on it. Fields the component did not describe stay null. The component must
// have a process procedure from a successful AddProcessProc_Native.
void RenderBlock(const ComponentDescriptor& component, AAX_IEffectParameters* instance, float* const* inputs,
                 float* const* outputs, int32_t nFrames)
{
  // The context block and the node buffers live on the stack: like a host's audio
  // thread, a render allocates nothing (tests count the module's own allocations).
  constexpr size_t kMaxFields = 256;
  constexpr size_t kMaxNodes = 32;
  // Undescribed fields hold negative indices, so with no fields and no nodes last is -1 and the
  // whole fields array is poisoned.
  AAX_CFieldIndex last = std::max({component.audioIn, component.audioOut, component.bufferLength, component.instance,
                                   component.sideChainIn});
  for (const auto& node : component.midiNodes)
    last = std::max(last, node.field);
  for (const auto& stem : component.auxStems)
    last = std::max(last, stem.field);
  // Aborts rather than let the writes below go beyond the fixed stack arrays: at most 256 fields
  // and 32 MIDI nodes.
  if (last >= static_cast<AAX_CFieldIndex>(kMaxFields) || component.midiNodes.size() > kMaxNodes)
  {
    std::fprintf(stderr, "RenderBlock: a context of %d fields and %d nodes is more than the host has room for\n",
                 static_cast<int>(last + 1), static_cast<int>(component.midiNodes.size()));
    std::abort();
  }
  void* fields[kMaxFields] = {};
  // Nodes the host does not drive get an empty buffer of their own.
  uint64_t nodeStorage[kMaxNodes * 8] = {};
  // Under AddressSanitizer the room beyond the described fields and nodes is out of
  // bounds, as it would be in buffers of their exact size.
  PoisonedTail poisonFields(fields, sizeof fields, sizeof(void*) * static_cast<size_t>(last + 1));
  // Each MIDI node gets 8 uint64 values, 64 bytes, of zeroed storage; with one node, everything
  // after the first 64 bytes is poisoned.
  PoisonedTail poisonNodes(nodeStorage, sizeof nodeStorage, sizeof(uint64_t) * 8 * component.midiNodes.size());
  // The node buffers are set before the audio fields, so an audio field that shares a node's index
  // overwrites that node's pointer.
  for (size_t i = 0; i < component.midiNodes.size(); ++i)
    fields[static_cast<size_t>(component.midiNodes[i].field)] = &nodeStorage[i * 8];
  // The module gets a pointer to this local copy, so a change it makes does not reach nFrames.
  int32_t frames = nFrames;
  if (component.audioIn >= 0)
    fields[static_cast<size_t>(component.audioIn)] = const_cast<float**>(inputs);
  if (component.audioOut >= 0)
    fields[static_cast<size_t>(component.audioOut)] = const_cast<float**>(outputs);
  if (component.bufferLength >= 0)
    fields[static_cast<size_t>(component.bufferLength)] = &frames;
  if (component.instance >= 0)
    fields[static_cast<size_t>(component.instance)] = instance;
  // One context between begin and end, so a render runs exactly one instance.
  void* const contexts[1] = {fields};
  component.processProc(contexts, contexts + 1);
}

// Allocates the header plus the payload (a negative size counts as 0) plus 8 spare bytes, all
// zeroed; fSize keeps the size exactly as passed, so a negative value is stored there even though
// the buffer has no payload.
Chunk::Chunk(int32_t size)
  : bytes(static_cast<size_t>(AAX_ChunkHeaderSize() + std::max(size, 0) + 8), 0)
{
  get()->fSize = size;
}

} // namespace aaxhost
