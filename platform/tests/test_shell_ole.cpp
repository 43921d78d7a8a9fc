// The registration database read from its text file, and the OLE client
// library's clipboard queries answered from the clipboard and the database.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/olecli.h"
#include "platform/shell.h"
#include "platform/windows.h"
#include "reg_file.h"

namespace {

using platformtest::RegFile;

// Registration texts are written to a file through RegFile, read back through the Reg calls, and
// then consulted by the OLE clipboard queries. enumKey and queryValue fold the text or the error
// code into one string, so a single comparison covers both outcomes. The OLE test fills the
// clipboard with putClip before asking, because an answer depends both on the formats present and
// on what the database says of the class.
const char* kTwoServers =
    "REGEDIT\n"
    "HKEY_CLASSES_ROOT\\.pbr = PBrush\n"
    "HKEY_CLASSES_ROOT\\PBrush = Paintbrush Picture\n"
    "HKEY_CLASSES_ROOT\\PBrush\\protocol\\StdFileEditing\\server = pbrush.exe\n"
    "HKEY_CLASSES_ROOT\\PBrush\\protocol\\StdFileEditing\\verb\\0 = &Edit\n"
    "HKEY_CLASSES_ROOT\\txtfile = Text\n"
    "HKEY_CLASSES_ROOT\\SoundRec = Son\n"
    "HKEY_CLASSES_ROOT\\SoundRec\\protocol\\StdFileEditing\\server = sndrec.exe\n";

// "#N" for an error N.
std::string err(LONG r) {
  char b[16];
  std::snprintf(b, sizeof b, "#%ld", static_cast<long>(r));
  return b;
}

std::string enumKey(HKEY k, DWORD i, DWORD size = 256) {
  // The starting text makes a call that reports success without writing come back as "junk". size
  // is what the call is told, so a test may shrink it, but it must not pass 256.
  char buf[256] = "junk";
  LONG r = RegEnumKey(k, i, buf, size);
  return r == ERROR_SUCCESS ? std::string(buf) : err(r);
}

std::string queryValue(HKEY k, LPCSTR sub, LONG size = 256) {
  char buf[256] = "junk";
  LONG r = RegQueryValue(k, sub, buf, &size);
  return r == ERROR_SUCCESS ? std::string(buf) : err(r);
}

TEST(Registration, KeysEnumerateInFileOrderAndMatchWithoutCase) {
  RegFile f(kTwoServers);
  EXPECT_EQ(enumKey(HKEY_CLASSES_ROOT, 0), ".pbr");
  EXPECT_EQ(enumKey(HKEY_CLASSES_ROOT, 1), "PBrush");
  EXPECT_EQ(enumKey(HKEY_CLASSES_ROOT, 2), "txtfile");
  EXPECT_EQ(enumKey(HKEY_CLASSES_ROOT, 3), "SoundRec");
  // PBrush has lines for itself and for deeper keys yet takes one place, and nested keys take
  // none, so index 4 is the first past the end; 259 is the code for no more items.
  EXPECT_EQ(enumKey(HKEY_CLASSES_ROOT, 4), "#259");
  EXPECT_EQ(queryValue(HKEY_CLASSES_ROOT, "pbrush"), "Paintbrush Picture");
  EXPECT_EQ(queryValue(HKEY_CLASSES_ROOT, "PBRUSH\\Protocol\\stdfileediting\\VERB\\0"), "&Edit");
  EXPECT_EQ(queryValue(HKEY_CLASSES_ROOT, "PBrush\\protocol"), "") << "a key without a value reads as empty";
  EXPECT_EQ(queryValue(HKEY_CLASSES_ROOT, "PBrush\\protocol\\StdFileEditing\\verb\\1"), "#2");
  // The size counts the terminating zero: 5 leaves room for four letters, and the call still
  // reports success. The same holds for a key name, where 4 gives "Sou".
  EXPECT_EQ(queryValue(HKEY_CLASSES_ROOT, "PBrush", 5), "Pain") << "cut to the buffer";
  EXPECT_EQ(enumKey(HKEY_CLASSES_ROOT, 3, 4), "Sou");

  HKEY k = 0;
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "PBrush\\protocol", &k), ERROR_SUCCESS);
  EXPECT_EQ(enumKey(k, 0), "StdFileEditing");
  EXPECT_EQ(queryValue(k, "StdFileEditing\\server"), "pbrush.exe");
  // Starts nonzero so that the check below proves a failed open clears the handle.
  HKEY none = 7;
  EXPECT_EQ(RegOpenKey(k, "Missing", &none), ERROR_BADKEY);
  EXPECT_EQ(none, 0u);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_BADKEY) << "a closed key is refused";
  EXPECT_EQ(queryValue(k, nullptr), "#2");
  EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "x", nullptr), ERROR_INVALID_PARAMETER);
}

TEST(Registration, OpenKeysSurviveTheFileChanging) {
  RegFile f(kTwoServers);
  HKEY k = 0;
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "PBrush", &k), ERROR_SUCCESS);
  // The new text has no PBrush, so the value read through k further down can come from nowhere but
  // the tree it was opened on.
  f.write("REGEDIT\nHKEY_CLASSES_ROOT\\Other = Autre chose\n");
  // The size differs, so the next reading through the root sees the new file.
  EXPECT_EQ(enumKey(HKEY_CLASSES_ROOT, 0), "Other");
  EXPECT_EQ(enumKey(HKEY_CLASSES_ROOT, 1), "#259");
  EXPECT_EQ(queryValue(k, nullptr), "Paintbrush Picture") << "the open key keeps its own tree";
  RegCloseKey(k);
}

