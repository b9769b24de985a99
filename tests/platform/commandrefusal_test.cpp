// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/commandrefusal.h"

#include "platform/apperror.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// What only a shell would do is refused, read with the shell's own quoting:
// the same character inside quotes is plain text and passes.
TEST(ShellSyntaxRefusal, RefusesWhatOnlyAShellDoesOutsideItsQuotes) {
    const struct {
        const char* line;
        bool refused;
    } cases[] = {
        {"ls -l /tmp", false},
        {"notify-send 'a | b; c & d'", false},
        {"notify-send \"<b>\"", false},
        {"echo '$(rm -rf ~)'", false},
        {"echo \\|", false},
        {"echo $HOME ${HOME}", false},
        {"ls | wc", true},
        {"a; b", true},
        {"a && b", true},
        {"a > out", true},
        {"a < in", true},
        {"(a)", true},
        {"{ a; }", true},
        {"echo $(date)", true},
        {"echo \"$(date)\"", true},
        {"echo `date`", true},
        {"echo $((1+2))", true},
        {"echo ${X=1}", true},
        {"echo ${X?}", true},
        // Within ${...} the word expansion reads through single quotes.
        {"echo ${X:-'$(date)'}", true},
        {"echo ${X:-'${Y=v}'}", true},
        {"echo $$", true},
        {"echo 'open", true},
        {"echo \"open", true},
        {"echo open\\", true},
        {"a\nb", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<AppError> r = shellSyntaxRefusal(QString::fromUtf8(c.line));
        EXPECT_EQ(r.has_value(), c.refused) << (r ? r->description().toStdString() : "");
        if (r) {
            EXPECT_EQ(r->number(), errnum::RefusedCommandLine);
        }
    }
}

}  // namespace
}  // namespace velmora
