// Text that another program or the user chose, made safe to print on a
// terminal.
#pragma once

#include <string>
#include <string_view>

/// `text` (a name another program chose) made safe to print on a terminal:
/// control characters (C1 controls and the bidirectional ones that reorder
/// what a terminal shows included: the embeddings and isolates, and the
/// left-to-right, right-to-left and Arabic letter marks) and bytes that are
/// not well-formed UTF-8 (overlong forms, surrogates, beyond U+10FFFF) as
/// \xNN, a backslash as \\; everything else as it is.
std::string printableName(std::string_view text);
