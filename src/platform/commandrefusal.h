// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the word rules of a command line (commandwords.h) refuse, and the
// Russian texts that say why.

#include "platform/apperror.h"

#include <QStringView>

#include <optional>

namespace velmora {

// The error 93 for the first thing in the line that only a shell
// understands, read with the shell's quoting: | ; & < > ( ) { } or a line
// break outside quotes, a command substitution outside single quotes,
// arithmetic, the shell's own parameters, ${VAR=...} (which would set a
// variable in this program) and ${VAR?...}, or a quote, an expansion or a
// backslash left open at the end. The text names what was found, and
// suggests the line as sh -c '...' where a shell would run it. Nothing for
// a line without any.
std::optional<AppError> shellSyntaxRefusal(QStringView line);

// The error 93 for a line the rules let through that the word expansion
// still cannot read.
AppError unreadableCommandLine(QStringView line);

}  // namespace velmora
