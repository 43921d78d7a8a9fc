// What passes between the reader and a graphic import filter library. A
// filter is a library loaded by module name with three C exports:
//
//   WORD GetFilterInfo(WORD version, LPSTR iniSection, HANDLE* info, HANDLE* reserved)
//   WORD GetFilterPref(WORD mode, LPCSTR text, HANDLE* prefs, HANDLE* reserved)
//   WORD ImportGr(HDC printerIC, GRFILTERFILE* file, GRPICTINFO* picture, HANDLE prefs)
//
// The reader calls GetFilterPref with mode 2 and an empty text, then
// ImportGr with an information context of the default printer (or 0), the
// file opened for reading at its start, an empty picture description and
// the preference block GetFilterPref gave. Both blocks GetFilterPref hands
// back (the preferences and the reserved one) become the reader's, which
// frees them after ImportGr; a filter keeps nothing it hands back there.
// ImportGr answers 0 with the picture described (the metafile becomes the
// reader's; a handle that is no metafile is no picture, 8208), 5307 when
// the file is no picture of its format, 5355 for a picture it declined
// without an error, 122 when there is no room to store the picture, 123
// when it is too large, or any other code for a failure.
#pragma once

#include "platform/types.h"

extern "C" {

// The file a filter reads: open for reading, positioned at 0.
struct GRFILTERFILE {
  WORD wFlags;        // bit 1 set by a filter that has read the file's end; 0 on entry
  DWORD dwPosition;   // where the filter is in the file; 0 on entry
  HFILE hFile;
  char szPath[260];   // the file's name as the user gave it
};
constexpr WORD GRFILE_ATEND = 0x0002;

// A filter's picture: a metafile, its bounding box and its units per inch.
struct GRPICTINFO {
  HMETAFILE hmf;
  RECT bbox;
  WORD inch;
};

typedef WORD (*GRFILTERINFOPROC)(WORD version, LPSTR iniSection, HANDLE* info, HANDLE* reserved);
typedef WORD (*GRFILTERPREFPROC)(WORD mode, LPCSTR text, HANDLE* prefs, HANDLE* reserved);
typedef WORD (*GRIMPORTPROC)(HDC printerIC, GRFILTERFILE* file, GRPICTINFO* picture, HANDLE prefs);

// ImportGr's answers that the reader knows by number.
constexpr WORD GRFILTER_OK = 0, GRFILTER_NOTPICTURE = 5307, GRFILTER_DECLINED = 5355;
constexpr WORD GRFILTER_STORAGEFULL = 122, GRFILTER_TOOLARGE = 123;
constexpr WORD GRFILTER_PREFMODE = 2;

}  // extern "C"
