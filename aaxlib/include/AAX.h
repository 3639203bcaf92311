#pragma once
// Basic types of the AAX module interface: result codes, four-character codes, stem
// formats, property numbers and the other small enumerations that host and module
// share. Everything here is plain data; the interfaces are in AAX_Interfaces.h.

#include <cstdint>

typedef int32_t AAX_Result;
typedef uint32_t AAX_CTypeID;
typedef uint32_t AAX_CPropertyValue;
// Index of one field of a component's processing context, counted in pointer-sized slots.
typedef int32_t AAX_CFieldIndex;

enum AAX_EError : AAX_Result
{
  AAX_SUCCESS = 0,
  AAX_ERROR_NULL_OBJECT = -20004,
  AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
  AAX_ERROR_INVALID_CHUNK_ID = -20007,
  AAX_ERROR_UNKNOWN_EXCEPTION = -20042
};

// A four-character code: the first character is the most significant byte.
constexpr AAX_CTypeID AAX_FourCC(const char (&c)[5])
{
  return (AAX_CTypeID(uint8_t(c[0])) << 24) | (AAX_CTypeID(uint8_t(c[1])) << 16) |
         (AAX_CTypeID(uint8_t(c[2])) << 8) | AAX_CTypeID(uint8_t(c[3]));
}

// Stem format: channel layout index in the upper 16 bits, channel count in the lower 16.
constexpr int32_t AAX_StemFormat(int32_t layoutIndex, int32_t channels)
{
  return static_cast<int32_t>((static_cast<uint32_t>(layoutIndex) << 16) | (static_cast<uint32_t>(channels) & 0xffffu));
}
constexpr int32_t AAX_StemFormatChannelCount(int32_t stemFormat)
{
  return static_cast<int32_t>(static_cast<uint32_t>(stemFormat) & 0xffffu);
}

enum AAX_EStemFormat : int32_t
{
  AAX_eStemFormat_Mono = AAX_StemFormat(0, 1),
  AAX_eStemFormat_Stereo = AAX_StemFormat(1, 2),
  AAX_eStemFormat_None = AAX_StemFormat(-100, 0) // 0xff9c0000
};

// Component properties the module sets. The numbered ones are host options whose
// meaning belongs to the host; the module only passes the values on.
enum AAX_EProperty : int32_t
{
  AAX_eProperty_ManufacturerCode = 11,
  AAX_eProperty_ProductCode = 12,
  AAX_eProperty_NativeTypeCode = 13,
  AAX_eProperty_AudioSuiteTypeCode = 14,
  AAX_eProperty_InputStemFormat = 51,
  AAX_eProperty_OutputStemFormat = 52,
  AAX_eProperty_Option56 = 56,
  AAX_eProperty_Option60 = 60,
  AAX_eProperty_HybridInputStemFormat = 90,
  AAX_eProperty_HybridOutputStemFormat = 91,
  AAX_eProperty_SideChainInput = 116,
  AAX_eProperty_Option151 = 151,
  AAX_eProperty_Option300 = 300,
  AAX_eProperty_Option304 = 304,
  AAX_eProperty_UsesTransport = 306
};

enum AAX_EMIDINodeType : int32_t
{
  AAX_eMIDINodeType_LocalInput = 0,
  AAX_eMIDINodeType_LocalOutput = 1,
  AAX_eMIDINodeType_Global = 2,
  AAX_eMIDINodeType_Transport = 3
};

// What a procedure added to an effect descriptor creates.
enum AAX_EProcPtrKind : int32_t
{
  AAX_eProcPtrKind_EffectParameters = 0, // AAX_CreateEffectParametersProc
  AAX_eProcPtrKind_EffectGUI = 1         // AAX_CreateEffectGUIProc
};

enum AAX_ETracePriority : int32_t
{
  AAX_eTracePriority_High = 1,
  AAX_eTracePriority_Normal = 2,
  AAX_eTracePriority_Low = 3
};

// Flags of an assertion report: 1 asks the host to log it.
enum AAX_EAssertFlags : int32_t
{
  AAX_eAssertFlags_Log = 1
};

// The effect-parameters identifier of the host's bypass of the whole effect.
#define AAX_MASTER_BYPASS_ID "Master Bypass"

// A saved-state chunk as host and module exchange it. The host allocates the header
// and fSize bytes of data after it; fSize counts the data bytes only.
struct AAX_SPlugInChunk
{
  int32_t fVersion;
  AAX_CTypeID fManufacturerID;
  AAX_CTypeID fProductID;
  AAX_CTypeID fPlugInID;
  AAX_CTypeID fChunkID;
  char fName[32];
  int32_t fSize;
  char fData[1];
};

// Address of a chunk's data bytes (fData reaches past its declared length).
inline char* AAX_ChunkData(AAX_SPlugInChunk* chunk)
{
  return reinterpret_cast<char*>(chunk) + __builtin_offsetof(AAX_SPlugInChunk, fData);
}
inline const char* AAX_ChunkData(const AAX_SPlugInChunk* chunk)
{
  return reinterpret_cast<const char*>(chunk) + __builtin_offsetof(AAX_SPlugInChunk, fData);
}
constexpr int32_t AAX_ChunkHeaderSize()
{
  return static_cast<int32_t>(__builtin_offsetof(AAX_SPlugInChunk, fData));
}