TEST(Registration, BadFilesAndLines) {
  {
    RegFile f("HKEY_CLASSES_ROOT\\PBrush = Paintbrush\n");
    EXPECT_EQ(enumKey(HKEY_CLASSES_ROOT, 0), "#1") << "no REGEDIT line: the database is refused";
    HKEY k = 0;
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "PBrush", &k), ERROR_BADDB);
    auto p = ql::platform::reg::lastProblems();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].line, 1);
  }
  {
    std::string longName(256, 'n');
    RegFile f("\xEF\xBB\xBFREGEDIT\r\n"
              "; a comment\r\n"
              "HKEY_LOCAL_MACHINE\\x = 1\r\n"
              "HKEY_CLASSES_ROOT\\a\\\\b = 2\r\n"
              "HKEY_CLASSES_ROOT\\" + longName + " = 3\r\n"
              "HKEY_CLASSES_ROOT\\Good = Caf\xC3\xA9\r\n"
              "HKEY_CLASSES_ROOT\\Good\\sub\r\n");
    EXPECT_EQ(enumKey(HKEY_CLASSES_ROOT, 0), "Good");
    EXPECT_EQ(enumKey(HKEY_CLASSES_ROOT, 1), "#259");
    EXPECT_EQ(queryValue(HKEY_CLASSES_ROOT, "good"), "Caf\xE9") << "UTF-8 in the file, Windows-1252 inside";
    EXPECT_EQ(queryValue(HKEY_CLASSES_ROOT, "Good\\sub"), "");
    auto p = ql::platform::reg::lastProblems();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].line, 3);
    EXPECT_EQ(p[1].line, 4);
    EXPECT_EQ(p[2].line, 5);
  }
  PlatformSetRegistrationFile("/nonexistent/qlreg.dat");
  EXPECT_EQ(enumKey(HKEY_CLASSES_ROOT, 0), "#259") << "a missing file is an empty database";
  PlatformSetRegistrationFile(nullptr);
}

// Puts link data and the other named formats on the clipboard.
void putClip(const std::string& linkFormat, const std::string& data, std::initializer_list<UINT> more) {
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  if (!linkFormat.empty()) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, data.size());
    // Link data has zeros inside it, so the copy goes by length; a string copy would stop after
    // the class name.
    std::memcpy(GlobalLock(h), data.data(), data.size());
    GlobalUnlock(h);
    SetClipboardData(RegisterClipboardFormat(linkFormat.c_str()), h);
  }
  for (UINT f : more) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    SetClipboardData(f, h);
  }
  CloseClipboard();
}

TEST(OleClient, QueriesFollowTheClipboardAndTheRegistration) {
  RegFile f(kTwoServers);
  UINT native = RegisterClipboardFormat("Native");
  // The length is given because the text holds zeros: 7 bytes for the class, 11 for the document,
  // 7 for the item with its two zeros, and 1 for the literal's own terminator make 26. The literal
  // is split before the 1 because \01 would be read as one octal escape.
  std::string pic("PBrush\0C:\\doc.bmp\0" "1 2 3\0\0", 26);
  putClip("OwnerLink", pic, {native, CF_METAFILEPICT});
  EXPECT_EQ(OleQueryCreateFromClip("StdFileEditing", olerender_draw, 0), (OLESTATUS)OLE_OK);
  EXPECT_EQ(OleQueryLinkFromClip("StdFileEditing", olerender_draw, 0), (OLESTATUS)OLE_ERROR_FORMAT)
      << "no ObjectLink data";
  EXPECT_EQ(OleQueryCreateFromClip("Other", olerender_draw, 0), (OLESTATUS)OLE_ERROR_PROTOCOL);
  EXPECT_EQ(OleQueryCreateFromClip("StdFileEditing", (OLEOPT_RENDER)7, 0), (OLESTATUS)OLE_ERROR_OPTION);
  EXPECT_EQ(OleQueryCreateFromClip("StdFileEditing", olerender_format, CF_DIB), (OLESTATUS)OLE_ERROR_FORMAT);
  EXPECT_EQ(OleQueryCreateFromClip("Static", olerender_draw, 0), (OLESTATUS)OLE_OK);

  // ObjectLink has replaced OwnerLink and Native, so linking now works and creating does not.
  putClip("ObjectLink", pic, {CF_DIB});
  EXPECT_EQ(OleQueryLinkFromClip("StdFileEditing", olerender_draw, 0), (OLESTATUS)OLE_OK);
  EXPECT_EQ(OleQueryCreateFromClip("StdFileEditing", olerender_draw, 0), (OLESTATUS)OLE_ERROR_FORMAT);

  // A class without a server, and data with no terminator.
  putClip("ObjectLink", std::string("txtfile\0a\0b\0\0", 13), {CF_DIB});
  EXPECT_EQ(OleQueryLinkFromClip("StdFileEditing", olerender_draw, 0), (OLESTATUS)OLE_ERROR_CLASS);
  // The string has 6 bytes and no zero after the name, so the query fails although PBrush has a
  // server in the database.
  putClip("ObjectLink", "PBrush", {CF_DIB});
  EXPECT_EQ(OleQueryLinkFromClip("StdFileEditing", olerender_draw, 0), (OLESTATUS)OLE_ERROR_CLASS);
  // Without a presentation, draw fails and none does not.
  putClip("ObjectLink", pic, {});
  EXPECT_EQ(OleQueryLinkFromClip("StdFileEditing", olerender_draw, 0), (OLESTATUS)OLE_ERROR_FORMAT);
  EXPECT_EQ(OleQueryLinkFromClip("StdFileEditing", olerender_none, 0), (OLESTATUS)OLE_OK);
  // The queries also work while the caller holds the clipboard open.
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_EQ(OleQueryLinkFromClip("StdFileEditing", olerender_none, 0), (OLESTATUS)OLE_OK);
  CloseClipboard();
}

}  // namespace
