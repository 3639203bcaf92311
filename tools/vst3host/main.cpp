// vst3host: a command-line VST3 host. It loads a bundle through its exported entry
// points and talks to the plug-in only through the VST3 interfaces.
//
//   vst3host info BUNDLE
//   vst3host moduleinfo BUNDLE [OUT.json]
//   vst3host process BUNDLE IN.wav OUT.wav [--set NAME=VALUE ...] [--automation FILE]
//            [--block N] [--rate R] [--precision 32|64] [--save-state F] [--load-state F]

#include "AudioFile.h"
#include "BlockBuffers.h"
#include "HostModule.h"
#include "HostObjects.h"
#include "HostPlugin.h"
#include "ModuleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace vst3host;

namespace {

// Bad command lines exit with 2, while the commands return 1 when they fail.
int Usage()
{
  std::fprintf(stderr,
               "usage: vst3host info BUNDLE\n"
               "       vst3host moduleinfo BUNDLE [OUT.json]   (the bundle's moduleinfo.json; stdout without OUT)\n"
               "       vst3host process BUNDLE IN.wav OUT.wav [--set NAME=VALUE ...] [--automation FILE]\n"
               "                [--block N] [--rate R] [--precision 32|64] [--save-state F] [--load-state F]\n"
               "An automation file holds lines \"FRAME NAME VALUE\" (FRAME a sample position within the\n"
               "input, or seconds with the suffix s; NAME a parameter title or identifier; VALUE as for --set).\n");
  return 2;
}

// Holds a loaded module and its factory. The destructor releases the factory before unloading the
// module that holds its code. Objects declared after a LoadedFactory are destroyed before it, so a
// plug-in declared later is gone before the module unloads.
struct LoadedFactory
{
  HostModule module;
  v3_plugin_factory** factory = nullptr;
  ~LoadedFactory()
  {
    if (factory)
      Release(factory);
    factory = nullptr;
    module.Unload();
  }
};

bool OpenFactory(const std::string& bundle, LoadedFactory& lf)
{
  if (!lf.module.Load(bundle))
  {
    std::fprintf(stderr, "vst3host: %s\n", lf.module.Error().c_str());
    return false;
  }
  // Loading can succeed while the module still exposes no factory, so this is checked separately.
  lf.factory = lf.module.GetFactory();
  if (!lf.factory)
  {
    std::fprintf(stderr, "vst3host: %s has no plug-in factory\n", lf.module.BinaryPath().c_str());
    return false;
  }
  return true;
}

// Class records of the factory, in its extended form where it has one.
std::vector<v3_class_info_2> Classes(v3_plugin_factory** factory)
{
  std::vector<v3_class_info_2> classes;
  void* obj = nullptr;
  v3_plugin_factory_2** f2 = nullptr;
  // The second factory interface is optional; when it is present, its extended class records are
  // used.
  if (Query(factory, v3_plugin_factory_2_iid, &obj) == kOk && obj)
    f2 = static_cast<v3_plugin_factory_2**>(obj);
  const int32_t n = Api<v3_plugin_factory>(factory)->num_classes(factory);
  for (int32_t i = 0; i < n; ++i)
  {
    v3_class_info_2 info;
    std::memset(&info, 0, sizeof info);
    // The extended record is tried first for each class. The fallback copies only the id,
    // cardinality, category and name, and the memset leaves the remaining fields empty, so vendor
    // and version come out as empty text.
    if (f2 && v3_cpp_obj(f2)->get_class_info_2(f2, i, &info) == kOk)
    {
      classes.push_back(info);
      continue;
    }
    v3_class_info basic;
    std::memset(&basic, 0, sizeof basic);
    // A class whose basic info also fails is left out of the list.
    if (Api<v3_plugin_factory>(factory)->get_class_info(factory, i, &basic) != kOk)
      continue;
    std::memcpy(info.class_id, basic.class_id, sizeof info.class_id);
    info.cardinality = basic.cardinality;
    std::memcpy(info.category, basic.category, sizeof info.category);
    std::memcpy(info.name, basic.name, sizeof info.name);
    classes.push_back(info);
  }
  // The extra interface reference is released; the factory reference stays with the caller.
  if (f2)
    Release(f2);
  return classes;
}

bool IsAudioModule(const v3_class_info_2& c)
{
  // Only classes of this category are instantiated, by both info and process.
  return FieldText(c.category, sizeof c.category) == "Audio Module Class";
}

std::string FlagsText(int32_t flags)
{
  std::string s;
  // Names are joined with commas, so automate plus bypass gives "automate,bypass"; a flags value
  // with none of these bits gives "-".
  auto add = [&](const char* t) { s += s.empty() ? t : std::string(",") + t; };
  if (flags & V3_PARAM_CAN_AUTOMATE)
    add("automate");
  if (flags & V3_PARAM_READ_ONLY)
    add("read-only");
  if (flags & V3_PARAM_IS_LIST)
    add("list");
  if (flags & V3_PARAM_IS_HIDDEN)
    add("hidden");
  if (flags & V3_PARAM_IS_BYPASS)
    add("bypass");
  return s.empty() ? "-" : s;
}

void PrintBuses(HostPlugin& plug)
{
  // Walks each direction and each media type through the ranges their enum values span, and lists
  // every bus of each combination.
  for (int dir = V3_INPUT; dir <= V3_OUTPUT; ++dir)
  {
    for (int type = V3_AUDIO; type <= V3_EVENT; ++type)
    {
      const int32_t n = plug.Comp()->get_bus_count(plug.component, type, dir);
      for (int32_t b = 0; b < n; ++b)
      {
        v3_bus_info info;
        std::memset(&info, 0, sizeof info);
        if (plug.Comp()->get_bus_info(plug.component, type, dir, b, &info) != kOk)
          continue;
        std::printf("  bus: %s %s %d \"%s\" channels %d%s%s\n", type == V3_AUDIO ? "audio" : "event",
                    dir == V3_INPUT ? "input" : "output", b, FromUtf16(info.bus_name, 128).c_str(),
                    info.channel_count, info.bus_type == V3_MAIN ? " main" : " aux",
                    (info.flags & V3_DEFAULT_ACTIVE) ? " default-active" : "");
      }
    }
  }
}

int CommandInfo(const std::string& bundle)
{
  LoadedFactory lf;
  if (!OpenFactory(bundle, lf))
    return 1;
  v3_factory_info fi;
  std::memset(&fi, 0, sizeof fi);
  // The result is not checked; if the call fails, the memset leaves the fields empty and they
  // print as blank.
  Api<v3_plugin_factory>(lf.factory)->get_factory_info(lf.factory, &fi);
  std::printf("module: %s\n", lf.module.BinaryPath().c_str());
  std::printf("vendor: %s\nurl: %s\ne-mail: %s\nfactory flags: %d\n", FieldText(fi.vendor, 64).c_str(),
              FieldText(fi.url, 256).c_str(), FieldText(fi.email, 128).c_str(), fi.flags);
  const std::vector<v3_class_info_2> classes = Classes(lf.factory);
  std::printf("classes: %zu\n", classes.size());
  for (const v3_class_info_2& c : classes)
  {
    std::printf("class: \"%s\" id %s\n", FieldText(c.name, 64).c_str(), ClassIdText(c.class_id).c_str());
    std::printf("  category: %s\n  sub-categories: %s\n  version: %s\n  sdk: %s\n  flags: %u\n  cardinality: %d\n",
                FieldText(c.category, 32).c_str(), FieldText(c.sub_categories, 128).c_str(),
                FieldText(c.version, 64).c_str(), FieldText(c.sdk_version, 64).c_str(), c.class_flags,
                c.cardinality);
    if (!IsAudioModule(c))
      continue;
    // Declared inside the loop, so each instance is destroyed before the next class is created and
    // before the module unloads.
    HostPlugin plug;
    std::string error;
    if (!plug.Create(lf.factory, c.class_id, error))
    {
      std::printf("  (cannot create: %s)\n", error.c_str());
      continue;
    }
    PrintBuses(plug);
    std::printf("  latency: %u samples, tail: %u samples\n", plug.Proc()->get_latency_samples(plug.processor),
                plug.Proc()->get_tail_samples(plug.processor));
    std::printf("  32-bit: %s, 64-bit: %s\n",
                plug.Proc()->can_process_sample_size(plug.processor, V3_SAMPLE_32) == kOk ? "yes" : "no",
                plug.Proc()->can_process_sample_size(plug.processor, V3_SAMPLE_64) == kOk ? "yes" : "no");
    // The buses and processor queries above print even when the class has no controller.
    if (!plug.controller)
    {
      std::printf("  (no edit controller)\n");
      continue;
    }
    const std::vector<ParamDesc> params = plug.Parameters();
    std::printf("  parameters: %zu\n", params.size());
    for (const ParamDesc& p : params)
    {
      // The default is shown three ways: normalised, as a plain value through the controller, and
      // as the plug-in's own text.
      const double plainDefault = plug.Ctrl()->normalised_parameter_to_plain(plug.controller, p.id, p.defaultNormalized);
      std::printf("  param %u \"%s\" units \"%s\" steps %d default %.6g (plain %.6g, \"%s\") flags %s\n", p.id,
                  p.title.c_str(), p.units.c_str(), p.stepCount, p.defaultNormalized, plainDefault,
                  plug.ValueText(p.id, p.defaultNormalized).c_str(), FlagsText(p.flags).c_str());
    }
  }
  return 0;
}

struct AutomationPoint
{
  int64_t frame;
  v3_param_id id;
  double normalized;
};

// The frame of an automation point: a sample position, or seconds with the suffix s. It
// must be a finite number, not negative, and fall on one of the input's frames; error
// says what is wrong otherwise.
bool ParseFrame(const std::string& text, double rate, int64_t frames, int64_t& frame, std::string& error)
{
  // A worked case: "1.5s" at 48000 Hz gives 72000.5, which is truncated to 72000, so the + 0.5
  // rounds to the nearest frame. "100" gives 100, while "10x" and "2ss" are rejected as text. A
  // frame equal to the number of frames is rejected because it lies past the end.
  error.clear();
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The seconds form must end in exactly one 's' right after the number.
  const bool seconds = end != text.c_str() && *end == 's' && end[1] == 0;
  if (end == text.c_str() || (*end != 0 && !seconds))
  {
    error = "\"" + text + "\" is not a frame (a sample position, or seconds with the suffix s)";
    return false;
  }
  const double position = seconds ? v * rate + 0.5 : v;
  if (!std::isfinite(position))
    error = "frame \"" + text + "\" is not a finite number";
  else if (v < 0.0)
    error = "frame \"" + text + "\" is negative";
  else if (!(position < static_cast<double>(frames)))
    error = "frame \"" + text + "\" lies beyond the input's " + std::to_string(frames) + " frames";
  else
    frame = static_cast<int64_t>(position);
  // An empty error means the checks above all passed and frame was set.
  return error.empty();
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  // Reads the whole file as raw bytes.
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream state reflects a failure either to open or to write.
  return static_cast<bool>(out);
}

int CommandModuleInfo(const std::string& bundle, const char* outPath)
{
  LoadedFactory lf;
  if (!OpenFactory(bundle, lf))
    return 1;
  v3_factory_info fi;
  std::memset(&fi, 0, sizeof fi);
  // Unlike info, moduleinfo requires the factory information, because the JSON is built from it.
  if (Api<v3_plugin_factory>(lf.factory)->get_factory_info(lf.factory, &fi) != kOk)
  {
    std::fprintf(stderr, "vst3host: the factory gives no factory information\n");
    return 1;
  }
  const std::string json = ModuleInfoJson(HostModule::ModuleName(bundle), fi, Classes(lf.factory));
  if (!outPath)
  {
    std::fputs(json.c_str(), stdout);
    return 0;
  }
  if (!WriteFile(outPath, std::vector<uint8_t>(json.begin(), json.end())))
  {
    std::fprintf(stderr, "vst3host: cannot write %s\n", outPath);
    return 1;
  }
  return 0;
}

struct ProcessOptions
{
  std::string bundle, inPath, outPath;
  std::vector<std::string> sets;
  std::string automationPath;
  // The defaults are 512 frames per block, the file's own rate (0 means no override) and 32-bit
  // processing.
  int block = 512;
  double rate = 0.0;
  int precision = 32;
  std::string saveState, loadState;
};

template <typename T>
void RunBlocks(HostPlugin& plug, const AudioData& in, AudioData& out, const ProcessOptions& opt, double rate,
               std::vector<AutomationPoint>& points)
{
  const int channels = in.channels;
  BlockBuffers<T> block(channels, opt.block, V3_OFFLINE);
  std::vector<std::vector<T>>& inBuf = block.in;
  std::vector<std::vector<T>>& outBuf = block.out;
  ParameterChanges& changes = block.changes;
  v3_process_data& data = block.data;
  v3_process_context ctx{};
  // ctx lives for the whole run, and the process data points at it on every block.
  data.ctx = &ctx;

  // The sort is stable, so points on the same frame keep their input order. --set points are
  // pushed first at frame 0, which puts frame-0 automation after them; AddPoint replaces a point
  // at the same offset, so the later point wins.
  std::stable_sort(points.begin(), points.end(),
                   [](const AutomationPoint& a, const AutomationPoint& b) { return a.frame < b.frame; });
  size_t next = 0;
  for (int64_t start = 0; start < in.frames; start += opt.block)
  {
    // The last block may be short: 1000 frames with blocks of 512 give 512 and then 488.
    const int n = static_cast<int>(std::min<int64_t>(opt.block, in.frames - start));
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < n; ++i)
        inBuf[static_cast<size_t>(c)][static_cast<size_t>(i)] =
          static_cast<T>(in.samples[static_cast<size_t>(c)][static_cast<size_t>(start + i)]);

    // Clearing drops this block's queue count while keeping the queues, and only the points that
    // fall in this block are added.
    changes.Clear();
    // Each point goes to the block that contains its frame. For example, frame 1000 with blocks of
    // 512 lands in the block that starts at 512, at offset 488.
    while (next < points.size() && points[next].frame < start + n)
    {
      const AutomationPoint& p = points[next++];
      const int32_t offset = static_cast<int32_t>(std::max<int64_t>(0, p.frame - start));
      changes.Queue(p.id).AddPoint(offset, p.normalized);
    }

    // The transport is a fixed one: always playing at 120 bpm in 4/4, with both time positions at
    // the block start.
    ctx.state = V3_PROCESS_CTX_PLAYING | V3_PROCESS_CTX_PROJECT_TIME_VALID | V3_PROCESS_CTX_CONT_TIME_VALID |
                V3_PROCESS_CTX_TEMPO_VALID | V3_PROCESS_CTX_TIME_SIG_VALID;
    ctx.sample_rate = rate;
    ctx.project_time_in_samples = start;
    ctx.continuous_time_in_samples = start;
    ctx.bpm = 120.0;
    // At 120 bpm there are two quarters per second, so a start of 96000 at 48000 Hz is 4 quarters.
    ctx.project_time_quarters = static_cast<double>(start) / rate * 2.0;
    ctx.time_sig_numerator = 4;
    ctx.time_sig_denom = 4;
    data.nframes = n;
    plug.Proc()->process(plug.processor, &data);

    // The controller side follows what the processor received.
    for (int32_t q = 0; q < changes.Count(); ++q)
    {
      // Only the last point of each queue is passed on, because that is where the parameter stands
      // after the block.
      ParamValueQueue* queue = changes.At(q);
      if (queue && !queue->points.empty())
        plug.Ctrl()->set_parameter_normalised(plug.controller, queue->id, queue->points.back().second);
    }

    // The output is written at the same frame positions as the input, since both have the same
    // length.
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < n; ++i)
        out.samples[static_cast<size_t>(c)][static_cast<size_t>(start + i)] = outBuf[static_cast<size_t>(c)][static_cast<size_t>(i)];
  }
}

