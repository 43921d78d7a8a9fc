// A resource's bytes for the length of one draw: in place when they lie in
// the book's segments, else a copy of the huge item that holds them. Used by
// the classes that draw resources (pictures, button graphics); empty (null
// data) when the resource is not there.
#pragma once

#include "platform/kernel.h"
#include "render/gobject.h"
#include "render/shapes.h"
#include "store/dispatch.h"
#include "store/objfile.h"
#include "store/resmgr.h"

namespace ql::render {

class LockedResource {
 public:
  LockedResource(const GraphicObjectView& v, WORD kind, WORD stored) {
    MessageMode asMessages;
    CDBSTATUS st = 0;
    HOBJFILE file = OBJGETFILE(&st, v.data());
    if (!file || !stored) return;
    locked_ = static_cast<const BYTE*>(RESMGRLOCKRESOURCE(&st, file, kind, stored, &size_));
    if (locked_ || st) return;
    const OBJID id = RESMGRGETRESOURCEID(&st, file, kind, static_cast<WORD>(stored - 1));
    void* object = id ? OBJLOCK(&st, file, id) : nullptr;
    if (!object) return;
    copy_ = static_cast<HGLOBAL>(OBJMSGNEAR(&st, object, GOMSG_RESCOPYDATA, 0, 0));
    CDBSTATUS us = 0;
    OBJUNLOCK(&us, object);
    if (!copy_) return;
    copied_ = static_cast<const BYTE*>(GlobalLock(copy_));
    size_ = copied_ ? GlobalSize(copy_) : 0;
  }
  ~LockedResource() {
    CDBSTATUS st = 0;
    if (locked_) RESMGRUNLOCKRESOURCE(&st, locked_);
    if (copy_) {
      if (copied_) GlobalUnlock(copy_);
      GlobalFree(copy_);
    }
  }
  LockedResource(const LockedResource&) = delete;
  LockedResource& operator=(const LockedResource&) = delete;
  const BYTE* data() const { return locked_ ? locked_ : copied_; }
  DWORD size() const { return size_; }

 private:
  const BYTE* locked_ = nullptr;
  const BYTE* copied_ = nullptr;
  HGLOBAL copy_ = 0;
  DWORD size_ = 0;
};

}  // namespace ql::render
