// GDI services of the platform layer: device contexts, drawing objects,
// bitmaps and DIBs, palettes, regions, text and metafiles. Signatures keep
// their Win16 meaning: handles are 16-bit, coordinates are 16-bit signed in
// every structure, and arrays of Win16 `int` are arrays of int16_t.
//
// Structures keep their Win16 byte layouts and sizes, except where a member
// is a far pointer (BITMAP::bmBits), which is a native pointer here.
#pragma once

#include "platform/types.h"

extern "C" {

// ---- Raster operations -----------------------------------------------------
// Binary raster operations (SetROP2).
#define R2_BLACK 1
// Each code less one is a truth table over (pen << 1 | destination). R2_COPYPEN is 13, so its
// table is 12, binary 1100: bits 2 and 3 are set and the result is 1 exactly where the pen is 1,
// whatever the destination holds.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Ternary raster operations: bits 16-23 hold the truth table over
// (pattern << 2 | source << 1 | destination).
#define SRCCOPY 0x00CC0020L
// The table is 0xEE, binary 11101110: bits 0 and 4 are clear, the two cases where source and
// destination are both 0, so the result is source OR destination and the pattern has no influence.
#define SRCPAINT 0x00EE0086L
#define SRCAND 0x008800C6L
#define SRCINVERT 0x00660046L
#define SRCERASE 0x00440328L
#define NOTSRCCOPY 0x00330008L
#define NOTSRCERASE 0x001100A6L
#define MERGECOPY 0x00C000CAL
#define MERGEPAINT 0x00BB0226L
// PATCOPY, PATINVERT, DSTINVERT, BLACKNESS and WHITENESS give the same result for source 0 and
// source 1, so they suit PatBlt, which has no source DC. PATPAINT (0xFB) does read the source,
// despite its name.
#define PATCOPY 0x00F00021L
#define PATPAINT 0x00FB0A09L
#define PATINVERT 0x005A0049L
#define DSTINVERT 0x00550009L
#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L

// ---- Background, fill and stretch modes --------------------------------------
#define TRANSPARENT 1
#define OPAQUE 2
// These two go to SetPolyFillMode and to the fillMode of the polygon region functions. They have
// the same values as the background modes above, so the compiler cannot catch a constant from the
// wrong group.
#define ALTERNATE 1
#define WINDING 2
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR

// ---- Mapping modes -----------------------------------------------------------
#define MM_TEXT 1
// In modes 2 to 6 the scale is fixed and y grows upward, so a point below the origin has a
// negative y. MM_TEXT counts device pixels with y growing downward.
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
// The window and viewport extents take effect in this mode and in MM_ANISOTROPIC; the fixed modes
// ignore attempts to set them. Here the viewport extent is adjusted to keep both axes at one
// scale, so set the window extent before the viewport extent.
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// ---- Device capabilities -------------------------------------------------------
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
// Colour depth is PLANES times BITSPIXEL: a 16-colour display may report 4 planes of 1 bit, so
// neither value is enough by itself.
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108

// Answers of GetDeviceCaps(dc, TECHNOLOGY). The DrawText flags further down share the DT_ prefix
// and some values: DT_RASPRINTER and DT_RIGHT are both 2.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6

#define CP_NONE 0
#define CP_RECTANGLE 1
#define CP_REGION 2

// Bits of the RASTERCAPS answer, to be tested with &, not compared: a device with RC_BITBLT and
// RC_STRETCHBLT reports at least 0x0801.
#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000

// ---- Printer escapes ---------------------------------------------------------
#define NEWFRAME 1
#define ABORTDOC 2
#define NEXTBAND 3
#define SETCOLORTABLE 4
#define GETCOLORTABLE 5
#define FLUSHOUTPUT 6
#define DRAFTMODE 7
#define QUERYESCSUPPORT 8
#define SETABORTPROC 9
#define STARTDOC 10
#define ENDDOC 11
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define GETSCALINGFACTOR 14
#define GETTECHNOLOGY 20
// Both error codes are negative, so test a printing call for a result above zero; a plain truth
// test would take -1 for success.
#define SP_ERROR (-1)
#define SP_APPABORT (-2)

// ---- Stock objects -------------------------------------------------------------
#define WHITE_BRUSH 0
// Numbers for GetStockObject. Stock objects belong to the system, so code that selects one has
// nothing to delete afterwards.
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16

// ---- Object types (GetObject, GetObjectType) -------------------------------------
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10

// ---- Pens ------------------------------------------------------------------------
#define PS_SOLID 0
// The dashed and dotted styles, 1 to 4, show their pattern for pens one device unit wide; wider
// pens come out solid.
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

// ---- Brushes ---------------------------------------------------------------------
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// ---- Regions ---------------------------------------------------------------------
#define ERROR 0
// Failure is 0 but an empty region is 1, so a truth test on a region result finds errors and does
// not tell whether anything is left to draw. Compare with NULLREGION for that.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// ---- Text ------------------------------------------------------------------------
#define TA_NOUPDATECP 0x0000
#define TA_UPDATECP 0x0001
#define TA_LEFT 0x0000
#define TA_RIGHT 0x0002
// TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE contains TA_BOTTOM. Mask the whole field
// before comparing: (align & 0x0006) == TA_CENTER. Testing align & TA_RIGHT would also accept
// centred text.
#define TA_CENTER 0x0006
#define TA_TOP 0x0000
#define TA_BOTTOM 0x0008
#define TA_BASELINE 0x0018

#define ETO_GRAYED 0x0001
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// DT_TOP and DT_LEFT are zero, the defaults when no other alignment bit is given, so they cannot
// be tested with &.
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
// Vertical centring and DT_BOTTOM work together with DT_SINGLELINE; without it the text starts at
// the top.
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_TABSTOP 0x0080
#define DT_NOCLIP 0x0100
#define DT_EXTERNALLEADING 0x0200
// Measures instead of drawing: DrawText changes the caller's rectangle to fit the text. Pass a
// copy if the original bounds are needed later.
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
#define DT_INTERNAL 0x1000

// ---- Fonts -----------------------------------------------------------------------
#define LF_FACESIZE 32

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2

// The pitch takes the low two bits and the family the high four, so they combine with |:
// FIXED_PITCH | FF_MODERN is 0x31.
#define DEFAULT_PITCH 0x00
#define FIXED_PITCH 0x01
#define VARIABLE_PITCH 0x02
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// TEXTMETRIC::tmPitchAndFamily bits (bit 0 set means variable pitch).
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_DEVICE 0x08
#define TMPF_TRUETYPE 0x04

// Font types passed to font enumeration procedures.
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

// ---- Bitmaps and DIBs ---------------------------------------------------------------
#define BI_RGB 0L
// The run-length forms go with one depth each: BI_RLE8 with 8 bits per pixel, BI_RLE4 with 4.
// Their rows have no fixed length, so biSizeImage must give the byte count.
#define BI_RLE8 1L
#define BI_RLE4 2L
// The init argument of CreateDIBitmap. Without this bit the bitmap is made with undefined contents
// and the bits are not used.
#define CBM_INIT 0x0004L
#define DIB_RGB_COLORS 0
// The colour table then holds 16-bit indexes into the palette selected in the DC instead of
// RGBQUADs: 16 colours take 32 bytes rather than 64. The same usage value must go with the table
// wherever it is passed.
#define DIB_PAL_COLORS 1

// ---- Palettes ----------------------------------------------------------------------
#define PC_RESERVED 0x01
// With this flag the low word of the PALETTEENTRY is an index into the hardware palette, not a red
// and green value.
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
#define SYSPAL_STATIC 1
#define SYSPAL_NOSTATIC 2
// Its top byte, 0xFF, sets it apart from plain RGB values (0), PALETTEINDEX (1) and PALETTERGB
// (2), so no valid colour compares equal to it.
#define CLR_INVALID 0xFFFFFFFFL

// The top byte 2 asks for the nearest entry of the DC's logical palette instead of a dithered
// colour. PALETTERGB(255, 0, 0) is 0x020000FF, red being the low byte.
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000u | RGB(r, g, b); }
// The top byte 1 marks the rest as an index into the logical palette: entry 5 is 0x01000005. A
// WORD reaches 0xFFFF at most, so it cannot spill into the marker.
constexpr COLORREF PALETTEINDEX(WORD i) { return 0x01000000u | i; }

