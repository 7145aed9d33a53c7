// The line that lists a piece: kelto-cli --scan prints it, and the panel's pieces list copies the
// same lines to the clipboard.
#pragma once

#include <string>

#include "Piece.h"

// "START\tLENGTH\tTYPE\tDESCRIPTION\n", the numbers in decimal. The description may hold names
// taken from the file (an ar member's, a gzip's original name, a volume's): every control
// character, TAB and DEL is written as \t, \n, \r or \xHH and a backslash as \\, so that a piece
// stays one line of four fields. Then how its reader found its end ("(length from header)").
std::string ListedLine(const Piece& piece);
