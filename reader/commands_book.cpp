// The book commands of the menus: Save and Save As. Both write through the
// store, which writes a whole new file beside the old one and renames it
// into place, so the book on disk is the old one or the new one, never a
// mix; a cancelled dialog or question writes nothing.
#include <cstdio>
#include <string>

#include "platform/commdlg.h"
#include "reader/commands.h"
#include "reader/viewer.h"
#include "store/booklist.h"

namespace {

using ql::reader::shell;

constexpr WORD kByClient = 1;  // the store names the book by its client
constexpr CDBSTATUS kStatusBadName = CDBSTATUS_NO_SUCH_PAGE;
constexpr WORD kKindSave = 18, kKindSaveAs = 19;


// A failure the check left to the caller: an error box with its meaning.
void report(CDBSTATUS st) {
  if (st == 0 || st == CDBSTATUS_SHOWN) return;
  if (st == kStatusBadName) {
    APPMESSAGEBOXTEXT("Nom de fichier non valide.", MB_OK | MB_ICONEXCLAMATION, TRUE);
    return;
  }
  char text[96];
  std::snprintf(text, sizeof text, "Le livre n'a pas pu \xEAtre enregistr\xE9 (erreur %u).", static_cast<unsigned>(st));
  APPMESSAGEBOXTEXT(text, MB_OK | MB_ICONEXCLAMATION, TRUE);
}

// Asks for the name to save under; false when the user cancels.
bool askName(VIEWERREC* v, std::string* path) {
  char file[260] = {};
  if (!shell().fUntitled && v->hClient) {
    CDBSTATUS st = 0;
    CDBFILEPATH(&st, kByClient, v->hClient, file, sizeof file);
  }
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = v->hwndFrame;
  ofn.lpstrFilter = "Livres (*.qln)\0*.qln\0Tous les fichiers (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = "Sauvegarder sous";
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  ofn.lpstrDefExt = "qln";
  if (!GetSaveFileName(&ofn)) return false;
  *path = file;
  return true;
}

}  // namespace

extern "C" {

BOOL BOOKSAVEAS(VIEWERREC* v, LPCSTR name) {
  if (!v || !v->hClient) return FALSE;
  std::string path = name ? name : "";
  if (path.empty() && !askName(v, &path)) return FALSE;
  BOOL replace = FALSE;
  for (;;) {
    CDBSTATUS st = 0;
    BOOL ok = CDBFILESAVEAS(&st, kByClient, v->hClient, path.c_str(), replace, 0, FALSE, FALSE);
    WORD check = ok ? 0 : static_cast<WORD>(VLCDBCHECKSTATUS(&st, kKindSaveAs) & 0xFF);
    if (ok) return TRUE;
    if (check == CDBSTATUS_RETRY) continue;
    if (check == CDBSTATUS_FILE_EXISTS && !replace) {
      std::string q = "Le fichier " + path + " existe d\xE9j\xE0. Voulez-vous l'\xE9" "craser?";
      if (APPMESSAGEBOXTEXT(q.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, FALSE) != IDYES) return FALSE;
      replace = TRUE;
      continue;
    }
    report(check);
    return FALSE;
  }
}

BOOL BOOKSAVE(VIEWERREC* v) {
  if (!v || !v->hClient) return FALSE;
  if (v == shell().lpMainViewer && shell().fUntitled) return BOOKSAVEAS(v, nullptr);
  for (;;) {
    CDBSTATUS st = 0;
    if (CDBFILESAVE(&st, kByClient, v->hClient)) return TRUE;
    WORD check = static_cast<WORD>(VLCDBCHECKSTATUS(&st, kKindSave) & 0xFF);
    if (check == CDBSTATUS_RETRY) continue;
    report(check);
    return FALSE;
  }
}

BOOL BOOKSAVEDEFAULT(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  BOOKSAVE(ql::reader::currentOrMainViewer());
  return TRUE;
}

BOOL BOOKSAVEASDEFAULT(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  BOOKSAVEAS(ql::reader::currentOrMainViewer(), nullptr);
  return TRUE;
}

}  // extern "C"