// ---- Structures (Win16 layouts) -------------------------------------------------------
#pragma pack(push, 1)
typedef struct tagLOGPEN {     // 10 bytes
  UINT lopnStyle;
  POINT lopnWidth;             // x is the width; y is unused
  COLORREF lopnColor;
} LOGPEN;

// The fields add up to 2 + 4 + 2 = 8 bytes. Without the 1-byte packing lbColor would move to
// offset 4 and the structure would grow to 12, so it must stay inside the pack region.
typedef struct tagLOGBRUSH {   // 8 bytes
  UINT lbStyle;
  // For BS_DIBPATTERN the low word holds a DIB_ usage value instead of a colour; for BS_PATTERN
  // the field is ignored.
  COLORREF lbColor;
  int16_t lbHatch;             // hatch style, or a bitmap handle for BS_PATTERN
} LOGBRUSH;

typedef struct tagLOGFONT {    // 50 bytes
  // A negative height asks for a character height, without internal leading; a positive one asks
  // for the cell height, which includes it. Zero takes a default size.
  int16_t lfHeight;
  int16_t lfWidth;
  // In tenths of a degree, counterclockwise: 900 runs the text straight up.
  int16_t lfEscapement;
  int16_t lfOrientation;
  int16_t lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // The NUL has to fit as well, so a face name has at most 31 characters.
  char lfFaceName[LF_FACESIZE];
} LOGFONT;

