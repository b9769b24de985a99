// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/displaygiven.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QStringList>

#include <utility>
#include <vector>

namespace velmora {
namespace {

// Runs a table of made-up environments and argument lists through displayGiven and compares each
// answer with the expected one, without touching the real process environment.
TEST(DisplayGiven, ByEnvironmentOrToolkitArgument) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> environment;
        QStringList arguments;
        bool given;
    };
    // Each row sets only variables or only arguments, so a true result has a single cause.
    // Matching is exact: "-platform" counts, "--platform" with two dashes does not.
    const Case cases[] = {
        {"nothing", {}, {}, false},
        {"X11", {{"DISPLAY", ":0"}}, {}, true},
        {"Wayland alone", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
        {"a platform chosen", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
        {"empty values are none",
         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
         {},
         false},
        {"other variables are none",
         {{"XDG_SESSION_TYPE", "wayland"}, {"TERM", "xterm"}},
         {},
         false},
        {"the toolkit's -platform", {}, {QStringLiteral("-platform"), QStringLiteral("xcb")}, true},
        {"other arguments", {}, {QStringLiteral("--platform"), QStringLiteral("-display")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts empty rather than from the system environment, so a DISPLAY set where the tests
        // run cannot turn an expected false into true.
        QProcessEnvironment environment;
        // An empty value is still inserted, so that row tests a variable that is set but blank,
        // not a missing one.
        for (const auto& [name, value] : c.environment)
            environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        EXPECT_EQ(displayGiven(c.arguments, environment), c.given);
    }
}

}  // namespace
}  // namespace velmora
