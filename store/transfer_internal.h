// Shared pieces of the transfer stream writer and reader.
#pragma once

#include <string>

#include "store/dispatch.h"
#include "store/transfer.h"

namespace ql::store::xfer {

constexpr BYTE kDamaged = 116, kNoMemory = 13, kShort = CDBSTATUS_STREAM_SHORT;
// Objects of kinds these streams do not carry (buttons, fields, pictures,
// OLE objects, resources of drag records and shared scripts).
constexpr BYTE kNotCarried = 127;
constexpr BYTE kScriptKindBits = 0x03;
constexpr WORD kOwnScript = 0, kSharedScript = 2;
// Places in OBJCLASS::fieldOffsets.
constexpr int kPenSlot = 1, kBrushSlot = 3, kVertexCount = 4, kVertexArray = 5;
constexpr DWORD kVertexBytes = 4;
// Named-value tables: u16 capacity, u16 count, 8-byte entries (kind byte,
// 0, data handle, name handle, hash); a huge entry's data is a 7-byte record
// (tag, u32 size, u16 item).
constexpr DWORD kNamedHeader = 4, kNamedEntry = 8, kHugeRecord = 7;
constexpr BYTE kNamedHuge = 1;
// Groups nest at most this deep.
constexpr int kMaxNesting = 16;

// The near object at `handle` of the segment memory `base` and its data bytes,
// or null when no object in use starts there.
const BYTE* nearAt(const BYTE* base, WORD handle, DWORD* bytes);
// The class of a type the streams carry, or null.
const OBJCLASS* carriedClass(WORD type);
// Sets the status unless one is set; answers false.
bool fail(CDBSTATUS* st, BYTE code);
bool writeObject(CDBSTATUS* st, STREAMWRITER* w, const BYTE* obj, int depth);

}  // namespace ql::store::xfer