typedef struct tagTEXTMETRIC { // 31 bytes
  // The height is tmAscent + tmDescent and already includes tmInternalLeading. Line spacing adds
  // tmExternalLeading: ascent 13, descent 3 and external leading 1 give a height of 16 and a line
  // step of 17.
  int16_t tmHeight;
  int16_t tmAscent;
  int16_t tmDescent;
  int16_t tmInternalLeading;
  int16_t tmExternalLeading;
  int16_t tmAveCharWidth;
  int16_t tmMaxCharWidth;
  int16_t tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  int16_t tmOverhang;
  int16_t tmDigitizedAspectX;
  int16_t tmDigitizedAspectY;
} TEXTMETRIC;

// With the native pointer the size follows the build: 10 bytes come before bmBits, so it is 18
// with 8-byte pointers. That is why this structure has no size check below and must not be copied
// to or from Win16 data as raw bytes.
typedef struct tagBITMAP {     // 14 bytes on Win16; bmBits is a native pointer here
  int16_t bmType;
  int16_t bmWidth;
  int16_t bmHeight;
  // A monochrome bitmap 33 pixels wide needs 33 bits, which rounds up to three 16-bit words, so
  // this is 6. DIB rows round up to 32 bits instead, so the two row sizes are not interchangeable.
  int16_t bmWidthBytes;        // bytes per row, rounded up to a 16-bit boundary
  BYTE bmPlanes;
  BYTE bmBitsPixel;
  void* bmBits;
} BITMAP;

