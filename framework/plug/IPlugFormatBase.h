#pragma once
// Chooses the format base a plug-in class is compiled on: IPLUG_VST3, IPLUG_AAX, or
// neither for the headless base. iplug::PluginBase names the choice.

#if defined(IPLUG_VST3)
#include "vst3/IPlugVST3.h"
namespace iplug {
using PluginBase = IPlugVST3;
}
#elif defined(IPLUG_AAX)
#include "aax/IPlugAAX.h"
namespace iplug {
using PluginBase = IPlugAAX;
}
#else
#include "plug/IPlugHeadless.h"
namespace iplug {
using PluginBase = IPlugHeadless;
}
#endif
