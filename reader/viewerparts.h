// What the reader's parts keep beside a viewer record and what follows a
// page change in a viewer, in one place so that the record's life and the
// page change name each part once.
#pragma once

struct VIEWERREC;

namespace ql::reader {
// The record goes: the parts drop what they keep for it (its status bar).
void forgetViewerParts(const VIEWERREC* viewer);
// The viewer is about to show another page: a transition keeps the picture
// shown now, to run from it.
void beforePageChange(VIEWERREC* viewer);
// The viewer now shows another page: its status bar's page text and the
// page history follow.
void afterPageShown(VIEWERREC* viewer);
// Installs the script commands the reader's parts carry out (transitions,
// menus) once the runtime runs.
void installReaderCommands();
}  // namespace ql::reader
