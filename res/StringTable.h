// The program's string table: every text a message box, a button or a hint shows, by number.
#pragma once

namespace res {

// The text of string `id`, or nullptr when the table holds no such string.
const char* FindString(unsigned id);

}  // namespace res