typedef struct tagBITMAPINFOHEADER {  // 40 bytes
  DWORD biSize;
  LONG biWidth;
  // Take the absolute value before using it as a row count or in a size calculation.
  LONG biHeight;                      // positive: rows bottom up; negative: top down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  // May be 0 for BI_RGB, where the size follows from rows padded to 4 bytes: 10 pixels at 24 bits
  // are 30 bytes, stored as 32, times the number of rows.
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // At 8 bits per pixel or less, 0 means the full table: 16 entries for 4 bits, 256 for 8. Resolve
  // that before computing where the pixels start.
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER;

typedef struct tagRGBQUAD {    // 4 bytes
  // Blue comes first here but red comes first in PALETTEENTRY. Both are 4 bytes, so a block copy
  // between them compiles and swaps red and blue; copy by field.
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // The first of a run of entries, so sizeof covers just one. A header with 256 colours needs 40 +
  // 256 * 4 = 1064 bytes.
  RGBQUAD bmiColors[1];
} BITMAPINFO;

typedef struct tagPALETTEENTRY {  // 4 bytes
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY;

typedef struct tagLOGPALETTE {    // 4 bytes plus the entries
  WORD palVersion;                // 0x300
  WORD palNumEntries;
  // palNumEntries entries follow in place. Allocate sizeof(LOGPALETTE) plus 4 for each entry after
  // the first: 256 entries take 8 + 255 * 4 = 1028 bytes.
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE;

typedef struct tagMETAFILEPICT {  // 8 bytes
  // An MM_ mapping mode. For MM_ISOTROPIC and MM_ANISOTROPIC the extents are a suggested size in
  // units of 0.01 mm; for the other modes they are in the units of the mode itself.
  int16_t mm;
  int16_t xExt;
  int16_t yExt;
  HMETAFILE hMF;
} METAFILEPICT;

typedef struct tagHANDLETABLE {
  HGDIOBJ objectHandle[1];
} HANDLETABLE;

typedef struct tagMETARECORD {    // rdSize counts 16-bit words, header included
  // The size and function fields take 3 words, so a META_LINETO with two parameters is 5. Stepping
  // to the next record means adding rdSize words, that is 2 * rdSize bytes; a value below 3 cannot
  // describe a record.
  DWORD rdSize;
  WORD rdFunction;
  // Parameters stand in the reverse of the call's order: for META_LINETO rdParm[0] is y and
  // rdParm[1] is x.
  WORD rdParm[1];
} METARECORD;

typedef struct tagMETAHEADER {    // 18 bytes at the start of every metafile
  WORD mtType;                    // MEMORYMETAFILE or DISKMETAFILE
  WORD mtHeaderSize;              // 9 (words)
  WORD mtVersion;                 // 0x0300
  // At offset 6, which is not a multiple of 4, so it depends on the packing. A metafile holding
  // one META_LINETO has 9 + 5 + 3 = 17 words, the last 3 being the META_EOF record, and its
  // mtMaxRecord is 5.
  DWORD mtSize;                   // words in the whole metafile, header included
  WORD mtNoObjects;               // object table slots the records need
  DWORD mtMaxRecord;              // words in the largest record
  WORD mtNoParameters;            // 0
} METAHEADER;

// Holds native pointers, so like BITMAP its size depends on the build and has no check below.
typedef struct tagDOCINFO {
  int16_t cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;
} DOCINFO;
#pragma pack(pop)

// These stop the build when a change to a field or to the packing would break the Win16 layout.
// Metafiles and DIBs are read as raw bytes through some of these structures, so such a change
// would otherwise misread data silently.
static_assert(sizeof(LOGPEN) == 10, "LOGPEN layout");
static_assert(sizeof(LOGBRUSH) == 8, "LOGBRUSH layout");
static_assert(sizeof(LOGFONT) == 50, "LOGFONT layout");
static_assert(sizeof(TEXTMETRIC) == 31, "TEXTMETRIC layout");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER layout");
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD layout");
static_assert(sizeof(PALETTEENTRY) == 4, "PALETTEENTRY layout");
static_assert(sizeof(METAFILEPICT) == 8, "METAFILEPICT layout");
static_assert(sizeof(METAHEADER) == 18, "METAHEADER layout");

// ---- Metafile record numbers ---------------------------------------------------------
#define META_SETBKCOLOR 0x0201
// For records with fixed parameters the high byte is their count in words: 0x0102 has one,
// META_LINETO (0x0213) two, META_ARC (0x0817) eight. Records with text, points or bits run longer
// than that, so take lengths from rdSize.
#define META_SETBKMODE 0x0102
#define META_SETMAPMODE 0x0103
#define META_SETROP2 0x0104
#define META_SETPOLYFILLMODE 0x0106
#define META_SETSTRETCHBLTMODE 0x0107
#define META_SETTEXTCOLOR 0x0209
#define META_SETWINDOWORG 0x020B
#define META_SETWINDOWEXT 0x020C
#define META_SETVIEWPORTORG 0x020D
#define META_SETVIEWPORTEXT 0x020E
#define META_OFFSETWINDOWORG 0x020F
#define META_OFFSETVIEWPORTORG 0x0211
#define META_LINETO 0x0213
#define META_MOVETO 0x0214
#define META_EXCLUDECLIPRECT 0x0415
#define META_INTERSECTCLIPRECT 0x0416
#define META_ARC 0x0817
#define META_ELLIPSE 0x0418
#define META_PIE 0x081A
#define META_RECTANGLE 0x041B
#define META_ROUNDRECT 0x061C
#define META_PATBLT 0x061D
#define META_SAVEDC 0x001E
#define META_SETPIXEL 0x041F
#define META_TEXTOUT 0x0521
#define META_POLYGON 0x0324
#define META_POLYLINE 0x0325
#define META_RESTOREDC 0x0127
#define META_CHORD 0x0830
#define META_SETTEXTALIGN 0x012E
#define META_EXTTEXTOUT 0x0A32
#define META_SELECTOBJECT 0x012D
#define META_SELECTPALETTE 0x0234
#define META_REALIZEPALETTE 0x0035
#define META_POLYPOLYGON 0x0538
#define META_DIBSTRETCHBLT 0x0B41
#define META_STRETCHDIB 0x0F43
#define META_DELETEOBJECT 0x01F0
#define META_CREATEPALETTE 0x00F7
#define META_CREATEPENINDIRECT 0x02FA
#define META_CREATEFONTINDIRECT 0x02FB
#define META_CREATEBRUSHINDIRECT 0x02FC
#define META_SETRELABS 0x0105
#define META_SETTEXTCHAREXTRA 0x0108
#define META_SETTEXTJUSTIFICATION 0x020A
#define META_SCALEWINDOWEXT 0x0410
#define META_SCALEVIEWPORTEXT 0x0412
#define META_FLOODFILL 0x0419
#define META_OFFSETCLIPRGN 0x0220
#define META_BITBLT 0x0922
#define META_STRETCHBLT 0x0B23
#define META_ESCAPE 0x0626
#define META_FILLREGION 0x0228
#define META_FRAMEREGION 0x0429
#define META_INVERTREGION 0x012A
#define META_PAINTREGION 0x012B
#define META_SELECTCLIPREGION 0x012C
#define META_DRAWTEXT 0x062F
#define META_SETMAPPERFLAGS 0x0231
#define META_SETDIBTODEV 0x0D33
#define META_ANIMATEPALETTE 0x0436
#define META_SETPALENTRIES 0x0037
#define META_RESIZEPALETTE 0x0139
#define META_DIBBITBLT 0x0940
#define META_DIBCREATEPATTERNBRUSH 0x0142
#define META_EXTFLOODFILL 0x0548
#define META_CREATEBRUSH 0x00F8
#define META_CREATEPATTERNBRUSH 0x01F9
#define META_CREATEBITMAPINDIRECT 0x02FD
#define META_CREATEBITMAP 0x06FE
#define META_CREATEREGION 0x06FF
// Ends the record list. It has no parameters, so its rdSize is 3.
#define META_EOF 0x0000

// Metafile kinds (METAHEADER::mtType).
#define MEMORYMETAFILE 1
#define DISKMETAFILE 2

// ---- Device contexts ---------------------------------------------------------------------
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
// An information context answers queries such as GetDeviceCaps but is not meant for drawing.
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
// A new memory DC holds a 1 by 1 monochrome bitmap. Select a bitmap of the wanted size before
// drawing, and select the old one back before deleting either.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Returns the level saved. After two calls returning 1 and 2, RestoreDC(dc, 1) undoes both and
// drops both levels, while RestoreDC(dc, -1) undoes the second alone.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);   // saved < 0: relative to the current level
int GetDeviceCaps(HDC dc, int index);
int Escape(HDC dc, int escape, int inSize, LPCSTR inData, void* outData);
// A print job runs StartDoc, then StartPage and EndPage around each page, then EndDoc. AbortDoc
// takes the place of EndDoc when the job is given up.
int StartDoc(HDC dc, const DOCINFO* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
// The abort procedure of a printer DC: called with the DC and 0 after each
// sheet is printed; FALSE stops the document (EndPage then answers
// SP_APPABORT). A null procedure takes it away.
typedef BOOL (*ABORTPROC)(HDC dc, int code);
int SetAbortProc(HDC dc, ABORTPROC proc);

// ---- Coordinates --------------------------------------------------------------------------
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
DWORD SetWindowOrg(HDC dc, int x, int y);      // previous value: MAKELONG(x, y)
// The packed result has x in the low word: a previous (-1, 2) comes back as 0x0002FFFF. Cast each
// half to int16_t, or -1 reads as 65535.
DWORD SetWindowExt(HDC dc, int x, int y);
DWORD SetViewportOrg(HDC dc, int x, int y);
DWORD SetViewportExt(HDC dc, int x, int y);
DWORD GetWindowOrg(HDC dc);
DWORD GetWindowExt(HDC dc);
DWORD GetViewportOrg(HDC dc);
DWORD GetViewportExt(HDC dc);
DWORD OffsetWindowOrg(HDC dc, int dx, int dy);
DWORD OffsetViewportOrg(HDC dc, int dx, int dy);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous);
// Converts the array in place, by (x - window origin) * viewport extent / window extent + viewport
// origin. With window origin 10, window extent 100, viewport extent 200 and viewport origin 5, x =
// 30 becomes 20 * 200 / 100 + 5 = 45.
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);
DWORD GetDCOrg(HDC dc);

// ---- Objects ------------------------------------------------------------------------------
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HGDIOBJ GetStockObject(int index);
// Returns the object that was selected before, for one of the same kind. Keep it and select it
// back before deleting the new one, since an object still selected in a DC must not be deleted.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // for a region: the region type
BOOL DeleteObject(HGDIOBJ object);
int GetObject(HGDIOBJ object, int size, void* out);
int GetObjectType(HGDIOBJ object);              // an OBJ_ value, 0 for a bad handle
BOOL UnrealizeObject(HGDIOBJ object);
DWORD SetBrushOrg(HDC dc, int x, int y);
DWORD GetBrushOrg(HDC dc);

// ---- Attributes ---------------------------------------------------------------------------
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);

// ---- Lines and shapes --------------------------------------------------------------------
DWORD MoveTo(HDC dc, int x, int y);            // previous position: MAKELONG(x, y)
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
DWORD GetCurrentPosition(HDC dc);
// The end point itself is not drawn, but it becomes the current position, so joined lines do not
// draw their shared points twice; this matters with R2_XORPEN.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Polygon(HDC dc, const POINT* points, int count);
// counts splits one point array: with counts {3, 4}, points 0 to 2 form the first polygon and 3 to
// 6 the second. Its sum must not exceed the points supplied.
BOOL PolyPolygon(HDC dc, const POINT* points, const int16_t* counts, int polygons);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
// These three are USER routines on Win16; they draw, so they live here.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// Inverting the same rectangle again restores the pixels. DrawFocusRect works the same way, so
// calls to show and hide a focus frame must be paired.
void InvertRect(HDC dc, const RECT* rect);
void DrawFocusRect(HDC dc, const RECT* rect);

// ---- Blits --------------------------------------------------------------------------------
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
// Source and destination sizes of opposite sign mirror the image on that axis. When shrinking, the
// mode from SetStretchBltMode decides how dropped rows and columns are merged.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop);
BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect);

