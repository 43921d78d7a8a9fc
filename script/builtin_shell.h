// What the shell commands of scripts share with tests and other families:
// the command line of `run` as an argument vector, and the sounds asked for.
#pragma once

#include <string>
#include <vector>

namespace ql::script {

// Splits a command line into words at blanks; double quotes group words with
// blanks in them and are removed. No other character means anything.
std::vector<std::string> splitCommandLine(const std::string& line);
// The ask dialog: a prompt, an edit field with `initial` (its typing hidden
// for a password), OK and Annuler. True with the text typed on OK; false on
// Annuler or when nobody answers. The reader's password prompt of protected
// books asks through it too.
bool askText(const std::string& prompt, const std::string& initial, bool password, std::string* out);
// Collects a started program once it ends.
void reapLater(int pid);
// The sounds scripts asked playsound for, in order.
const std::vector<std::string>& soundsPlayed();

}  // namespace ql::script