int CommandProcess(const ProcessOptions& opt)
{
  AudioData in;
  std::string error;
  if (!ReadAudioFile(opt.inPath, in, error))
  {
    std::fprintf(stderr, "vst3host: %s\n", error.c_str());
    return 1;
  }
  // A single bus arrangement is built below, and it covers only mono or stereo.
  if (in.channels < 1 || in.channels > 2)
  {
    std::fprintf(stderr, "vst3host: %s has %d channels; mono or stereo expected\n", opt.inPath.c_str(), in.channels);
    return 1;
  }
  // --rate overrides the file's rate for processing, for seconds in automation and for the rate
  // written to the output.
  const double rate = opt.rate > 0.0 ? opt.rate : in.sampleRate;

  LoadedFactory lf;
  if (!OpenFactory(opt.bundle, lf))
    return 1;
  const std::vector<v3_class_info_2> classes = Classes(lf.factory);
  // Only the first class of the audio module category is used.
  auto cls = std::find_if(classes.begin(), classes.end(), IsAudioModule);
  if (cls == classes.end())
  {
    std::fprintf(stderr, "vst3host: the module has no audio module class\n");
    return 1;
  }
  // Declared after lf, so the plug-in is destroyed before its module unloads on every return.
  HostPlugin plug;
  if (!plug.Create(lf.factory, cls->class_id, error))
  {
    std::fprintf(stderr, "vst3host: %s\n", error.c_str());
    return 1;
  }
  if (!plug.controller)
  {
    std::fprintf(stderr, "vst3host: the plug-in has no edit controller\n");
    return 1;
  }

  if (!opt.loadState.empty())
  {
    std::vector<uint8_t> bytes;
    if (!ReadFile(opt.loadState, bytes))
    {
      std::fprintf(stderr, "vst3host: cannot read %s\n", opt.loadState.c_str());
      return 1;
    }
    // One stream serves both sides: the component reads it, then it is rewound so the controller
    // reads the same bytes. A failed load is only reported, and processing goes on.
    MemoryStream stream(bytes);
    const v3_result r = plug.Comp()->set_state(plug.component, stream.AsStream());
    if (r != kOk)
      std::fprintf(stderr, "vst3host: the plug-in reports %d loading %s\n", int(r), opt.loadState.c_str());
    stream.Rewind();
    plug.Ctrl()->set_component_state(plug.controller, stream.AsStream());
  }

  // Bus arrangement for the file's channels.
  v3_speaker_arrangement arr = in.channels == 1 ? v3_speaker_arrangement(V3_SPEAKER_M)
                                                : v3_speaker_arrangement(V3_SPEAKER_L | V3_SPEAKER_R);
  v3_speaker_arrangement inArr = arr, outArr = arr;
  // One input bus and one output bus, both given the file's channel arrangement.
  if (plug.Proc()->set_bus_arrangements(plug.processor, &inArr, 1, &outArr, 1) != kOk)
  {
    std::fprintf(stderr, "vst3host: the plug-in refuses %d channel(s)\n", in.channels);
    return 1;
  }
  plug.Comp()->activate_bus(plug.component, V3_AUDIO, V3_INPUT, 0, 1);
  plug.Comp()->activate_bus(plug.component, V3_AUDIO, V3_OUTPUT, 0, 1);

  // --precision 64 selects 64-bit samples, and any other value selects 32-bit.
  const int32_t sampleSize = opt.precision == 64 ? V3_SAMPLE_64 : V3_SAMPLE_32;
  if (plug.Proc()->can_process_sample_size(plug.processor, sampleSize) != kOk)
  {
    std::fprintf(stderr, "vst3host: the plug-in cannot process %d-bit samples\n", opt.precision);
    return 1;
  }
  // The set-up comes after the bus arrangement and the sample size check, and before activation.
  v3_process_setup setup{};
  setup.process_mode = V3_OFFLINE;
  setup.symbolic_sample_size = sampleSize;
  setup.max_block_size = opt.block;
  setup.sample_rate = rate;
  if (plug.Proc()->setup_processing(plug.processor, &setup) != kOk)
  {
    std::fprintf(stderr, "vst3host: the plug-in refuses the processing set-up\n");
    return 1;
  }

  // Parameter settings and automation become points of the parameters' queues.
  std::vector<AutomationPoint> points;
  for (const std::string& s : opt.sets)
  {
    // The split is at the first '=', so a value may itself contain '='.
    const size_t eq = s.find('=');
    ParamDesc p;
    double norm = 0.0;
    if (eq == std::string::npos || !plug.FindParameter(s.substr(0, eq), p) ||
        !plug.ValueFromText(p, s.substr(eq + 1), norm))
    {
      std::fprintf(stderr, "vst3host: cannot set %s\n", s.c_str());
      return 1;
    }
    // A --set becomes a point at frame 0 so the processor receives it in the first block; it is
    // also set on the controller right away.
    points.push_back({0, p.id, norm});
    plug.Ctrl()->set_parameter_normalised(plug.controller, p.id, norm);
  }
  if (!opt.automationPath.empty())
  {
    std::ifstream file(opt.automationPath);
    if (!file)
    {
      std::fprintf(stderr, "vst3host: cannot read %s\n", opt.automationPath.c_str());
      return 1;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(file, line))
    {
      ++lineNo;
      // A '#' starts a comment, and lines with no words are skipped. The name and value are
      // resolved before the frame, so a bad name is reported before a bad frame.
      const size_t hash = line.find('#');
      if (hash != std::string::npos)
        line.resize(hash);
      std::istringstream words(line);
      std::string frameText, name, value;
      if (!(words >> frameText))
        continue;
      int64_t frame = 0;
      ParamDesc p;
      double norm = 0.0;
      if (!(words >> name >> value) || !plug.FindParameter(name, p) || !plug.ValueFromText(p, value, norm))
      {
        std::fprintf(stderr, "vst3host: %s:%d: cannot use \"%s\"\n", opt.automationPath.c_str(), lineNo, line.c_str());
        return 1;
      }
      std::string frameError;
      if (!ParseFrame(frameText, rate, in.frames, frame, frameError))
      {
        std::fprintf(stderr, "vst3host: %s:%d: %s\n", opt.automationPath.c_str(), lineNo, frameError.c_str());
        return 1;
      }
      points.push_back({frame, p.id, norm});
    }
  }

  // Activation comes before processing starts, and the two are undone in reverse order after the
  // run.
  plug.Comp()->set_active(plug.component, 1);
  plug.Proc()->set_processing(plug.processor, 1);

  AudioData out;
  out.channels = in.channels;
  out.sampleRate = rate;
  out.frames = in.frames;
  out.samples.assign(static_cast<size_t>(in.channels), std::vector<double>(static_cast<size_t>(in.frames)));
  // The chosen precision selects the sample type of the block loop.
  if (sampleSize == V3_SAMPLE_64)
    RunBlocks<double>(plug, in, out, opt, rate, points);
  else
    RunBlocks<float>(plug, in, out, opt, rate, points);

  plug.Proc()->set_processing(plug.processor, 0);
  plug.Comp()->set_active(plug.component, 0);

  if (!opt.saveState.empty())
  {
    MemoryStream stream;
    // get_state's result is not checked, so whatever the plug-in wrote to the stream is saved.
    plug.Comp()->get_state(plug.component, stream.AsStream());
    if (!WriteFile(opt.saveState, stream.Data()))
    {
      std::fprintf(stderr, "vst3host: cannot write %s\n", opt.saveState.c_str());
      return 1;
    }
  }
  // The audio file is written last, after any state file.
  if (!WriteAudioFile(opt.outPath, out, opt.precision, error))
  {
    std::fprintf(stderr, "vst3host: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char** argv)
{
  // Every command needs at least a command name and a bundle.
  if (argc < 3)
    return Usage();
  const std::string command = argv[1];
  if (command == "info" && argc == 3)
    return CommandInfo(argv[2]);
  if (command == "moduleinfo" && (argc == 3 || argc == 4))
    return CommandModuleInfo(argv[2], argc == 4 ? argv[3] : nullptr);
  if (command != "process" || argc < 5)
    return Usage();

  ProcessOptions opt;
  opt.bundle = argv[2];
  opt.inPath = argv[3];
  opt.outPath = argv[4];
  // Every option takes a value: value() moves i past it, and an option with no value after it
  // prints usage.
  for (int i = 5; i < argc; ++i)
  {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = value();
    if (!v)
      return Usage();
    if (a == "--set")
      opt.sets.push_back(v);
    else if (a == "--automation")
      opt.automationPath = v;
    else if (a == "--block")
      opt.block = std::atoi(v);
    else if (a == "--rate")
      opt.rate = std::atof(v);
    else if (a == "--precision")
      opt.precision = std::atoi(v);
    else if (a == "--save-state")
      opt.saveState = v;
    else if (a == "--load-state")
      opt.loadState = v;
    else
      return Usage();
  }
  // Options are checked only after parsing, so their order on the command line does not matter.
  if (opt.block <= 0 || (opt.precision != 32 && opt.precision != 64) || opt.rate < 0.0)
    return Usage();
  return CommandProcess(opt);
}