// ---- Bitmaps ------------------------------------------------------------------------------
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
// The format follows the DC: for a fresh memory DC that means monochrome. Pass the display DC to
// get a colour bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDiscardableBitmap(HDC dc, int width, int height);
LONG GetBitmapBits(HBITMAP bitmap, LONG size, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
// Stores a size in units of 0.1 mm for the caller's own use; the pixel size stays as it was.
DWORD SetBitmapDimension(HBITMAP bitmap, int x, int y);
DWORD GetBitmapDimension(HBITMAP bitmap);

// ---- DIBs ---------------------------------------------------------------------------------
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// With null bits it fills in the header instead of copying rows, so a caller can first learn the
// size and then allocate. The bitmap must not be selected in a DC during the call.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scans, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scans, const void* bits,
              const BITMAPINFO* info, UINT usage);
int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, UINT startScan,
                      UINT scans, const void* bits, const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// ---- Palettes -----------------------------------------------------------------------------
HPALETTE CreatePalette(const LOGPALETTE* palette);
// Selecting alone does not map the colours: call RealizePalette afterwards, before drawing with
// palette colours.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
BOOL ResizePalette(HPALETTE palette, UINT count);
// Changes entries flagged PC_RESERVED, and pixels already on the screen change at once without a
// redraw.
void AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* out);
UINT GetSystemPaletteUse(HDC dc);
UINT SetSystemPaletteUse(HDC dc, UINT use);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
COLORREF GetNearestColor(HDC dc, COLORREF color);
int UpdateColors(HDC dc);

