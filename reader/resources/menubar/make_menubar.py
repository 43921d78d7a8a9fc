#!/usr/bin/env python3
"""Writes ../menubar.qrc: the reader's own menu bar 800 in the list format
(header, 10-byte items, then the texts; every offset from the block's start)
and its two key tables 46 and 48 (type 250: a count, then 6-byte entries of
command, key, shift state and a reserved word). Run it after changing a menu."""
import os

POPUP, END, SEPARATOR = 0x10, 0x80, 0x800
ALT, SHIFT, CTRL = 1, 2, 4

# (caption, script name, help text, flags, key, shift)
ITEMS = [
    ("&Fichier", "file", "", POPUP, 0, 0),
    ("&Ouvrir...\tCtrl+O", "Open", "Ouvre un autre livre", 0, ord('O'), CTRL),
    ("&Enregistrer\tCtrl+S", "Save", "Enregistre le livre", 0, ord('S'), CTRL),
    ("Enregistrer &sous...", "SaveAs", "Enregistre le livre sous un autre nom", 0, 0, 0),
    ("E&x\u00e9cuter...", "Run", "Lance un livre dans un autre Quillon, ou un programme", 0, 0, 0),
    ("&Barre d'\u00e9tat", "StatusBar", "Montre ou cache la barre d'\u00e9tat", 0, 0, 0),
    ("Fen\u00eatre de &commande\tCtrl+M", "Command", "Ouvre une fen\u00eatre o\u00f9 taper des commandes", 0, ord('M'), CTRL),
    ("", "", "", SEPARATOR, 0, 0),
    ("&Quitter", "Exit", "Quitte Quillon", END, 0, 0),
    ("&Page", "page", "", POPUP, 0, 0),
    ("&Premi\u00e8re\tCtrl+Home", "First", "Va \u00e0 la premi\u00e8re page", 0, 0x24, CTRL),
    ("P&r\u00e9c\u00e9dente", "Previous", "Va \u00e0 la page pr\u00e9c\u00e9dente", 0, 0, 0),
    ("&Suivante", "Next", "Va \u00e0 la page suivante", 0, 0, 0),
    ("&Derni\u00e8re\tCtrl+End", "Last", "Va \u00e0 la derni\u00e8re page", 0, 0x23, CTRL),
    ("Re&tour", "Back", "Revient \u00e0 la page vue avant", 0, 0, 0),
    ("&Historique...", "History", "Montre les pages vues et va \u00e0 l'une d'elles", END, ord('H'), CTRL),
    ("&?", "help", "", POPUP | END, 0, 0),
    ("\u00c0 &propos de Quillon...", "AboutQuillon", "Montre la version de Quillon", END, 0, 0),
]

# Table 46: key -> command number (Del, Alt+Backspace, Shift+Ins, Shift+Del,
# Ctrl+Ins, Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z).
MAIN_KEYS = [(0x2E, 0, 55), (0x08, ALT, 67), (0x2D, SHIFT, 60), (0x2E, SHIFT, 57), (0x2D, CTRL, 56),
             (ord('C'), CTRL, 56), (ord('V'), CTRL, 60), (ord('X'), CTRL, 57), (ord('Z'), CTRL, 67)]
ALT_KEYS = [(0x72, 0, 54)]  # F3 -> Author


def cp1252(s):
    return s.encode('cp1252') + b'\0'


def bar_block():
    header = 16
    texts = bytearray()
    base = header + 10 * len(ITEMS)
    seen = {}

    def text(s):
        if s == "":
            return 0
        if s not in seen:
            seen[s] = base + len(texts)
            texts.extend(cp1252(s))
        return seen[s]

    words = [0, 0, 0, 0, 1, 3, 1, len(ITEMS)]
    items = []
    empty = None
    for caption, name, help_, flags, key, shift in ITEMS:
        if caption == "":
            if empty is None:
                empty = base + len(texts)
                texts.extend(b'\0')
            oc = empty
        else:
            oc = text(caption)
        items.append((oc, text(name), text(help_), flags, key, shift))
    return words, items, texts


def table(rows):
    out = ["WORD %d" % len(rows)]
    for key, shift, cmd in sorted(rows, key=lambda r: (r[1] << 8) | r[0]):
        out.append("WORD %d BYTE %d, %d WORD 0" % (cmd, key, shift))
    return out


def main():
    words, items, texts = bar_block()
    lines = ["// The reader's own menu bar and key tables; written by menubar/make_menubar.py.", "",
             "800 251 BEGIN", "  WORD " + ", ".join(str(w) for w in words)]
    for oc, on, oh, flags, key, shift in items:
        lines.append("  WORD %d, %d, %d, 0x%X BYTE %d, %d" % (oc, on, oh, flags, key, shift))
    lines.append("  BYTE " + ", ".join(str(b) for b in texts))
    lines += ["END", "", "46 250 BEGIN"] + ["  " + l for l in table(MAIN_KEYS)] + ["END", ""]
    lines += ["48 250 BEGIN"] + ["  " + l for l in table(ALT_KEYS)] + ["END", ""]
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "menubar.qrc"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
