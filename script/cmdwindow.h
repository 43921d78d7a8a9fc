// The command window's text as scripts see it: `commandwindow` reads it,
// `put L into commandwindow` and `put L` (without a destination) replace it.
// The runtime keeps the text; the reader shell shows it (it installs a
// routine that is told of each change) and gives typed commands back
// through the same text.
//
// Invariant: the text is at most kMaxCommandText bytes (a longer put is
// cut there, as the window's edit line would).
#pragma once

#include <string>

namespace ql::script {

constexpr size_t kMaxCommandText = 255;

const std::string& commandWindowText();
void setCommandWindowText(const std::string& text);
// The shell's routine told of each change (null: none).
using CommandWindowListener = void (*)(const std::string& text);
void setCommandWindowListener(CommandWindowListener fn);

// Installs built-ins 153 (get) and 154 (set).
void installCommandWindow();

}  // namespace ql::script