// ---- Regions and clipping ------------------------------------------------------------------
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
HRGN CreatePolyPolygonRgn(const POINT* points, const int16_t* counts, int polygons, int fillMode);
void SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// dest must be an existing region, whose contents are replaced; it may also be one of the sources.
// RGN_COPY takes a and ignores b.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
BOOL EqualRgn(HRGN a, HRGN b);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC dc, HRGN region);
BOOL PaintRgn(HDC dc, HRGN region);
int SelectClipRgn(HDC dc, HRGN region);        // region in device units; 0 removes the clip
// Takes logical coordinates, unlike SelectClipRgn, and can just narrow the present clip. Save the
// DC first if the wider clip is needed again.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
int GetClipBox(HDC dc, RECT* box);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rect);

// ---- Fonts and text --------------------------------------------------------------------------
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                 BYTE quality, BYTE pitchAndFamily, LPCSTR face);
HFONT CreateFontIndirect(const LOGFONT* font);
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                const int16_t* dx);
int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
DWORD GetTextExtent(HDC dc, LPCSTR text, int count);   // MAKELONG(cx, cy) in logical units
BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, SIZE* size);
// Both ends are included, so widths needs last - first + 1 elements: 95 for characters 32 to 126.
BOOL GetCharWidth(HDC dc, UINT first, UINT last, int16_t* widths);
int GetTextFace(HDC dc, int size, LPSTR face);
DWORD GetTabbedTextExtent(HDC dc, LPCSTR text, int count, int tabs, const int16_t* tabStops);
LONG TabbedTextOut(HDC dc, int x, int y, LPCSTR text, int count, int tabs, const int16_t* tabStops,
                   int tabOrigin);

