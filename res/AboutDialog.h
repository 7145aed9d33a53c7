// The About box's template and the maker's web address that its link label shows and opens.
#pragma once

#include "DialogTemplate.h"

namespace res {

// The text of the link label and the address that a click on it opens: one text for both.
inline constexpr char kWebAddress[] = "https://kelto.example.org";

extern const DialogTemplate kAboutBoxTemplate;

}  // namespace res
