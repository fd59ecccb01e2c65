#pragma once

// Runs the installed update in place of this program. The updater unpacks a release into the app's
// support folder and points "current" at it; the program the user starts is still the old one, so
// each start looks at "current" first and, when it names a whole installed release newer than this
// program, runs that release's program instead (same arguments, same environment).
//
// A release started this way never looks again (an environment marker, taken off at once so the
// app's own children do not inherit it), so two releases cannot start each other in turn; and a
// release is never started from itself. A release that cannot be started leaves this program in
// charge, and one line on standard error says why.
//
// Call at the very start of main, before any thread or window exists.

namespace quorvanel_host {

// Returns only when this program is to go on (nothing newer is installed, or it could not start).
void RunInstalledReleaseInstead(int argc, char** argv);

}  // namespace quorvanel_host