// Returning 0 stops the enumeration, so a procedure that wants every font must return a nonzero
// value.
typedef int (*FONTENUMPROC)(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType, LPARAM data);
int EnumFonts(HDC dc, LPCSTR face, FONTENUMPROC proc, LPARAM data);
int EnumFontFamilies(HDC dc, LPCSTR family, FONTENUMPROC proc, LPARAM data);

// ---- Metafiles ----------------------------------------------------------------------------------
// A metafile DC records what is drawn on it; CloseMetaFile turns it into a
// metafile (written to `file` when one was named). Metafile handles are GDI
// handles; GetMetaFileBits hands the bytes over in a global block (the
// metafile handle goes) and SetMetaFileBits takes such a block over (on
// success the block belongs to the metafile and is freed). The player checks
// every record before drawing anything: a damaged metafile is refused.
HDC CreateMetaFile(LPCSTR file);                // null: a metafile in memory
// Ends the recording and uses up the DC, which must not be used or deleted afterwards. The
// returned metafile is released separately with DeleteMetaFile.
HMETAFILE CloseMetaFile(HDC dc);
HMETAFILE GetMetaFile(LPCSTR file);
HMETAFILE CopyMetaFile(HMETAFILE metafile, LPCSTR file);  // null file: a copy in memory
BOOL DeleteMetaFile(HMETAFILE metafile);
HGLOBAL GetMetaFileBits(HMETAFILE metafile);
HMETAFILE SetMetaFileBits(HGLOBAL bits);
// Whether `size` bytes at `bits` are a metafile SetMetaFileBits takes (the
// same checks, on the bytes where they lie).
BOOL PlatformMetaFileValid(const void* bits, DWORD size);
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);
// Plays one record with `handles` slots of object table (objects the record
// creates go into the first free slot). The record is read for rdSize words.
BOOL PlayMetaFileRecord(HDC dc, HANDLETABLE* table, METARECORD* record, UINT handles);
// The procedure can pass the record on to PlayMetaFileRecord with the same table, giving `objects`
// as its slot count. Skipping a record that creates an object leaves its slot free, so later
// creations shift and selections by index may pick the wrong object.
typedef int (*MFENUMPROC)(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data);
// Calls `proc` for every record (a writable copy) until it returns 0; the
// objects left in the table are deleted afterwards.
BOOL EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC proc, LPARAM data);

}  // extern "C"
