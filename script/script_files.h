// Files as scripts see them: DOS paths through the path layer and its drive
// map, and nothing outside it. A script names a file by its DOS path; a host
// path ("/etc/passwd"), a path on no mapped drive, or one whose real place
// (after links) lies outside its drive's folder is refused, so a book's
// script can reach only the folders the drive map gives it.
#pragma once

#include <string>

#include "platform/types.h"
#include "values/value.h"

namespace ql::script {

// Error codes of the file commands (class 4, the message names the path).
constexpr WORD ERR_FILEOPEN = 8400;      // "Impossible d'ouvrir le fichier: %s."
constexpr WORD ERR_FILENOTOPEN = 8401;   // "Ce fichier n'est pas ouvert: %s."
constexpr WORD ERR_OUTSIDEDRIVES = 8402; // "Ce chemin est en dehors des lecteurs ...: %s."
constexpr WORD ERR_FILEWRITE = 8403;     // "Erreur d'écriture dans le fichier: %s."
constexpr WORD ERR_TOOMANYFILES = 8408;  // "Trop de fichiers ouverts: %s."

// The qualified DOS form and the host path of a script's path; false with
// the error recorded (ERR_OUTSIDEDRIVES) when the path lies outside the
// drive map. A file that does not exist yet passes when its folder is inside.
bool scriptPath(PLCONTEXT* ctx, const std::string& dosPath, std::string* dosForm, std::string* hostPath);

// Closes every file scripts left open (the runtime's end, tests).
void closeScriptFiles();

}  // namespace ql::script
